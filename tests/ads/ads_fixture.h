#pragma once
// The ad mediator (with its Ravlo component) in a headless world with a small shell (for the
// toasts and the cross-promotion panel), against the sandbox networks with no latency and a
// recording screen in place of the game's overlay.
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ads/ads_manager.h"
#include "ads/ravlo_ads.h"
#include "core/app_services.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/store/settings_store.h"
#include "engine/tween/tweens.h"
#include "engine/ui/widgets.h"
#include "services/ads_sandbox_networks.h"
#include "shell/message.h"
#include "shell/ui_manager.h"
#include "support/shell_harness.h"

namespace test {

// Stands in for the overlay: remembers what was presented; tests finish the countdown and close.
class RecordingScreen : public zavtik::sandbox::IAdScreen {
public:
    std::vector<FullScreenAd> shown;
    Callbacks current;
    bool up = false;
    std::vector<std::string> banners;  // networks with a banner on screen, in order shown
    std::vector<std::pair<std::uint64_t, std::string>> bannerIds;

    bool presentFullScreen(const FullScreenAd& ad, Callbacks callbacks) override {
        if (up) return false;
        shown.push_back(ad);
        current = std::move(callbacks);
        up = true;
        return true;
    }
    void showBanner(std::uint64_t id, const std::string& network, const std::string&) override {
        hideBanner(id);
        bannerIds.push_back({id, network});
    }
    void hideBanner(std::uint64_t id) override {
        std::erase_if(bannerIds, [&](auto& b) { return b.first == id; });
    }
    bool bannerOf(const std::string& network) const {
        for (auto& b : bannerIds)
            if (b.second == network) return true;
        return false;
    }
    std::string lastNetwork() const { return shown.empty() ? "" : shown.back().network; }
    void complete() {
        if (up && current.completed) current.completed();
    }
    void close(bool completed) {
        if (!up) return;
        up = false;
        auto cb = std::move(current);
        current = {};
        if (cb.closed) cb.closed(completed);
    }
    // The countdown runs out, then the player closes the ad.
    void watch() {
        complete();
        close(true);
    }
};

inline zavtik::sandbox::NetworkConfig instant(double fill = 1.0) {
    zavtik::sandbox::NetworkConfig c;
    c.fillRate = fill;
    c.latencySeconds = 0;
    return c;
}

struct AdsWorld : ShellHarness {
    static constexpr float kDt = 1.0f / 60.0f;
    RecordingScreen screen;
    zavtik::RecordingAppServices app;
    std::unique_ptr<engine::World> world = std::make_unique<engine::World>();
    zavtik::sandbox::SandboxNetworks& nets;  // the world's
    engine::Handle<engine::Text> toastText;
    engine::Handle<engine::SceneObject> morePanel;
    bool testGame = false;

    explicit AdsWorld(zavtik::sandbox::SandboxConfig config = all(instant()), bool load = true, bool isTest = false)
        : nets(zavtik::sandbox::installSandboxAdNetworks(*world, config)), testGame(isTest) {
        equip(*world);
        world->services().lend<zavtik::IAppServices>(app);
        zavtik::sandbox::AdScreenOf(*world).attach(screen);
        addTweens(*world);
        world->registerScene(0, [this](engine::World& w) { build(w); });
        if (load) {
            world->loadSceneNow(0);
            frames(1);  // the mediator's and the Ravlo component's first frame
        }
    }
    ~AdsWorld() {
        world.reset();
    }
    static zavtik::sandbox::SandboxConfig all(zavtik::sandbox::NetworkConfig c) { return {c, c, c}; }

    void build(engine::World& w) {
        auto& shell = buildShell(w);
        auto& shellObj = shell.object();
        auto& toastObj = w.create("Toast", &shellObj);
        auto& msg = toastObj.add<zavtik::Message>();
        msg.messageBox = w.create("messageBox", &toastObj).handle();
        msg.messageText = shellText(w, shellObj, "messageText");
        toastText = msg.messageText;
        shell.messageBox = msg.handleAs<zavtik::Message>();
        auto& more = w.create("moreGamePanel", &shellObj);
        more.setActive(false);
        shell.moreGamePanel = more.handle();
        morePanel = more.handle();

        w.build([&] {
            auto& o = w.create("ADSManager");
            o.add<zavtik::RavloADS>();
            o.add<zavtik::ADSManager>().isTestGame = testGame;
        });
    }

    zavtik::ADSManager& ads() const { return *zavtik::ADSManager::I(*world); }
    zavtik::RavloADS& ravlo() const { return *ads().ravloADS; }
    void frames(int n) {
        for (int i = 0; i < n; ++i) world->frame(kDt);
    }
    // Lets every network answer, then runs one frame (the mediator's every-frame step).
    void settle() {
        nets.settle();
        frames(1);
        nets.settle();
    }
    std::string toast() const { return toastText->text; }
};

}  // namespace test
