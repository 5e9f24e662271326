#pragma once
// The second network's adapters: plain objects owned by the mediator. Each ad object is
// registered with the host scene object (the mediator's), its handlers are set as single
// callbacks, and the adapter keeps its own loaded flag.
//
// Placement ids: ADUnitID is kept in the saved state (the key beside each class); a key never
// written reads as the production placement. With the mediator's test flag every ad object
// is created with the adapter's test placement instead. The id is read at each creation.
//
// Threads: the rewarded-video completion may come from the SDK's own thread and only logs and
// raises the mediator's atomic flag; the other handlers run on the main thread with the sandbox.
#include <string>
#include <string_view>

#include "ads/adapter_support.h"
#include "core/ad_sdk_fb.h"
#include "core/tasks.h"
#include "core/types.h"

namespace zavtik {

class ADSManager;

// "FbInterstitialID"
class FBInterstitiialADS {
public:
    FBInterstitiialADS(fb::Host obj, bool status, ADSManager& owner);
    FBInterstitiialADS(const FBInterstitiialADS&) = delete;
    FBInterstitiialADS& operator=(const FBInterstitiialADS&) = delete;

    static constexpr const char* kTestId = "CAROUSEL_IMG_SQUARE_APP_INSTALL#YOUR_PLACEMENT_ID";

    std::string ADUnitID() const;
    void ADUnitID(std::string_view value);

    void LoadInterstitial();
    void Show(const Task& OnFail);
    void Show2();

    bool HasAd() const { return static_cast<bool>(interstitialAd); }
    bool IsLoaded() const { return isLoaded; }
    std::string CurrentUnitId() const { return GetID(); }

private:
    std::string TestId() const { return unit_.TestId(); }
    std::string OriginalID() const { return unit_.OriginalID(); }

    ADSManager& owner_;
    adapters::UnitId unit_;
    adapters::HeldAd<fb::InterstitialAd, &fb::InterstitialAd::Dispose> interstitialAd;
    bool isLoaded = false;
    fb::Host interObj;
    ReturnTask<std::string> GetID;
};

// "FbRewardID"
class FBRewardADS {
public:
    FBRewardADS(fb::Host obj, bool status, ADSManager& owner);
    FBRewardADS(const FBRewardADS&) = delete;
    FBRewardADS& operator=(const FBRewardADS&) = delete;

    static constexpr const char* kTestId = "VID_HD_9_16_39S_APP_INSTALL#YOUR_PLACEMENT_ID";

    std::string ADUnitID() const;
    void ADUnitID(std::string_view value);

    void LoadRewardedVideo();
    void Show(const Task& OnFail);
    void Show2(const Task& OnReward);

    bool HasAd() const { return static_cast<bool>(rewardedVideoAd); }
    bool IsLoaded() const { return isLoaded; }
    std::string CurrentUnitId() const { return GetID(); }

private:
    std::string TestId() const { return unit_.TestId(); }
    std::string OriginalID() const { return unit_.OriginalID(); }

    ADSManager& owner_;
    adapters::UnitId unit_;
    adapters::HeldAd<fb::RewardedVideoAd, &fb::RewardedVideoAd::Dispose> rewardedVideoAd;
    bool isLoaded = false;
    fb::Host interObj;
    ReturnTask<std::string> GetID;
};

// "FbBannerID"
class FBBanerADS : public IStatus {
public:
    FBBanerADS(fb::Host obj, bool status, ADSManager& owner);
    FBBanerADS(const FBBanerADS&) = delete;
    FBBanerADS& operator=(const FBBanerADS&) = delete;

    static constexpr const char* kTestId = "IMG_16_9_APP_INSTALL#YOUR_PLACEMENT_ID";

    std::string ADUnitID() const;
    void ADUnitID(std::string_view value);

    void LoadBanner();
    void Show() override;
    void Hide() override;

    bool HasView() const { return static_cast<bool>(adView); }
    std::string CurrentUnitId() const { return GetID(); }

private:
    std::string TestId() const { return unit_.TestId(); }
    std::string OriginalID() const { return unit_.OriginalID(); }

    ADSManager& owner_;
    adapters::UnitId unit_;
    adapters::HeldAd<fb::AdView, &fb::AdView::Dispose> adView;
    bool disposed_ = false;  // adView was disposed by Hide
    fb::Host banerObj;
    ReturnTask<std::string> GetID;
};

}  // namespace zavtik
