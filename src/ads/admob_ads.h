#pragma once
// The AdMob adapters: plain objects owned by the mediator, each holding at most one ad object
// of the SDK (core/ad_sdk_admob.h) and creating a new one when it has none. They report back
// only through the mediator's isRewarded, OnGetReward and curentBannerADS.
//
// Unit ids: ADUnitID is kept in the saved state (the key beside each class); a key never
// written reads as the production unit. With the mediator's test flag, every ad object is
// created with the adapter's test unit instead. The id is read at each creation.
//
// Threads: handlers run where the SDK raises them. The earned-reward handler only logs and
// raises the mediator's atomic flag; the others run on the main thread with the sandbox.
#include <string>
#include <string_view>

#include "ads/adapter_support.h"
#include "core/ad_sdk_admob.h"
#include "core/tasks.h"
#include "core/types.h"

namespace zavtik {

class ADSManager;

// "AdMobInterstitialID"
class AdMobInterstitialADS {
public:
    AdMobInterstitialADS(bool status, ADSManager& owner);
    AdMobInterstitialADS(const AdMobInterstitialADS&) = delete;
    AdMobInterstitialADS& operator=(const AdMobInterstitialADS&) = delete;

    static constexpr const char* kTestId = "/6499/zavtik-test/interstitial";

    std::string ADUnitID() const;
    void ADUnitID(std::string_view value);

    void RequestInterstitial();
    void Show(const Task& OnFail);
    void Show2();

    // For tests and the mediator's diagnostics.
    bool HasAd() const { return static_cast<bool>(interstitial); }
    std::string CurrentUnitId() const { return GetID(); }

private:
    std::string TestId() const { return unit_.TestId(); }
    std::string OriginalID() const { return unit_.OriginalID(); }
    void HandleOnAdLoaded();
    void HandleOnAdFailedToLoad(const admob::AdError& error);
    void HandleOnAdOpened();
    void HandleOnAdClosed();

    ADSManager& owner_;
    adapters::UnitId unit_;
    ReturnTask<std::string> GetID;
    adapters::HeldAd<admob::InterstitialAd, &admob::InterstitialAd::Destroy> interstitial;
};

// "AdmobRewardID"
class AdMobRewardADS {
public:
    AdMobRewardADS(bool status, ADSManager& owner);
    AdMobRewardADS(const AdMobRewardADS&) = delete;
    AdMobRewardADS& operator=(const AdMobRewardADS&) = delete;

    static constexpr const char* kTestId = "ca-app-pub-3940256099942544/5224354917";

    std::string ADUnitID() const;
    void ADUnitID(std::string_view value);

    void RequestRewardADS();
    void Show(const Task& OnFail);
    void Show2(const Task& getReward);

    bool HasAd() const { return static_cast<bool>(rewardedAd); }
    std::string CurrentUnitId() const { return GetID(); }

private:
    std::string TestId() const { return unit_.TestId(); }
    std::string OriginalID() const { return unit_.OriginalID(); }
    void HandleRewardedAdLoaded();
    void HandleRewardedAdOpening();
    void HandleRewardedAdClosed();
    void HandleUserEarnedReward(const admob::Reward& reward);
    void HandleRewardedAdFailedToLoad(const admob::AdError& error);
    void HandleRewardedAdFailedToShow(const admob::AdError& error);

    ADSManager& owner_;
    adapters::UnitId unit_;
    ReturnTask<std::string> GetID;
    adapters::HeldAd<admob::RewardedAd, &admob::RewardedAd::Destroy> rewardedAd;
};

// "AdmobBannerID"
class AdmobBannerADS : public IStatus {
public:
    AdmobBannerADS(bool status, ADSManager& owner);
    AdmobBannerADS(const AdmobBannerADS&) = delete;
    AdmobBannerADS& operator=(const AdmobBannerADS&) = delete;

    static constexpr const char* kTestId = "/6499/zavtik-test/banner";

    std::string ADUnitID() const;
    void ADUnitID(std::string_view value);

    void RequestBanner();
    void Show() override;
    void Hide() override;

    bool HasView() const { return static_cast<bool>(bannerView); }
    std::string CurrentUnitId() const { return GetID(); }

private:
    std::string TestId() const { return unit_.TestId(); }
    std::string OriginalID() const { return unit_.OriginalID(); }
    void HandleOnAdLoaded();
    void HandleOnAdFailedToLoad(const admob::AdError& error);
    void HandleOnAdOpened();
    void HandleOnAdClosed();

    ADSManager& owner_;
    adapters::UnitId unit_;
    ReturnTask<std::string> GetID;
    adapters::HeldAd<admob::BannerView, &admob::BannerView::Destroy> bannerView;
};

}  // namespace zavtik
