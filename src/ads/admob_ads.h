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
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/ad_sdk_admob.h"
#include "core/tasks.h"
#include "core/types.h"

namespace zavtik {

class ADSManager;

// "AdMobInterstitialID"
class AdMobInterstitialADS {
public:
    AdMobInterstitialADS(bool status, ADSManager& owner);
    ~AdMobInterstitialADS();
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
    std::string TestId() const { return kTestId; }
    std::string OriginalID() const { return ADUnitID(); }
    void HandleOnAdLoaded();
    void HandleOnAdFailedToLoad(const admob::AdError& error);
    void HandleOnAdOpened();
    void HandleOnAdClosed();

    ADSManager& owner_;
    ReturnTask<std::string> GetID;
    std::shared_ptr<admob::InterstitialAd> interstitial;
    std::vector<std::weak_ptr<admob::InterstitialAd>> created_;  // still alive: destroyed with the adapter
};

// "AdmobRewardID"
class AdMobRewardADS {
public:
    AdMobRewardADS(bool status, ADSManager& owner);
    ~AdMobRewardADS();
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
    std::string TestId() const { return kTestId; }
    std::string OriginalID() const { return ADUnitID(); }
    void HandleRewardedAdLoaded();
    void HandleRewardedAdOpening();
    void HandleRewardedAdClosed();
    void HandleUserEarnedReward(const admob::Reward& reward);
    void HandleRewardedAdFailedToLoad(const admob::AdError& error);
    void HandleRewardedAdFailedToShow(const admob::AdError& error);

    ADSManager& owner_;
    ReturnTask<std::string> GetID;
    std::shared_ptr<admob::RewardedAd> rewardedAd;
    std::vector<std::weak_ptr<admob::RewardedAd>> created_;  // still alive: destroyed with the adapter
};

// "AdmobBannerID"
class AdmobBannerADS : public IStatus {
public:
    AdmobBannerADS(bool status, ADSManager& owner);
    ~AdmobBannerADS() override;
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
    std::string TestId() const { return kTestId; }
    std::string OriginalID() const { return ADUnitID(); }
    void HandleOnAdLoaded();
    void HandleOnAdFailedToLoad(const admob::AdError& error);
    void HandleOnAdOpened();
    void HandleOnAdClosed();

    ADSManager& owner_;
    ReturnTask<std::string> GetID;
    std::shared_ptr<admob::BannerView> bannerView;
    std::vector<std::weak_ptr<admob::BannerView>> created_;  // still alive: destroyed with the adapter
};

}  // namespace zavtik
