#include "services/ads_sandbox_networks.h"

#include "engine/core/log.h"

namespace zavtik::sandbox {

void SandboxNetworks::install() {
    SetCurrentAdmobSdk(&admob);
    SetCurrentFbSdk(&fb);
    SetCurrentRavloSdk(&ravlo);
}

void SandboxNetworks::uninstall() {
    if (&CurrentAdmobSdk() == &admob) SetCurrentAdmobSdk(nullptr);
    if (&CurrentFbSdk() == &fb) SetCurrentFbSdk(nullptr);
    if (&CurrentRavloSdk() == &ravlo) SetCurrentRavloSdk(nullptr);
}

void SandboxNetworks::settle() {
    // Until quiet: a main-thread event may post more work (a close asks for the next ad).
    for (int round = 0; round < 32; ++round)
        if (admob.settle() + fb.settle() + ravlo.settle() == 0) return;
}

SandboxNetworks& installSandboxAdNetworks(const engine::World& world) {
    static SandboxNetworks networks(loadSandboxConfig());
    networks.install();
    networks.admob.server().world = networks.fb.server().world = networks.ravlo.server().world = &world;
    return networks;
}

}  // namespace zavtik::sandbox
