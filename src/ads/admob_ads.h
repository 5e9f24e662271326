#pragma once
// The AdMob adapters: plain objects owned by the mediator, each holding at most one ad object
// of the world's AdMob SDK (core/ad_sdk_admob.h) and creating a new one when it has none. They
// report back through the mediator's rewarded views (the rewarded adapter keeps the view a
// rewarded ad object shows for with that object) and curentBannerADS.
//
// Unit ids: ADUnitID is kept in the saved state (the key beside each class); a key never
// written reads as the production unit. With the mediator's test flag, every ad object is
// created with the adapter's test unit instead. The id is read at each creation.
//
// Threads: handlers run where the SDK raises them. The earned-reward and closed handlers only
// log and mark the view of their object's show (atomics); the others run on the main thread
// with the sandbox.
#include <memory>
#include <string>

#include "ads/adapter_support.h"
#include "core/ad_sdk_admob.h"
#include "core/tasks.h"
#include "core/types.h"

namespace zavtik {

// "AdMobInterstitialID"
class AdMobInterstitialADS : public adapters::PlainAdapter {
public:
    AdMobInterstitialADS(bool status, ADSManager& owner);

    static constexpr const char* kTestId = "/6499/zavtik-test/interstitial";

    void RequestInterstitial();
    void Show(const Task& OnFail);
    void Show2();

    // For tests and the mediator's diagnostics.
    bool HasAd() const { return static_cast<bool>(interstitial); }

private:
    bool ready() const { return interstitial && interstitial->IsLoaded(); }
    void HandleOnAdLoaded();
    void HandleOnAdFailedToLoad(const admob::AdError& error);
    void HandleOnAdOpened();
    void HandleOnAdClosed();

    adapters::HeldAd<admob::InterstitialAd, &admob::InterstitialAd::Destroy> interstitial;
};

// "AdmobRewardID"
class AdMobRewardADS : public adapters::PlainAdapter {
public:
    AdMobRewardADS(bool status, ADSManager& owner);

    static constexpr const char* kTestId = "ca-app-pub-3940256099942544/5224354917";

    void RequestRewardADS();
    void Show(const Task& OnFail);
    void Show2(const Task& getReward);

    bool HasAd() const { return static_cast<bool>(rewardedAd); }

private:
    // Loaded, and not being shown already.
    bool ready() const;
    // Shows the held object for `view` (null: for no request).
    void present(RewardedViewRef view);
    void HandleRewardedAdLoaded();
    void HandleRewardedAdOpening();
    void HandleRewardedAdClosed();
    void HandleUserEarnedReward(const admob::Reward& reward);
    void HandleRewardedAdFailedToLoad(const admob::AdError& error);
    void HandleRewardedAdFailedToShow(const admob::AdError& error);

    adapters::HeldAd<admob::RewardedAd, &admob::RewardedAd::Destroy> rewardedAd;
    std::shared_ptr<adapters::ShowingView> showing_ = std::make_shared<adapters::ShowingView>();  // rewardedAd's
};

// "AdmobBannerID"
class AdmobBannerADS : public adapters::PlainAdapter, public IStatus {
public:
    AdmobBannerADS(bool status, ADSManager& owner);

    static constexpr const char* kTestId = "/6499/zavtik-test/banner";

    void RequestBanner();
    void Show() override;
    void Hide() override;

private:
    void HandleOnAdLoaded();
    void HandleOnAdFailedToLoad(const admob::AdError& error);
    void HandleOnAdOpened();
    void HandleOnAdClosed();

    adapters::HeldAd<admob::BannerView, &admob::BannerView::Destroy> bannerView;
};

}  // namespace zavtik
