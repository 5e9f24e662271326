/*
 * Creates, shows and replaces the AdMob ad objects behind the three adapters. A request does
 * nothing while an object is held; otherwise it makes one, attaches the handlers and starts the
 * load. Shows of interstitial and rewarded ads go through showOr, so a miss runs the continuation
 * and then requests an ad. A failed load drops the object without a retry, while closing a
 * full-screen ad drops it and requests the next. Results reach the mediator in three ways: the
 * interstitial reports opening and closing, the rewarded ad marks its view, and the banner asks
 * for the one banner slot.
 */
#include "ads/admob_ads.h"


#include <cstdlib>
#include <memory>
#include <typeinfo>

#include "ads/ads_manager.h"
#include "engine/core/log.h"
#include "core/saved_keys.h"

namespace zavtik {

// ---- interstitial

AdMobInterstitialADS::AdMobInterstitialADS(bool status, ADSManager& owner)
    : PlainAdapter(owner, Saved::AdMobInterstitialID, kTestId, status) {
    engine::logInfo(std::string("GetID:") + (status ? "TestId" : "OriginalID"));
}

void AdMobInterstitialADS::RequestInterstitial() {
    engine::logInfo("IN_Request");
    // An object that is still loading counts as held too, so repeated requests never start a
    // second load beside it.
    if (interstitial) return;
    interstitial.hold(AdmobSdkOf(owner_.world()).CreateInterstitial(GetID()));
    // The handlers go on before LoadAd, so an event raised by the load finds them in place.
    interstitial->OnAdLoaded.add(this, [this] { HandleOnAdLoaded(); });
    interstitial->OnAdFailedToLoad.add(this, [this](const admob::AdError& e) { HandleOnAdFailedToLoad(e); });
    interstitial->OnAdOpening.add(this, [this] { HandleOnAdOpened(); });
    interstitial->OnAdClosed.add(this, [this] { HandleOnAdClosed(); });
    interstitial->LoadAd(admob::AdRequest{});
    engine::logInfo("RequestInterstitial:" + interstitial->ToString());
}

void AdMobInterstitialADS::Show(const Task& OnFail) {
    adapters::showOr({.start = "IN_Start", .notReady = "Admob->FB_show", .presenting = "IN_show iscalled"}, ready(),
                     [&] { interstitial->Show(); }, OnFail, [&] { RequestInterstitial(); });
}

void AdMobInterstitialADS::Show2() {
    // The empty continuation means that a miss here only starts a new request; the mediator is not
    // told.
    adapters::showOr({}, ready(), [&] { interstitial->Show(); }, Task(), [&] { RequestInterstitial(); });
}

void AdMobInterstitialADS::HandleOnAdLoaded() { engine::logInfo("IN_HandleAdLoaded event received"); }

void AdMobInterstitialADS::HandleOnAdFailedToLoad(const admob::AdError& error) {
    // Without this the failed object would stay held and RequestInterstitial would return early
    // from then on. The next request or missed show makes a new one.
    interstitial.reset();
    engine::logInfo("IN_HandleFailedToReceiveAd event received with message: " + error.message);
}

void AdMobInterstitialADS::HandleOnAdOpened() {
    engine::logInfo("IN_HandleAdOpened event received");
    owner_.FullScreenOpened();
}

void AdMobInterstitialADS::HandleOnAdClosed() {
    engine::logInfo("IN_HandleAdClosed event received");
    // The mediator hears of the close first. The object must then be dropped before the request,
    // which does nothing while one is held.
    owner_.FullScreenClosed();
    interstitial.reset();
    RequestInterstitial();
}

// ---- rewarded

AdMobRewardADS::AdMobRewardADS(bool status, ADSManager& owner)
    : PlainAdapter(owner, Saved::AdmobRewardID, kTestId, status) {
    // Which id the adapter asks with, as the interstitial says it (not the chooser's C++ type).
    engine::logInfo(std::string("GetID:") + (status ? "TestId" : "OriginalID"));
}

void AdMobRewardADS::RequestRewardADS() {
    engine::logInfo("Rw_Request");
    if (rewardedAd) return;
    rewardedAd.hold(AdmobSdkOf(owner_.world()).CreateRewarded(GetID()));
    // Every ad object gets a ShowingView of its own, captured by its handlers. A late event from
    // an earlier object therefore marks the view of its own show, even after showing_ has moved on
    // to the next object.
    auto showing = std::make_shared<adapters::ShowingView>();  // this object's shows, for its handlers
    showing_ = showing;
    rewardedAd->OnAdLoaded.add(this, [this] { HandleRewardedAdLoaded(); });
    rewardedAd->OnAdFailedToLoad.add(this, [this](const admob::AdError& e) { HandleRewardedAdFailedToLoad(e); });
    rewardedAd->OnAdOpening.add(this, [this] { HandleRewardedAdOpening(); });
    rewardedAd->OnAdFailedToShow.add(this, [this, showing](const admob::AdError& e) {
        // Closes and releases the view and clears the in-flight mark. The ad object stays held, so
        // ready() can accept it again if it still reports itself loaded.
        showing->failed();
        HandleRewardedAdFailedToShow(e);
    });
    rewardedAd->OnUserEarnedReward.add(this, [this, showing](const admob::Reward& r) {
        HandleUserEarnedReward(r);
        showing->earned();
    });
    rewardedAd->OnAdClosed.add(this, [this, showing] {
        // The view is closed before the handler drops the object and requests the next one, which
        // replaces showing_.
        showing->closed();
        HandleRewardedAdClosed();
    });
    rewardedAd->LoadAd(admob::AdRequest{});
    engine::logInfo("Rw_Rewarded:" + rewardedAd->ToString());
}

// showing_ is never null, as the header gives it a first value. While a show is in flight a second
// one takes the not-ready path, and its request does nothing because the object is still held.
bool AdMobRewardADS::ready() const { return rewardedAd && rewardedAd->IsLoaded() && !showing_->inFlight(); }

void AdMobRewardADS::present(RewardedViewRef view) {
    // The view is stored before Show, so that a reward or close event raised during the call
    // already finds it.
    showing_->start(std::move(view));
    rewardedAd->Show();
}

void AdMobRewardADS::Show(const Task& OnFail) {
    // The view is taken inside the present step, which runs only when an ad is ready. On a miss it
    // stays with the mediator, and the continuation can offer the same request to another network.
    adapters::showOr({.start = "Rw_show Funciton call"}, ready(), [&] { present(owner_.TakeRewardedView()); }, OnFail,
                     [&] { RequestRewardADS(); });
}

void AdMobRewardADS::Show2(const Task& getReward) {
    // Holds its own reward instead of taking the request being served, and does so only when an ad
    // is ready; on a miss getReward is not kept.
    adapters::showOr({.start = "Rw_show Funciton call"}, ready(),
                     [&] { present(owner_.TakeRewardedView(owner_.HoldReward(getReward))); }, Task(),
                     [&] { RequestRewardADS(); });
}

void AdMobRewardADS::HandleRewardedAdLoaded() { engine::logInfo("Rw_HandleRewardedAdLoaded event received"); }
void AdMobRewardADS::HandleRewardedAdOpening() { engine::logInfo("Rw_HandleRewardedAdOpening event received"); }

// May run on the SDK's thread: a log line; the object's handler then marks its view.
void AdMobRewardADS::HandleUserEarnedReward(const admob::Reward&) {
    engine::logInfo("Rw_HandleUserEarnedReward event received");
}

void AdMobRewardADS::HandleRewardedAdClosed() {
    engine::logInfo("Rw_HandleRewardedAdClosed event received");
    rewardedAd.reset();
    RequestRewardADS();
}

void AdMobRewardADS::HandleRewardedAdFailedToLoad(const admob::AdError& error) {
    rewardedAd.reset();
    engine::logInfo("Rw_HandleRewardedAdFailedToLoad event received with message: " + error.ToString());
}

void AdMobRewardADS::HandleRewardedAdFailedToShow(const admob::AdError& error) {
    engine::logInfo("Rw_HandleRewardedAdFailedToShow event received with message: " + error.message);
}

// ---- banner

AdmobBannerADS::AdmobBannerADS(bool status, ADSManager& owner)
    : PlainAdapter(owner, Saved::AdmobBannerID, kTestId, status) {}

void AdmobBannerADS::RequestBanner() {
    engine::logInfo("Am_B_RequestBanner is start");
    if (bannerView) return;
    auto& sdk = AdmobSdkOf(owner_.world());
    const admob::AdSize size = sdk.AnchoredAdaptiveBannerSize(admob::Orientation::Portrait, sdk.ScreenWidth());
    bannerView.hold(sdk.CreateBanner(GetID(), size, admob::AdPosition::Bottom));
    bannerView->OnAdLoaded.add(this, [this] { HandleOnAdLoaded(); });
    bannerView->OnAdFailedToLoad.add(this, [this](const admob::AdError& e) { HandleOnAdFailedToLoad(e); });
    bannerView->OnAdOpening.add(this, [this] { HandleOnAdOpened(); });
    bannerView->OnAdClosed.add(this, [this] { HandleOnAdClosed(); });
    engine::logInfo("Am_B_LoadAd is start");
    bannerView->LoadAd(admob::AdRequest{});
}

void AdmobBannerADS::Show() {
    engine::logInfo("Admob_B_show");
    // With no banner held this only logs; unlike a full-screen miss, it requests nothing.
    if (bannerView) bannerView->Show();
}

void AdmobBannerADS::Hide() {
    engine::logInfo("Admob_B_hide");
    if (bannerView) bannerView->Hide();
}

void AdmobBannerADS::HandleOnAdLoaded() {
    // False means another network is the chosen one and this banner has already been hidden. On
    // true, curentBannerADS is this adapter, so the Hide below acts on the banner that just
    // loaded.
    if (!owner_.TakeBannerSlot(this, ADSource::Admob)) return;
    if (adapters::moreGamePanelOpen(owner_.world())) owner_.curentBannerADS->Hide();
}

void AdmobBannerADS::HandleOnAdFailedToLoad(const admob::AdError& error) {
    engine::logInfo("Am_B_HandleFailedToReceiveAd event received with message: " + error.ToString());
    bannerView.reset();
    owner_.curentBannerADS = nullptr;
}

void AdmobBannerADS::HandleOnAdOpened() { engine::logInfo("Am_B_HandleAdOpened event received"); }

void AdmobBannerADS::HandleOnAdClosed() {
    // No new banner is requested here. The mediator's slot may still point to this adapter, which
    // is harmless since Show and Hide check for a held banner.
    bannerView.reset();
    engine::logInfo("Am_B_HandleAdClosed event received");
}

}  // namespace zavtik
