#include "content/ad_overlay.h"

#include <cmath>

#include "ads/ads_manager.h"
#include "ads/ravlo_ads.h"
#include "content/ui_kit.h"
#include "engine/core/log.h"
#include "engine/ui/ui_rect.h"

namespace zavtik {

namespace {
constexpr int kOverlaySortOrder = 1000;  // above every other canvas
// These names become the keys of bannerSlots, so a banner for a network spelled differently finds
// no strip and is not shown.
constexpr const char* kNetworks[] = {"AdMob", "Fb", "Ravlo"};
}  // namespace

// The world outlives its objects, so the one remembered is still there (this object may not be).
AdOverlay::~AdOverlay() { detach(); }

// Clearing attachedTo_ makes a second call do nothing, as when the destructor follows onDisabled.
void AdOverlay::detach() {
    if (!attachedTo_) return;
    if (auto* slot = attachedTo_->findService<sandbox::AdScreenSlot>()) slot->detach(*this);
    attachedTo_ = nullptr;
}

// One ad at a time: a refused request returns false, leaves the running ad untouched and calls
// none of the callbacks it was given.
bool AdOverlay::presentFullScreen(const FullScreenAd& ad, Callbacks callbacks) {
    if (showing_ || !activeAndEnabled()) return false;
    ad_ = ad;
    callbacks_ = std::move(callbacks);
    showing_ = true;
    // Must be reset before refreshCountdown, which would otherwise show the previous ad's end
    // text.
    completed_ = false;
    remaining_ = ad.seconds;
    if (networkText) networkText->text = ad.network;
    if (kindText) kindText->text = ad.kind + " test ad";
    if (unitText) unitText->text = ad.unitId;
    refreshCountdown();
    if (screen) screen->setActive(true);
    return true;
}

void AdOverlay::showBanner(std::uint64_t id, const std::string& network, const std::string& unitId) {
    auto it = bannerSlots.find(network);
    if (it == bannerSlots.end() || !it->second) return;
    // A newer banner takes over its network's strip. If id 5 is followed by id 7, hideBanner(5)
    // matches nothing and the strip stays up for 7.
    bannerIds_[network] = id;
    it->second->setActive(true);
    if (auto* caption = it->second->getInChildren<engine::Text>()) caption->text = "Test banner - " + network + "  " + unitId;
}

void AdOverlay::hideBanner(std::uint64_t id) {
    for (auto& [network, shown] : bannerIds_) {
        if (shown != id) continue;
        shown = 0;
        if (auto slot = bannerSlots.find(network); slot != bannerSlots.end() && slot->second) slot->second->setActive(false);
    }
}

void AdOverlay::Close() {
    if (!showing_) return;
    showing_ = false;
    if (screen) screen->setActive(false);
    // The state is cleared and the callbacks are moved out before the call, so a closed handler
    // may present the next ad at once without its callbacks being wiped here.
    auto cb = std::move(callbacks_);
    callbacks_ = {};
    if (cb.closed) cb.closed(completed_);
}

void AdOverlay::onEnabled() {
    attachedTo_ = &world();
    sandbox::AdScreenOf(world()).attach(*this);
}

void AdOverlay::onDisabled() {
    if (showing_) Close();  // the ad ends with its screen
    detach();
}

void AdOverlay::onFrame() {
    // After completion the ad stays on screen, with no more counting, until Close is called.
    if (!showing_ || completed_) return;
    // Unscaled time keeps the countdown running when the game's time scale is changed or zero.
    remaining_ -= world().time().unscaledDeltaTime;
    if (remaining_ <= 0) {
        remaining_ = 0;
        // Set before the callback, so that a handler which closes the ad gets true in its closed
        // callback, and completion is reported once per ad.
        completed_ = true;
        if (callbacks_.completed) callbacks_.completed();
    }
    refreshCountdown();
}

void AdOverlay::refreshCountdown() {
    if (!countdownText) return;
    // Rounding up shows the second in progress: 4.2 left reads 5 and 0.3 left reads 1.
    if (!completed_)
        countdownText->text = std::to_string(static_cast<int>(std::ceil(remaining_)));
    else
        countdownText->text = ad_.rewarded ? "Reward earned" : "Done";
}

AdOverlay& buildAdOverlay(engine::World& w) {
    // A repeated call returns the overlay already in the world instead of building a second one.
    if (auto* existing = w.findComponent<AdOverlay>()) return *existing;

    auto& root = w.create("AdOverlay");
    root.add<engine::Canvas>().sortOrder = kOverlaySortOrder;
    root.add<engine::UiRect>().stretch();

    // Banner strips first, so the full-screen ad draws over them.
    std::map<std::string, AdOverlay::ObjectRef> slots;
    for (const char* n : kNetworks) {
        auto& strip = ui::node(w, root, std::string("AdBanner_") + n, {{0.5f, 0.0f}, {0, 0}, {1080, 120}, {0.5f, 0.0f}});
        auto& img = strip.add<engine::Image>();
        img.color = {0.96f, 0.96f, 0.9f, 1.0f};
        img.raycastTarget = false;
        ui::label(w, strip, "caption", "", 36, {{0.5f, 0.5f}, {0, 0}, {1040, 110}}, ui::colors::ink);
        strip.setActive(false);
        slots[n] = strip.handle();
    }

    auto& screen = ui::panel(w, root, "AdScreen", {0.02f, 0.03f, 0.08f, 0.96f});  // takes every click
    auto& card = ui::node(w, screen, "card", {{0.5f, 0.5f}, {0, 0}, {900, 1100}});
    auto& cardImg = card.add<engine::Image>();
    cardImg.color = ui::colors::card;
    cardImg.cornerRadius = 60;
    ui::label(w, card, "AdTitle", "TEST AD", 64, {{0.5f, 1.0f}, {0, -110}, {820, 100}}, ui::colors::sun);
    auto& network = ui::label(w, card, "AdNetwork", "", 110, {{0.5f, 0.5f}, {0, 260}, {820, 160}});
    auto& kind = ui::label(w, card, "AdKind", "", 56, {{0.5f, 0.5f}, {0, 120}, {820, 90}});
    auto& unit = ui::label(w, card, "AdUnit", "", 28, {{0.5f, 0.5f}, {0, 30}, {820, 70}}, {0.75f, 0.8f, 0.95f, 1.0f});
    auto& countdown = ui::label(w, card, "AdCountdown", "", 150, {{0.5f, 0.5f}, {0, -190}, {820, 220}}, ui::colors::sun);
    auto& close = ui::button(w, screen, "AdClose", {{1.0f, 1.0f}, {-170, -150}, {220, 120}}, ui::colors::coral, "Close", 52);
    screen.setActive(false);

    // The component sits on the root, not on the screen it toggles, so hiding the screen does not
    // disable the overlay itself.
    auto& overlay = root.add<AdOverlay>();
    overlay.screen = screen.handle();
    overlay.networkText = network.handleAs<engine::Text>();
    overlay.kindText = kind.handleAs<engine::Text>();
    overlay.unitText = unit.handleAs<engine::Text>();
    overlay.countdownText = countdown.handleAs<engine::Text>();
    overlay.bannerSlots = std::move(slots);
    auto ref = overlay.handleAs<AdOverlay>();
    close.onClick.add([ref] { ref->Close(); });
    w.makePersistent(root);
    return overlay;
}

void buildAdMediator(engine::World& w) {
    w.build([&] {
        auto& o = w.create("ADSManager");
        o.add<RavloADS>();  // first: the mediator finds it at its creation
        o.add<ADSManager>();
    });
}

}  // namespace zavtik
