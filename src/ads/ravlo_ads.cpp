#include "ads/ravlo_ads.h"

#include "ads/adapter_support.h"
#include "ads/ads_manager.h"
#include "engine/core/log.h"
#include "shell/ui_manager.h"

namespace zavtik {

const std::string RavloADS::interstitialAdId = kInterstitialAdId;
const std::string RavloADS::rewardAdId = kRewardAdId;
const std::string RavloADS::bannerAdId = kBannerAdId;
// The listener of one show of the rewarded placement made for a rewarded request: the
// component's own handlers run first, then the outcome marks the request's view (any thread:
// the completion comes from the SDK's thread). Done once the outcome is in.
class RavloADS::ViewShow final : public ravlo::IShowListener {
public:
    ViewShow(RavloADS& owner, RewardedViewRef view) : owner_(owner), view_(std::move(view)) {}

    void OnShowFailure(const std::string& placementId, ravlo::ShowError error, const std::string& message) override {
        owner_.OnShowFailure(placementId, error, message);
        settle(placementId, false);
    }
    void OnShowStart(const std::string& placementId) override { owner_.OnShowStart(placementId); }
    void OnShowClick(const std::string& placementId) override { owner_.OnShowClick(placementId); }
    void OnShowComplete(const std::string& placementId, ravlo::CompletionState state) override {
        owner_.OnShowComplete(placementId, state);
        settle(placementId, state == ravlo::CompletionState::Completed);
    }
    bool done() const { return done_.load(std::memory_order_acquire); }
    // Main thread: the component goes before the outcome came; the view is over.
    void abandon() {
        if (!done()) view_->close();
    }

private:
    void settle(const std::string& placementId, bool earned) {
        if (placementId != rewardAdId) return;
        if (earned) view_->earn();
        view_->close();
        done_.store(true, std::memory_order_release);
    }

    RavloADS& owner_;
    const RewardedViewRef view_;
    std::atomic<bool> done_{false};
};

RavloADS::RavloADS() = default;
namespace {
// The SDK knows the component by each of its listener roles. A world that never had an SDK
// has nothing to forget (none is made for it now).
void forgetListener(RavloADS& r, engine::World& world) {
    auto* sdk = world.findService<ravlo::IRavloSdk>();
    if (!sdk) return;
    sdk->Forget(static_cast<ravlo::IInitListener*>(&r));
    sdk->Forget(static_cast<ravlo::ILoadListener*>(&r));
    sdk->Forget(static_cast<ravlo::IShowListener*>(&r));
}
}  // namespace

// The world outlives its objects, so the one remembered is still there (its object may not be).
RavloADS::~RavloADS() {
    if (!sdkWorld_) return;
    forgetListener(*this, *sdkWorld_);
    forgetShows(*sdkWorld_, 0);
}

// After Forget returns no callback reaches a show's listener any more, so it can go.
void RavloADS::forgetShows(engine::World& world, std::size_t keep) {
    auto* sdk = world.findService<ravlo::IRavloSdk>();
    std::size_t waiting = 0;
    for (const auto& show : viewShows_) waiting += show->done() ? 0 : 1;
    std::erase_if(viewShows_, [&](const std::unique_ptr<ViewShow>& show) {
        if (!show->done()) {
            if (waiting <= keep) return false;
            --waiting;  // the oldest first
        }
        if (sdk) sdk->Forget(static_cast<ravlo::IShowListener*>(show.get()));
        show->abandon();
        return true;
    });
}

RavloADS::Slots& RavloADS::slots() const { return world().serviceOr<Slots>(); }

ravlo::IRavloSdk& RavloADS::sdk() const {
    sdkWorld_ = &world();
    return RavloSdkOf(*sdkWorld_);
}

ADSManager* RavloADS::mediator() const {
    if (ADSManager* m = mediator_.load()) return m;
    return ADSManager::I(world()).get();
}

void RavloADS::onCreated() {
    mediator_ = object().get<ADSManager>();
    sdk().Initialize(playStoreId, isTestAd, this);
    sdk().SetBannerPosition(ravlo::BannerPosition::BottomCenter);
}

void RavloADS::onFirstFrame() {
    mediator_ = object().get<ADSManager>();
    LoadBanner();
}

void RavloADS::onDestroyed() {
    forgetListener(*this, world());
    forgetShows(world(), 0);
    mediator_ = nullptr;
}

void RavloADS::LoadBanner() {
    auto me = handleAs<RavloADS>();
    ravlo::BannerLoadOptions options;
    options.loadCallback = [me] {
        if (auto* r = me.get()) r->OnBannerLoaded();
    };
    options.errorCallback = [me](const std::string& message) {
        if (auto* r = me.get()) r->OnBannerError(message);
    };
    sdk().LoadBanner(bannerAdId, std::move(options));
}

void RavloADS::OnBannerLoaded() {
    engine::logInfo("Banner loaded");
    ADSManager* m = mediator();
    if (!m) return;
    if (!m->TakeBannerSlot(this, ADSource::Ravlo)) return;
    sdk().ShowBanner(bannerAdId);
    if (adapters::moreGamePanelOpen(world())) m->curentBannerADS->Hide();
}

void RavloADS::OnBannerError(const std::string& message) { engine::logInfo("Banner Error: " + message); }

void RavloADS::Show() { sdk().ShowBanner(bannerAdId); }
void RavloADS::Hide() { sdk().HideBanner(false); }

void RavloADS::DisplayInterstitialAd(const Task& OnFail) {
    Slots& s = slots();
    s.OnInterstitialFail = OnFail;
    s.isInterHaveTask = true;
    showRewardedPlacement();  // the rewarded placement, on purpose
}

void RavloADS::DisplayRewardedVideoAd(const Task& OnFail) {
    Slots& s = slots();
    s.OnRewardedVideoFail = OnFail;
    s.isRewardHaveTask = true;
    showRewardedPlacement();
}

void RavloADS::showRewardedPlacement() {
    ADSManager* m = mediator();
    RewardedViewRef view = m ? m->TakeRewardedView() : nullptr;
    if (!view) {
        sdk().Show(rewardAdId, this);
        return;
    }
    forgetShows(world(), kMaxWaitingShows - 1);
    viewShows_.push_back(std::make_unique<ViewShow>(*this, std::move(view)));
    sdk().Show(rewardAdId, viewShows_.back().get());
}

void RavloADS::DisplayInterstitialAd() {
    slots().isRewardHaveTask = false;
    sdk().Show(interstitialAdId, this);
}

void RavloADS::DisplayRewardedVideoAd() {
    slots().isRewardHaveTask = false;
    sdk().Show(rewardAdId, this);
}

void RavloADS::LoadAd(const std::string& adsId) {
    engine::logInfo("Loading Ad: " + adsId);
    sdk().Load(adsId, this);
}

void RavloADS::ShowAd(const std::string& adsId) {
    engine::logInfo("Showing Ad: " + adsId);
    sdk().Show(adsId, this);
}

// A show that starts has not failed: the rewarded slot's not-ready handler is for the request
// that armed it, and must not run at some later failure of the same placement (an interstitial
// shows it too) that the player never asked for.
void RavloADS::OnShowStart(const std::string& placementId) {
    if (ADSManager* m = mediator()) m->FullScreenOpened();
    if (placementId == rewardAdId) slots().isRewardHaveTask = false;
}

void RavloADS::OnShowFailure(const std::string& placementId, ravlo::ShowError, const std::string&) {
    if (ADSManager* m = mediator()) m->FullScreenNotShown();
    Slots& s = slots();
    if (placementId == interstitialAdId && s.isInterHaveTask) {
        const Task run = s.OnInterstitialFail;  // a copy: the continuation may arm the slot again
        run.raise();
        s.isInterHaveTask = false;
    }
    if (placementId == rewardAdId && s.isRewardHaveTask) {
        const Task run = s.OnRewardedVideoFail;
        run.raise();
        s.isRewardHaveTask = false;
    }
}

// May run on the SDK's thread: a log line, nothing else (a show's own listener marks its view).
// Only a view that ran to its end pays; a skipped one is a close without a reward.
void RavloADS::OnShowComplete(const std::string& placementId, ravlo::CompletionState state) {
    if (ADSManager* m = mediator_.load()) m->FullScreenClosed();
    if (placementId != rewardAdId) return;
    if (state != ravlo::CompletionState::Completed) {
        engine::logInfo(std::string("Ravlo rewarded view not completed (") + ravlo::ToString(state) + "): no reward");
        return;
    }
    engine::logError("Get The Reward");
}

}  // namespace zavtik
