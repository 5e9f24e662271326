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
// marks the view its object shows for (ads/rewarded_views.h); the other handlers run on the
// main thread with the sandbox.
#include <memory>
#include <string>

#include "ads/adapter_support.h"
#include "core/ad_sdk_fb.h"
#include "core/tasks.h"
#include "core/types.h"

namespace zavtik {

// "FbInterstitialID"
class FBInterstitiialADS : public adapters::PlainAdapter {
public:
    FBInterstitiialADS(fb::Host obj, bool status, ADSManager& owner);

    static constexpr const char* kTestId = "CAROUSEL_IMG_SQUARE_APP_INSTALL#YOUR_PLACEMENT_ID";

    void LoadInterstitial();
    void Show(const Task& OnFail);
    void Show2();

    bool HasAd() const { return static_cast<bool>(interstitialAd); }

private:
    bool ready() const { return interstitialAd && isLoaded; }

    adapters::HeldAd<fb::InterstitialAd, &fb::InterstitialAd::Dispose> interstitialAd;
    bool isLoaded = false;
    fb::Host interObj;
};

// "FbRewardID"
class FBRewardADS : public adapters::PlainAdapter {
public:
    FBRewardADS(fb::Host obj, bool status, ADSManager& owner);

    static constexpr const char* kTestId = "VID_HD_9_16_39S_APP_INSTALL#YOUR_PLACEMENT_ID";

    void LoadRewardedVideo();
    void Show(const Task& OnFail);
    void Show2(const Task& OnReward);

    bool HasAd() const { return static_cast<bool>(rewardedVideoAd); }
    bool IsLoaded() const { return isLoaded; }

private:
    // Loaded, and not being shown already.
    bool ready() const;
    // Shows the held object for `view` (null: for no request).
    void present(RewardedViewRef view);

    adapters::HeldAd<fb::RewardedVideoAd, &fb::RewardedVideoAd::Dispose> rewardedVideoAd;
    std::shared_ptr<adapters::ShowingView> showing_ = std::make_shared<adapters::ShowingView>();  // rewardedVideoAd's
    bool isLoaded = false;
    fb::Host interObj;
};

// "FbBannerID"
class FBBanerADS : public adapters::PlainAdapter, public IStatus {
public:
    FBBanerADS(fb::Host obj, bool status, ADSManager& owner);

    static constexpr const char* kTestId = "IMG_16_9_APP_INSTALL#YOUR_PLACEMENT_ID";

    void LoadBanner();
    void Show() override;
    void Hide() override;

private:
    adapters::HeldAd<fb::AdView, &fb::AdView::Dispose> adView;
    bool disposed_ = false;  // adView was disposed by Hide
    fb::Host banerObj;
};

}  // namespace zavtik
