#pragma once
// The Ravlo adapter: a component on the mediator's own object, for all three ad kinds. It is
// the SDK's listener (core/ad_sdk_ravlo.h) for initialisation, loading and showing, and the
// banner behind IStatus. Placements are named by the game; the show continuations the
// mediator hands over are kept in slots shared by every RavloADS of the world (RavloADS::Slots,
// one of the world's services: they outlive the component's own steps, and two worlds share
// none), since outcomes come back later through the listener.
//
// Every presentation the mediator asks for, interstitial or rewarded, shows the rewarded
// placement. A show made for a rewarded request gets a listener of its own (ViewShow), which
// passes every callback on to the component and marks that request's view
// (ads/rewarded_views.h): a view that runs to its end earns it, a skipped or failed one closes
// it. A show for no request (an interstitial occasion) pays nothing.
//
// Threads: the show-complete callback may come from the SDK's own thread: it only logs and
// marks the show's view (atomics). The rest run on the main thread with the sandbox.
#include <atomic>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "ads/rewarded_views.h"
#include "core/ad_sdk_ravlo.h"
#include "core/tasks.h"
#include "core/types.h"
#include "engine/core/world.h"

namespace zavtik {

class ADSManager;

class RavloADS : public engine::Component,
                 public ravlo::IInitListener,
                 public ravlo::ILoadListener,
                 public ravlo::IShowListener,
                 public IStatus {
public:
    static constexpr const char* kInterstitialAdId = "Interstitial_Android";
    static constexpr const char* kRewardAdId = "Rewarded_Android";
    static constexpr const char* kBannerAdId = "Banner_Android";

    RavloADS();
    ~RavloADS() override;

    bool isTestAd = false;  // scene setting: asks the SDK for test ads

    void DisplayInterstitialAd(const Task& OnFail);
    void DisplayRewardedVideoAd(const Task& OnFail);
    void DisplayInterstitialAd();
    void DisplayRewardedVideoAd();
    void LoadBanner();
    void LoadAd(const std::string& adsId);
    void ShowAd(const std::string& adsId);
    void Show() override;
    void Hide() override;

    // Listener roles.
    void OnInitComplete() override {}
    void OnInitFailed(ravlo::InitError, const std::string&) override {}
    void OnLoaded(const std::string&) override {}
    void OnLoadFailed(const std::string&, ravlo::LoadError, const std::string&) override {}
    void OnShowFailure(const std::string& placementId, ravlo::ShowError error, const std::string& message) override;
    void OnShowStart(const std::string& placementId) override;
    void OnShowClick(const std::string&) override {}
    void OnShowComplete(const std::string& placementId, ravlo::CompletionState state) override;

    // The show continuations and their flags, one set per world (made idle on first use).
    struct Slots {
        Task OnInterstitialFail;
        bool isInterHaveTask = false;
        Task OnRewardedVideoFail;
        bool isRewardHaveTask = false;
    };
    // The world's continuation slots, read by tests.
    bool InterstitialSlotArmed() const { return slots().isInterHaveTask; }
    bool RewardedSlotArmed() const { return slots().isRewardHaveTask; }

protected:
    void onCreated() override;
    void onFirstFrame() override;
    void onDestroyed() override;

private:
    class ViewShow;
    // Shows the rewarded placement for the rewarded attempt running now, if any.
    void showRewardedPlacement();
    // Forgets the shows whose outcome is in, and the oldest of the others beyond `keep` (an
    // SDK that never answers; 0 when the component goes).
    void forgetShows(engine::World& world, std::size_t keep);
    static constexpr std::size_t kMaxWaitingShows = 16;
    void OnBannerLoaded();
    void OnBannerError(const std::string& message);
    ADSManager* mediator() const;
    Slots& slots() const;
    ravlo::IRavloSdk& sdk() const;

    std::string playStoreId = "5412087";
    static const std::string interstitialAdId;
    static const std::string rewardAdId;
    static const std::string bannerAdId;
    std::atomic<ADSManager*> mediator_{nullptr};  // the mediator on this object (set on the main thread)
    // The world whose SDK was given this component as a listener (main thread).
    mutable engine::World* sdkWorld_ = nullptr;
    // The listeners of the shows made for rewarded requests (main thread); each is forgotten
    // by the SDK and freed once its outcome has come.
    std::vector<std::unique_ptr<ViewShow>> viewShows_;
};

}  // namespace zavtik
