#include "ads/ravlo_ads.h"

#include "ads/adapter_support.h"
#include "ads/ads_manager.h"
#include "engine/core/log.h"
#include "shell/ui_manager.h"

namespace zavtik {

const std::string RavloADS::interstitialAdId = kInterstitialAdId;
const std::string RavloADS::rewardAdId = kRewardAdId;
const std::string RavloADS::bannerAdId = kBannerAdId;
Task RavloADS::OnInterstitialFail;
bool RavloADS::isInterHaveTask = false;
Task RavloADS::OnRewardedVideoFail;
bool RavloADS::isRewardHaveTask = false;

RavloADS::RavloADS() = default;
namespace {
// The SDK knows the component by each of its listener roles.
void forgetListener(RavloADS& r) {
    auto& sdk = CurrentRavloSdk();
    sdk.Forget(static_cast<ravlo::IInitListener*>(&r));
    sdk.Forget(static_cast<ravlo::ILoadListener*>(&r));
    sdk.Forget(static_cast<ravlo::IShowListener*>(&r));
}
}  // namespace

RavloADS::~RavloADS() { forgetListener(*this); }

void RavloADS::ResetSlots() {
    OnInterstitialFail = Task();
    isInterHaveTask = false;
    OnRewardedVideoFail = Task();
    isRewardHaveTask = false;
}

ADSManager* RavloADS::mediator() const {
    if (ADSManager* m = mediator_.load()) return m;
    return ADSManager::I(world()).get();
}

void RavloADS::onCreated() {
    mediator_.store(object().get<ADSManager>());
    auto& sdk = CurrentRavloSdk();
    sdk.Initialize(playStoreId, isTestAd, this);
    sdk.SetBannerPosition(ravlo::BannerPosition::BottomCenter);
}

void RavloADS::onFirstFrame() {
    mediator_.store(object().get<ADSManager>());
    LoadBanner();
}

void RavloADS::onDestroyed() {
    forgetListener(*this);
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
    CurrentRavloSdk().LoadBanner(bannerAdId, std::move(options));
}

void RavloADS::OnBannerLoaded() {
    engine::logInfo("Banner loaded");
    ADSManager* m = mediator();
    if (!m) return;
    if (!m->TakeBannerSlot(this, ADSource::Ravlo)) return;
    CurrentRavloSdk().ShowBanner(bannerAdId);
    if (adapters::moreGamePanelOpen(world())) m->curentBannerADS->Hide();
}

void RavloADS::OnBannerError(const std::string& message) { engine::logInfo("Banner Error: " + message); }

void RavloADS::Show() { CurrentRavloSdk().ShowBanner(bannerAdId); }
void RavloADS::Hide() { CurrentRavloSdk().HideBanner(false); }

void RavloADS::DisplayInterstitialAd(const Task& OnFail) {
    OnInterstitialFail = OnFail;
    isInterHaveTask = true;
    CurrentRavloSdk().Show(rewardAdId, this);  // the rewarded placement, on purpose
}

void RavloADS::DisplayRewardedVideoAd(const Task& OnFail) {
    OnRewardedVideoFail = OnFail;
    isRewardHaveTask = true;
    CurrentRavloSdk().Show(rewardAdId, this);
}

void RavloADS::DisplayInterstitialAd() {
    isRewardHaveTask = false;
    CurrentRavloSdk().Show(interstitialAdId, this);
}

void RavloADS::DisplayRewardedVideoAd() {
    isRewardHaveTask = false;
    CurrentRavloSdk().Show(rewardAdId, this);
}

void RavloADS::LoadAd(const std::string& adsId) {
    engine::logInfo("Loading Ad: " + adsId);
    CurrentRavloSdk().Load(adsId, this);
}

void RavloADS::ShowAd(const std::string& adsId) {
    engine::logInfo("Showing Ad: " + adsId);
    CurrentRavloSdk().Show(adsId, this);
}

void RavloADS::OnShowFailure(const std::string& placementId, ravlo::ShowError, const std::string&) {
    if (placementId == interstitialAdId && isInterHaveTask) {
        const Task run = OnInterstitialFail;  // a copy: the continuation may arm the slot again
        run.raise();
        isInterHaveTask = false;
    }
    if (placementId == rewardAdId && isRewardHaveTask) {
        const Task run = OnRewardedVideoFail;
        run.raise();
        isRewardHaveTask = false;
    }
}

// May run on the SDK's thread: a log line and the atomic flag, nothing else.
// Only a view that ran to its end pays; a skipped one is a close without a reward.
void RavloADS::OnShowComplete(const std::string& placementId, ravlo::CompletionState state) {
    if (placementId != rewardAdId) return;
    ADSManager* m = mediator_.load();
    if (state != ravlo::CompletionState::Completed) {
        engine::logInfo(std::string("Ravlo rewarded view not completed (") + ravlo::ToString(state) + "): no reward");
        if (m) m->RewardedAdClosed();
        return;
    }
    engine::logError("Get The Reward");
    if (m) m->isRewarded.store(true);
}

}  // namespace zavtik
