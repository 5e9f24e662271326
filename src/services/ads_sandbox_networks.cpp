#include "services/ads_sandbox_networks.h"

#include <memory>

namespace zavtik::sandbox {

void SandboxNetworks::settle() {
    // Until quiet: a main-thread event may post more work (a close asks for the next ad).
    for (int round = 0; round < 32; ++round)
        if (admob.settle() + fb.settle() + ravlo.settle() == 0) return;
}

SandboxNetworks& installSandboxAdNetworks(engine::World& world, const SandboxConfig& config) {
    if (auto* installed = world.findService<SandboxNetworks>()) return *installed;
    // The screen first: the networks show on it, so it goes after them.
    AdScreenOf(world);
    auto& admob = static_cast<AdmobSandbox&>(
        world.provide<admob::IMobileAds>(std::make_unique<AdmobSandbox>(world, config.admob)));
    auto& fb = static_cast<FbSandbox&>(
        world.provide<fb::IAudienceNetwork>(std::make_unique<FbSandbox>(world, config.fb)));
    auto& ravlo = static_cast<RavloSandbox&>(
        world.provide<ravlo::IRavloSdk>(std::make_unique<RavloSandbox>(world, config.ravlo)));
    return world.provide(std::make_unique<SandboxNetworks>(SandboxNetworks{admob, fb, ravlo}));
}

SandboxNetworks& installSandboxAdNetworks(engine::World& world) {
    if (auto* installed = world.findService<SandboxNetworks>()) return *installed;
    return installSandboxAdNetworks(world, loadSandboxConfig());
}

}  // namespace zavtik::sandbox
