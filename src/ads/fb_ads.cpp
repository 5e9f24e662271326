#include "ads/fb_ads.h"

#include "ads/adapter_support.h"
#include "ads/ads_manager.h"
#include "engine/core/log.h"
#include "core/saved_keys.h"

namespace zavtik {

// ---- interstitial

FBInterstitiialADS::FBInterstitiialADS(fb::Host obj, bool status, ADSManager& owner)
    : owner_(owner), unit_(owner.world(), Saved::FbInterstitialID, kTestId, status), interObj(std::move(obj)), GetID(unit_.chooser()) {}

std::string FBInterstitiialADS::ADUnitID() const { return unit_.ADUnitID(); }
void FBInterstitiialADS::ADUnitID(std::string_view value) { unit_.ADUnitID(value); }

void FBInterstitiialADS::LoadInterstitial() {
    engine::logInfo("In_Load is call");
    if (interstitialAd) {
        engine::logInfo("In_interstitialAd not null ");
        return;
    }
    interstitialAd.hold(CurrentFbSdk().CreateInterstitial(GetID()));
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
        interstitialAd.end();
        isLoaded = false;
        LoadInterstitial();
    };
    interstitialAd->LoadAd();
}

void FBInterstitiialADS::Show(const Task& OnFail) {
    engine::logInfo("FB_In_Show start");
    const bool ready = interstitialAd && isLoaded;
    if (!ready) engine::logInfo("Fb->Ravlo_show");
    const bool shown = adapters::showOr(
        ready,
        [&] {
            engine::logInfo("FB_In_Show is call");
            interstitialAd->Show();
        },
        OnFail, [&] { LoadInterstitial(); });
    if (!shown) engine::logInfo("FB_In_is not loaded");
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

FBRewardADS::FBRewardADS(fb::Host obj, bool status, ADSManager& owner)
    : owner_(owner), unit_(owner.world(), Saved::FbRewardID, kTestId, status), interObj(std::move(obj)), GetID(unit_.chooser()) {}

std::string FBRewardADS::ADUnitID() const { return unit_.ADUnitID(); }
void FBRewardADS::ADUnitID(std::string_view value) { unit_.ADUnitID(value); }

void FBRewardADS::LoadRewardedVideo() {
    if (rewardedVideoAd) {
        engine::logInfo("In_interstitialAd not null ");
        return;
    }
    rewardedVideoAd.hold(CurrentFbSdk().CreateRewardedVideo(GetID()));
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
        owner_.RewardedAdClosed();
        rewardedVideoAd.end();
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
    const bool shown = adapters::showOr(
        rewardedVideoAd && isLoaded,
        [&] {
            engine::logInfo("FB_RW_Show is call");
            rewardedVideoAd->Show();
        },
        OnFail, [&] { LoadRewardedVideo(); });
    if (!shown) engine::logInfo("FB_RW_is not loaded");
}

void FBRewardADS::Show2(const Task& OnReward) {
    engine::logInfo("FB_RW_Show start");
    if (rewardedVideoAd && isLoaded) {
        engine::logInfo("FB_RW_Show is call");
        owner_.HoldReward(OnReward);
        rewardedVideoAd->Show();
        return;
    }
    LoadRewardedVideo();
    engine::logInfo("FB_RW_is not loaded");
}

// ---- banner

FBBanerADS::FBBanerADS(fb::Host obj, bool status, ADSManager& owner)
    : owner_(owner), unit_(owner.world(), Saved::FbBannerID, kTestId, status), banerObj(std::move(obj)), GetID(unit_.chooser()) {}

std::string FBBanerADS::ADUnitID() const { return unit_.ADUnitID(); }
void FBBanerADS::ADUnitID(std::string_view value) { unit_.ADUnitID(value); }

void FBBanerADS::LoadBanner() {
    adView.end();
    disposed_ = false;
    adView.hold(CurrentFbSdk().CreateAdView(GetID(), 50));
    adView->Register(banerObj);
    adView->AdViewDidLoad = [this] {
        if (!owner_.TakeBannerSlot(this, ADSource::Fb)) return;
        Show();
        if (adapters::moreGamePanelOpen(owner_.world())) owner_.curentBannerADS->Hide();
    };
    adView->AdViewDidFailWithError = [](const std::string& e) {
        engine::logInfo("Fb_Banner failed to load with error: " + e);
    };
    adView->AdViewWillLogImpression = [] { engine::logInfo("Fb_Banner logged impression."); };
    adView->AdViewDidClick = [] { engine::logInfo("Fb_Banner clicked."); };
    adView->LoadAd();
}

// Hiding disposes the view for good, so showing after a hide asks for a new banner (it shows
// itself when it has loaded) instead of handing the network a disposed view.
void FBBanerADS::Show() {
    engine::logInfo("FB_B_show");
    if (disposed_) {
        LoadBanner();
        return;
    }
    if (adView) adView->Show(fb::AdPosition::Bottom);
}

void FBBanerADS::Hide() {
    engine::logInfo("FB_B_Hide");
    if (adView && !disposed_) adView->Dispose();
    if (adView) disposed_ = true;
}

}  // namespace zavtik
