#include "ads/ravlo_ads.h"

#include "ads/adapter_support.h"
#include "ads/ads_manager.h"
#include "engine/core/log.h"
#include "shell/ui_manager.h"

namespace zavtik {

const std::string RavloADS::interstitialAdId = kInterstitialAdId;
const std::string RavloADS::rewardAdId = kRewardAdId;
const std::string RavloADS::bannerAdId = kBannerAdId;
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
    if (sdkWorld_) forgetListener(*this, *sdkWorld_);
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
    mediator_.store(object().get<ADSManager>());
    sdk().Initialize(playStoreId, isTestAd, this);
    sdk().SetBannerPosition(ravlo::BannerPosition::BottomCenter);
}

void RavloADS::onFirstFrame() {
    mediator_.store(object().get<ADSManager>());
    LoadBanner();
}

void RavloADS::onDestroyed() {
    forgetListener(*this, world());
    mediator_.store(nullptr);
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
    sdk().Show(rewardAdId, this);  // the rewarded placement, on purpose
}

void RavloADS::DisplayRewardedVideoAd(const Task& OnFail) {
    Slots& s = slots();
    s.OnRewardedVideoFail = OnFail;
    s.isRewardHaveTask = true;
    sdk().Show(rewardAdId, this);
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

void RavloADS::OnShowStart(const std::string&) {
    if (ADSManager* m = mediator()) m->FullScreenOpened();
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

// May run on the SDK's thread: a log line and the atomic flag, nothing else.
// Only a view that ran to its end pays; a skipped one is a close without a reward.
void RavloADS::OnShowComplete(const std::string& placementId, ravlo::CompletionState state) {
    ADSManager* m = mediator_.load();
    if (m) m->FullScreenClosed();
    if (placementId != rewardAdId) return;
    if (state != ravlo::CompletionState::Completed) {
        engine::logInfo(std::string("Ravlo rewarded view not completed (") + ravlo::ToString(state) + "): no reward");
        if (m) m->RewardedAdClosed();
        return;
    }
    engine::logError("Get The Reward");
    if (m) m->isRewarded.store(true);
}

}  // namespace zavtik
