// Ads: the mediator's every-frame step with the three sandbox networks idle (what every frame
// of play pays), and one interstitial round trip through a sandbox network's thread: load,
// show, close and the next load, with no latency.
#include <benchmark/benchmark.h>

#include <memory>

#include "ads/ads_manager.h"
#include "ads/ravlo_ads.h"
#include "engine/core/world.h"
#include "engine/store/settings_store.h"
#include "services/ads_sandbox_networks.h"

namespace {

// Presents and lets the caller close at once.
struct InstantScreen : zavtik::sandbox::IAdScreen {
    Callbacks pending;
    bool presentFullScreen(const FullScreenAd&, Callbacks cb) override {
        pending = std::move(cb);
        return true;
    }
    void showBanner(std::uint64_t, const std::string&, const std::string&) override {}
    void hideBanner(std::uint64_t) override {}
};

struct Mediator {
    std::unique_ptr<engine::SettingsStore> store = engine::SettingsStore::openInMemory();
    InstantScreen screen;
    std::unique_ptr<engine::World> world = std::make_unique<engine::World>();
    zavtik::sandbox::SandboxNetworks& nets = zavtik::sandbox::installSandboxAdNetworks(*world, instant());

    Mediator() {
        engine::setLogToStdout(false);
        world->services().lend(*store);
        zavtik::sandbox::AdScreenOf(*world).attach(screen);
        world->build([&] {
            auto& o = world->create("ADSManager");
            o.add<zavtik::RavloADS>();
            o.add<zavtik::ADSManager>();
        });
        world->frame(1.0f / 60);
        nets.settle();
    }
    ~Mediator() {
        world.reset();
        engine::setLogToStdout(true);
    }
    static zavtik::sandbox::SandboxConfig instant() {
        zavtik::sandbox::NetworkConfig c;
        c.latencySeconds = 0;
        return {c, c, c};
    }
};

void BM_Ads_FrameStepIdle(benchmark::State& state) {
    Mediator m;
    for (auto _ : state) m.world->frame(1.0f / 60);
}
BENCHMARK(BM_Ads_FrameStepIdle);

void BM_Ads_InterstitialRoundTrip(benchmark::State& state) {
    Mediator m;
    auto& inter = *zavtik::ADSManager::I(*m.world)->admobInterADS;
    inter.RequestInterstitial();
    m.nets.settle();
    for (auto _ : state) {
        inter.Show(zavtik::Task());
        auto cb = std::move(m.screen.pending);
        if (cb.closed) cb.closed(true);
        m.nets.settle();  // closed, the next one asked for and loaded
    }
}
BENCHMARK(BM_Ads_InterstitialRoundTrip);

}  // namespace
