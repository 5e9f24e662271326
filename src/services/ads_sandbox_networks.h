#pragma once
// The three sandbox networks of one world, provided as its ad SDKs.
#include "engine/core/world.h"
#include "services/ads_sandbox_admob.h"
#include "services/ads_sandbox_common.h"
#include "services/ads_sandbox_fb.h"
#include "services/ads_sandbox_ravlo.h"

namespace zavtik::sandbox {

// The world's sandbox networks, owned by its service table (as admob::IMobileAds,
// fb::IAudienceNetwork and ravlo::IRavloSdk); valid while they are its ad SDKs.
struct SandboxNetworks {
    AdmobSandbox& admob;
    FbSandbox& fb;
    RavloSandbox& ravlo;

    // Waits for every network's thread and raises what they queued (tests).
    void settle();
};

// Provides the world's ad screen slot (AdScreenOf) and the three sandbox networks, configured
// by `config`, as the world's ad SDKs, and returns them. A world that has them already keeps
// the ones it has.
SandboxNetworks& installSandboxAdNetworks(engine::World& world, const SandboxConfig& config);
// The same, configured by loadSandboxConfig() (data/ads_sandbox.json and the environment).
SandboxNetworks& installSandboxAdNetworks(engine::World& world);

}  // namespace zavtik::sandbox
