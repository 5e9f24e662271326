#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "core/app_services.h"
#include "core/haptics.h"
#include "engine/core/log.h"
#include "engine/platform/haptic_patterns.h"
#include "engine/platform/network.h"
#include "services/app_services_desktop.h"
#include "services/haptics_rumble.h"

namespace zavtik {
namespace {

// Keeps only the low motor strength, one entry per call, so the list's length is also the number
// of pulses played.
struct CountingRumble : engine::RumbleOutput {
    std::vector<float> lows;
    void rumble(float low, float, float) override { lows.push_back(low); }
};

TEST(HapticsRumble, EachKindPlaysItsWholePatternOverFrames) {
    for (int kind = 0; kind < engine::kHapticKindCount; ++kind) {
        SCOPED_TRACE(kind);
        // Declared before `world`, so it outlives the HapticsRumble that the world owns and that
        // plays into it.
        CountingRumble out;
        engine::World world;
        world.provide<IHaptics>(std::make_unique<HapticsRumble>(out));
        HapticsOf(world).Feedback(kind);
        // 60 steps of 1/60 make one second, so every pattern must have started its last pulse by
        // then.
        for (int frame = 0; frame < 60; ++frame) HapticsOf(world).Update(1.0f / 60.0f);
        const auto pattern = engine::hapticPattern(kind);
        ASSERT_EQ(out.lows.size(), pattern.size());
        for (std::size_t i = 0; i < pattern.size(); ++i) EXPECT_EQ(out.lows[i], pattern[i].low);
    }
}

TEST(HapticsRumble, WithoutPadsOrImplementationNothingBreaks) {
    HapticsRumble pads;  // real gamepads: none attached here
    pads.Feedback(1);
    pads.Update(0.5f);
    engine::World world, other;
    HapticsOf(world).Feedback(3);  // stand-in
    RecordingHaptics rec;
    world.services().lend<IHaptics>(rec);
    HapticsOf(world).Feedback(1);
    HapticsOf(other).Feedback(2);  // another world's stand-in: not this one's device
    HapticsOf(world).Feedback(3);
    // The first Feedback(3) came before `rec` was lent and the 2 went to the other world, which
    // leaves 1 and 3.
    EXPECT_EQ(rec.kinds, (std::vector<int>{1, 3}));
}

TEST(AppServicesDesktop, IdentityIsOverridableAndRefusesOddAddresses) {
    engine::AppIdentity id;
    id.packageId = "com.example.other";
    // The second argument is the command that opens addresses; `true` exits at once with success,
    // so no browser starts.
    AppServicesDesktop app(id, "true");
    EXPECT_EQ(app.VersionName(), ZV_VERSION_NAME);
    EXPECT_EQ(app.PackageId(), "com.example.other");
    EXPECT_EQ(app.StoreBaseUrl(), "https://play.example.invalid/store/apps/details");

    engine::LogCapture cap;
    EXPECT_FALSE(app.OpenUrl("ftp://example.invalid/file"));
    EXPECT_TRUE(cap.contains("Refused to open address"));
    EXPECT_TRUE(app.OpenUrl(app.StoreBaseUrl() + "?id=" + app.PackageId()));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Waits up to 10 seconds for the opener to finish, so that a complaint logged meanwhile would
    // show in the count below.
    while (app.opener().running() > 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_EQ(cap.lines().size(), 1u);  // only the refusal
    EXPECT_EQ(app.IsNetworkReachable(), engine::isNetworkReachable());
}

TEST(AppServices, StandInAndTheWorldsImplementation) {
    engine::World world;
    engine::LogCapture cap;
    EXPECT_EQ(AppServicesOf(world).VersionName(), ZV_VERSION_NAME);
    // With no implementation, opening fails with a single error line that names the address, and
    // the network counts as unreachable.
    EXPECT_FALSE(AppServicesOf(world).OpenUrl("https://example.invalid"));
    EXPECT_EQ(cap.count(engine::LogLevel::Error, "No app services to open https://example.invalid"), 1);
    EXPECT_FALSE(AppServicesOf(world).IsNetworkReachable());

    RecordingAppServices rec;
    world.services().lend<IAppServices>(rec);
    EXPECT_TRUE(AppServicesOf(world).OpenUrl("market://details?id=x"));
    EXPECT_EQ(rec.openedUrls, (std::vector<std::string>{"market://details?id=x"}));
}

}  // namespace
}  // namespace zavtik
