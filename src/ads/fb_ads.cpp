#include "ads/fb_ads.h"

#include "ads/adapter_support.h"
#include "ads/ads_manager.h"
#include "engine/core/log.h"
#include "core/saved_keys.h"
#include "shell/ui_manager.h"

namespace zavtik {

using adapters::moreGamePanelOpen;
using adapters::remember;

// ---- interstitial

FBInterstitiialADS::FBInterstitiialADS(fb::Host obj, bool status, ADSManager& owner)
    : owner_(owner), interObj(std::move(obj)) {
    if (status)
        GetID = [this] { return TestId(); };
    else
        GetID = [this] { return OriginalID(); };
}

FBInterstitiialADS::~FBInterstitiialADS() {
    for (auto& weak : created_)
        if (auto ad = weak.lock()) ad->Dispose();
}

std::string FBInterstitiialADS::ADUnitID() const { return Saved::FbInterstitialID.get(); }
void FBInterstitiialADS::ADUnitID(std::string_view value) { Saved::FbInterstitialID.set(value); }

void FBInterstitiialADS::LoadInterstitial() {
    engine::logInfo("In_Load is call");
    if (interstitialAd) {
        engine::logInfo("In_interstitialAd not null ");
        return;
    }
    interstitialAd = CurrentFbSdk().CreateInterstitial(GetID());
    remember(created_, interstitialAd);
    interstitialAd->Register(interObj);
    interstitialAd->InterstitialAdDidLoad = [this] {
        engine::logInfo("In_Interstitial ad loaded.");
        isLoaded = true;
    };
    interstitialAd->InterstitialAdDidFailWithError = [this](const std::string& e) {
        interstitialAd.reset();
        isLoaded = false;
        engine::logInfo("In_Interstitial ad failed to load with error: " + e);
    };
    interstitialAd->InterstitialAdWillLogImpression = [] { engine::logInfo("In_Interstitial ad logged impression."); };
    interstitialAd->InterstitialAdDidClick = [] { engine::logInfo("In_Interstitial ad clicked."); };
    interstitialAd->InterstitialAdDidClose = [this] {
        engine::logInfo("In_Interstitial ad did close.");
        if (interstitialAd) interstitialAd->Dispose();
        interstitialAd.reset();
        isLoaded = false;
        LoadInterstitial();
    };
    interstitialAd->LoadAd();
}

void FBInterstitiialADS::Show(const Task& OnFail) {
    engine::logInfo("FB_In_Show start");
    if (interstitialAd && isLoaded) {
        engine::logInfo("FB_In_Show is call");
        interstitialAd->Show();
        return;
    }
    engine::logInfo("Fb->Ravlo_show");
    OnFail.raise();
    LoadInterstitial();
    engine::logInfo("FB_In_is not loaded");
}

void FBInterstitiialADS::Show2() {
    engine::logInfo("In_Show start");
    if (interstitialAd && isLoaded) {
        engine::logInfo("In_Show is call");
        interstitialAd->Show();
        return;
    }
    LoadInterstitial();
    engine::logInfo("In_is not loaded");
}

// ---- rewarded video

FBRewardADS::FBRewardADS(fb::Host obj, bool status, ADSManager& owner) : owner_(owner), interObj(std::move(obj)) {
    if (status)
        GetID = [this] { return TestId(); };
    else
        GetID = [this] { return OriginalID(); };
}

FBRewardADS::~FBRewardADS() {
    for (auto& weak : created_)
        if (auto ad = weak.lock()) ad->Dispose();
}

std::string FBRewardADS::ADUnitID() const { return Saved::FbRewardID.get(); }
void FBRewardADS::ADUnitID(std::string_view value) { Saved::FbRewardID.set(value); }

void FBRewardADS::LoadRewardedVideo() {
    if (rewardedVideoAd) {
        engine::logInfo("In_interstitialAd not null ");
        return;
    }
    rewardedVideoAd = CurrentFbSdk().CreateRewardedVideo(GetID());
    remember(created_, rewardedVideoAd);
    rewardedVideoAd->Register(interObj);
    rewardedVideoAd->RewardedVideoAdDidLoad = [this] {
        engine::logInfo("RewardedVideo ad loaded.");
        isLoaded = true;
    };
    rewardedVideoAd->RewardedVideoAdDidFailWithError = [this](const std::string& e) {
        engine::logInfo("RewardedVideo ad failed to load with error: " + e);
        rewardedVideoAd.reset();
        isLoaded = false;
    };
    rewardedVideoAd->RewardedVideoAdWillLogImpression = [] { engine::logInfo("RewardedVideo ad logged impression."); };
    rewardedVideoAd->RewardedVideoAdDidClick = [] { engine::logInfo("RewardedVideo ad clicked."); };
    rewardedVideoAd->RewardedVideoAdDidClose = [this] {
        engine::logInfo("Rewarded video ad did close.");
        if (rewardedVideoAd) rewardedVideoAd->Dispose();
        rewardedVideoAd.reset();
        isLoaded = false;
        LoadRewardedVideo();
    };
    // May run on the SDK's thread: a log line and the atomic flag, nothing else.
    ADSManager* owner = &owner_;
    rewardedVideoAd->RewardedVideoAdComplete = [owner] {
        engine::logInfo("FB_Rewarded");
        owner->isRewarded.store(true);
    };
    rewardedVideoAd->LoadAd();
}

void FBRewardADS::Show(const Task& OnFail) {
    engine::logInfo("FB_RW_Show start");
    if (rewardedVideoAd && isLoaded) {
        engine::logInfo("FB_RW_Show is call");
        rewardedVideoAd->Show();
        return;
    }
    OnFail.raise();
    LoadRewardedVideo();
    engine::logInfo("FB_RW_is not loaded");
}

void FBRewardADS::Show2(const Task& OnReward) {
    engine::logInfo("FB_RW_Show start");
    if (rewardedVideoAd && isLoaded) {
        engine::logInfo("FB_RW_Show is call");
        owner_.OnGetReward = OnReward;
        rewardedVideoAd->Show();
        return;
    }
    LoadRewardedVideo();
    engine::logInfo("FB_RW_is not loaded");
}

// ---- banner

FBBanerADS::FBBanerADS(fb::Host obj, bool status, ADSManager& owner) : owner_(owner), banerObj(std::move(obj)) {
    if (status)
        GetID = [this] { return TestId(); };
    else
        GetID = [this] { return OriginalID(); };
}

FBBanerADS::~FBBanerADS() {
    for (auto& weak : created_)
        if (auto v = weak.lock()) v->Dispose();
}

std::string FBBanerADS::ADUnitID() const { return Saved::FbBannerID.get(); }
void FBBanerADS::ADUnitID(std::string_view value) { Saved::FbBannerID.set(value); }

void FBBanerADS::LoadBanner() {
    if (adView) adView->Dispose();
    adView = CurrentFbSdk().CreateAdView(GetID(), 50);
    remember(created_, adView);
    adView->Register(banerObj);
    adView->AdViewDidLoad = [this] {
        owner_.curentBannerADS = this;
        Show();
        if (moreGamePanelOpen()) owner_.curentBannerADS->Hide();
    };
    adView->AdViewDidFailWithError = [](const std::string& e) {
        engine::logInfo("Fb_Banner failed to load with error: " + e);
    };
    adView->AdViewWillLogImpression = [] { engine::logInfo("Fb_Banner logged impression."); };
    adView->AdViewDidClick = [] { engine::logInfo("Fb_Banner clicked."); };
    adView->LoadAd();
}

void FBBanerADS::Show() {
    engine::logInfo("FB_B_show");
    if (adView) adView->Show(fb::AdPosition::Bottom);
}

void FBBanerADS::Hide() {
    engine::logInfo("FB_B_Hide");
    if (adView) adView->Dispose();
}

}  // namespace zavtik
