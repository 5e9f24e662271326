// The application's set-up: what it puts in place before the first scene.
#include <gtest/gtest.h>

#include "setup/game_setup.h"
#include "core/ad_sdk_admob.h"
#include "core/ad_sdk_fb.h"
#include "core/ad_sdk_ravlo.h"
#include "engine/runtime/runtime.h"
#include "services/ads_sandbox_networks.h"

namespace {

TEST(GameSetup, InstallsTheSandboxAdNetworksAsTheGamesAdSdks) {
    engine::RuntimeOptions o;
    o.headless = true;
    o.frames = 1;
    engine::Runtime rt(o, engine::RuntimeHooks{});
    EXPECT_EQ(dynamic_cast<zavtik::sandbox::AdmobSandbox*>(&zavtik::AdmobSdkOf(rt.world())), nullptr);

    zavtik::setupGame(rt);
    auto* admob = &zavtik::AdmobSdkOf(rt.world());
    auto* fb = &zavtik::FbSdkOf(rt.world());
    auto* ravlo = &zavtik::RavloSdkOf(rt.world());
    auto& nets = zavtik::sandbox::installSandboxAdNetworks(rt.world());  // the same ones: the world has them
    EXPECT_EQ(admob, &nets.admob);
    EXPECT_EQ(fb, &nets.fb);
    EXPECT_EQ(ravlo, &nets.ravlo);
    EXPECT_EQ(rt.run(), 0);
}

}  // namespace
