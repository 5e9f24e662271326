#pragma once
// The Ravlo adapter: a component on the mediator's own object, for all three ad kinds. It is
// the SDK's listener (core/ad_sdk_ravlo.h) for initialisation, loading and showing, and the
// banner behind IStatus. Placements are named by the game; the show continuations the
// mediator hands over are kept in class-wide slots, since outcomes come back later through
// the listener.
//
// Every presentation the mediator asks for, interstitial or rewarded, shows the rewarded
// placement; a view of that placement that runs to its end pays the reward (a skipped one does not).
//
// Threads: the show-complete callback may come from the SDK's own thread: it only logs and
// raises the mediator's atomic flag. The rest run on the main thread with the sandbox.
#include <atomic>
#include <string>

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
    void OnShowStart(const std::string&) override {}
    void OnShowClick(const std::string&) override {}
    void OnShowComplete(const std::string& placementId, ravlo::CompletionState state) override;

    // The class-wide continuation slots, read by tests.
    static bool InterstitialSlotArmed() { return isInterHaveTask; }
    static bool RewardedSlotArmed() { return isRewardHaveTask; }
    // Back to idle with no continuations (a fresh process).
    static void ResetSlots();

protected:
    void onCreated() override;
    void onFirstFrame() override;
    void onDestroyed() override;

private:
    void OnBannerLoaded();
    void OnBannerError(const std::string& message);
    ADSManager* mediator() const;

    std::string playStoreId = "5412087";
    static const std::string interstitialAdId;
    static const std::string rewardAdId;
    static const std::string bannerAdId;
    static Task OnInterstitialFail;
    static bool isInterHaveTask;
    static Task OnRewardedVideoFail;
    static bool isRewardHaveTask;
    // The mediator on this object, taken on the main thread so the SDK's thread never looks it up.
    std::atomic<ADSManager*> mediator_{nullptr};
};

}  // namespace zavtik
