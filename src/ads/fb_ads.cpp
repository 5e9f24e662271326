/*
 * Runs the second network's interstitial, rewarded and banner ads for the mediator. A full-screen
 * adapter holds one ad object at a time: loading creates it and sets its handlers, the loaded
 * event raises isLoaded, and the close event drops the object and loads the next. A rewarded show
 * also ties the mediator's view of the request to the ad object, so its events settle that
 * request. The banner shows itself once loaded, provided the mediator grants it the single banner
 * slot.
 */
#include "ads/fb_ads.h"

#include "ads/adapter_support.h"
#include "ads/ads_manager.h"
#include "engine/core/log.h"
#include "core/saved_keys.h"

namespace zavtik {

// ---- interstitial

FBInterstitiialADS::FBInterstitiialADS(fb::Host obj, bool status, ADSManager& owner)
    : PlainAdapter(owner, Saved::FbInterstitialID, kTestId, status), interObj(std::move(obj)) {}

void FBInterstitiialADS::LoadInterstitial() {
    engine::logInfo("In_Load is call");
    // An object still loading counts as held too, so repeated requests do not start a second load.
    if (interstitialAd) {
        engine::logInfo("In_interstitialAd not null ");
        return;
    }
    interstitialAd.hold(FbSdkOf(owner_.world()).CreateInterstitial(GetID()));
    interstitialAd->Register(interObj);
    interstitialAd->InterstitialAdDidLoad = [this] {
        engine::logInfo("In_Interstitial ad loaded.");
        isLoaded = true;
    };
    interstitialAd->InterstitialAdDidFailWithError = [this](const std::string& e) {
        // Dropping the object lets a later LoadInterstitial pass its guard; nothing is retried
        // from here.
        interstitialAd.reset();
        isLoaded = false;
        engine::logInfo("In_Interstitial ad failed to load with error: " + e);
    };
    interstitialAd->InterstitialAdWillLogImpression = [this] {
        engine::logInfo("In_Interstitial ad logged impression.");
        // The impression is what tells the mediator that the pending interstitial has come up.
        owner_.FullScreenOpened();
    };
    interstitialAd->InterstitialAdDidClick = [] { engine::logInfo("In_Interstitial ad clicked."); };
    interstitialAd->InterstitialAdDidClose = [this] {
        engine::logInfo("In_Interstitial ad did close.");
        owner_.FullScreenClosed();
        interstitialAd.end();
        isLoaded = false;
        // Must come after end(): with the closed object still held, the guard at the top would
        // return without loading.
        LoadInterstitial();
    };
    interstitialAd->LoadAd();
}

void FBInterstitiialADS::Show(const Task& OnFail) {
    adapters::showOr({.start = "FB_In_Show start",
                      .notReady = "Fb->Ravlo_show",
                      .presenting = "FB_In_Show is call",
                      .notShown = "FB_In_is not loaded"},
                     ready(), [&] { interstitialAd->Show(); }, OnFail, [&] { LoadInterstitial(); });
}

void FBInterstitiialADS::Show2() {
    adapters::showOr({.start = "In_Show start", .presenting = "In_Show is call", .notShown = "In_is not loaded"},
                     ready(), [&] { interstitialAd->Show(); }, Task(), [&] { LoadInterstitial(); });
}

// ---- rewarded video

FBRewardADS::FBRewardADS(fb::Host obj, bool status, ADSManager& owner)
    : PlainAdapter(owner, Saved::FbRewardID, kTestId, status), interObj(std::move(obj)) {}

void FBRewardADS::LoadRewardedVideo() {
    if (rewardedVideoAd) {
        engine::logInfo("In_interstitialAd not null ");
        return;
    }
    rewardedVideoAd.hold(FbSdkOf(owner_.world()).CreateRewardedVideo(GetID()));
    // Handlers capture this pointer by value, so a late event of an old object still marks its own
    // view after showing_ has moved on to the next object.
    auto showing = std::make_shared<adapters::ShowingView>();  // this object's shows, for its handlers
    showing_ = showing;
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
    rewardedVideoAd->RewardedVideoAdDidClose = [this, showing] {
        engine::logInfo("Rewarded video ad did close.");
        showing->closed();
        rewardedVideoAd.end();
        isLoaded = false;
        LoadRewardedVideo();
    };
    // May run on the SDK's thread: a log line and the mark on this object's view, nothing else.
    rewardedVideoAd->RewardedVideoAdComplete = [showing] {
        engine::logInfo("FB_Rewarded");
        showing->earned();
    };
    rewardedVideoAd->LoadAd();
}

namespace {
constexpr adapters::ShowLines kRewardedLines{
    .start = "FB_RW_Show start", .presenting = "FB_RW_Show is call", .notShown = "FB_RW_is not loaded"};
}  // namespace

// isLoaded stays true from load until close, so without the inFlight test a second request during
// a show would present the same object again.
bool FBRewardADS::ready() const { return rewardedVideoAd && isLoaded && !showing_->inFlight(); }

// A show the network refuses at once is over for its view.
void FBRewardADS::present(RewardedViewRef view) {
    // The view is attached before Show, since the completion may arrive from another thread at
    // once and needs a view to mark.
    showing_->start(std::move(view));
    if (!rewardedVideoAd->Show()) showing_->failed();
}

void FBRewardADS::Show(const Task& OnFail) {
    // The view is taken inside the present step, so an adapter with no ad ready leaves it for
    // whichever network OnFail tries.
    adapters::showOr(kRewardedLines, ready(), [&] { present(owner_.TakeRewardedView()); }, OnFail,
                     [&] { LoadRewardedVideo(); });
}

void FBRewardADS::Show2(const Task& OnReward) {
    // HoldReward makes the new request the held one, so it too waits until an ad is really being
    // presented.
    adapters::showOr(kRewardedLines, ready(), [&] { present(owner_.TakeRewardedView(owner_.HoldReward(OnReward))); },
                     Task(), [&] { LoadRewardedVideo(); });
}

// ---- banner

FBBanerADS::FBBanerADS(fb::Host obj, bool status, ADSManager& owner)
    : PlainAdapter(owner, Saved::FbBannerID, kTestId, status), banerObj(std::move(obj)) {}

void FBBanerADS::LoadBanner() {
    adView.end();
    disposed_ = false;
    adView.hold(FbSdkOf(owner_.world()).CreateAdView(GetID(), 50));
    adView->Register(banerObj);
    adView->AdViewDidLoad = [this] {
        if (!owner_.TakeBannerSlot(this, ADSource::Fb)) return;
        Show();
        // The slot was just granted, so curentBannerADS is this adapter: the Hide disposes the new
        // view, and the next Show loads another.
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
    // Set only when a view exists: a Hide before the first load leaves the flag false, and a later
    // Show then does nothing but log.
    if (adView) disposed_ = true;
}

}  // namespace zavtik
