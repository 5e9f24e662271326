#pragma once
// The three sandbox networks together, installed as the game's current ad SDKs.
#include "services/ads_sandbox_admob.h"
#include "services/ads_sandbox_common.h"
#include "services/ads_sandbox_fb.h"
#include "services/ads_sandbox_ravlo.h"

namespace zavtik::sandbox {

struct SandboxNetworks {
    explicit SandboxNetworks(const SandboxConfig& config = {})
        : admob(config.admob), fb(config.fb), ravlo(config.ravlo) {}
    ~SandboxNetworks() { uninstall(); }
    SandboxNetworks(const SandboxNetworks&) = delete;
    SandboxNetworks& operator=(const SandboxNetworks&) = delete;

    AdmobSandbox admob;
    FbSandbox fb;
    RavloSandbox ravlo;

    void install();
    // Back to the stand-ins, if these are still the current SDKs.
    void uninstall();
    // Waits for every network's thread and raises what they queued (tests).
    void settle();
};

// The process's networks, configured by loadSandboxConfig() at the first call and installed
// as the current SDKs. Later calls return the same ones (and install them again).
SandboxNetworks& installSandboxAdNetworks(const engine::World& world);

}  // namespace zavtik::sandbox
