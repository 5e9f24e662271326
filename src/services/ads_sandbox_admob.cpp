/*
 * Builds interstitial, rewarded and banner ads by pairing an AdMob interface with the shared
 * test-ad base, whose hooks (didLoad, didFail, earned) are turned into that interface's events.
 * LoadAd checks the form of the unit id, and Show needs a finished load. The network object makes
 * the ads and sends the Initialize callback through the worker to the main thread.
 */
#include "services/ads_sandbox_admob.h"

#include <algorithm>

#include "engine/core/log.h"
#include "services/ads_sandbox_test_ad.h"

namespace zavtik::sandbox {

namespace {

// Accepts a "ca-app-pub-" prefix or a leading slash, so "/123/x" passes and "abc" fails. The
// emptiness test must come first, since front() on an empty string is undefined.
bool validUnit(const std::string& unit) {
    return !unit.empty() && (unit.rfind("ca-app-pub-", 0) == 0 || unit.front() == '/');
}

// An AdMob ad object: its events are multicast and raised while it lives.
template <class Self>
struct AdmobAd : TestAd<Self> {
    using TestAd<Self>::TestAd;
    bool reachable() const { return true; }
    // The cast is needed because the event members come from the AdMob interface, which the final
    // class inherits beside this template.
    void didFail(const std::string& message) { static_cast<Self&>(*this).OnAdFailedToLoad.raise(admob::AdError{message}); }
    void opened() { static_cast<Self&>(*this).OnAdOpening.raise(); }
    void didClose() { static_cast<Self&>(*this).OnAdClosed.raise(); }
    void loadOnce() { this->load(validUnit(this->unit_), "Invalid ad unit id"); }
};

class Interstitial final : public admob::InterstitialAd, public AdmobAd<Interstitial> {
public:
    using AdmobAd::AdmobAd;
    void LoadAd(const admob::AdRequest&) override { loadOnce(); }
    bool IsLoaded() const override { return loaded_ && life_->alive; }
    void Show() override {
        if (!IsLoaded() || showing_) return;
        switch (present("AdMob", "Interstitial", server_.config().interstitialSeconds, false, false)) {
            case ShowResult::Shown: return;
            case ShowResult::ShowFailure:
                engine::logInfo("Ad sandbox AdMob: interstitial failed to show");
                return;  // stays loaded: a later show may work
            // NoScreen and ScreenBusy both end here. The interstitial raises no event when a show
            // fails; the log line is the only trace.
            default: engine::logInfo("Ad sandbox AdMob: no screen to show the interstitial on");
        }
    }
    void Destroy() override { end(); }
    std::string ToString() const override { return "InterstitialAd#" + std::to_string(id_) + "(" + unit_ + ")"; }

    void didLoad() { OnAdLoaded.raise(); }
    void earned() {}
};

class Rewarded final : public admob::RewardedAd, public AdmobAd<Rewarded> {
public:
    using AdmobAd::AdmobAd;
    void LoadAd(const admob::AdRequest&) override { loadOnce(); }
    bool IsLoaded() const override { return loaded_ && life_->alive; }
    void Show() override {
        // A destroyed ad, or one already showing, ignores the call. One that is not loaded answers
        // with OnAdFailedToShow, where the interstitial stays silent.
        if (!life_->alive || showing_) return;
        if (!loaded_) return failToShow("Ad not ready");
        // The close comes behind the reward on the network's thread, so the reward always comes first.
        const ShowResult shown = present("AdMob", "Rewarded", server_.config().rewardedSeconds, true, true);
        if (shown == ShowResult::ShowFailure) return failToShow("Show failure");
        if (shown != ShowResult::Shown) return failToShow("No screen to show on");
    }
    void Destroy() override { end(); }
    std::string ToString() const override { return "RewardedAd#" + std::to_string(id_) + "(" + unit_ + ")"; }

    void didLoad() { OnAdLoaded.raise(); }
    void earned() { OnUserEarnedReward.raise(admob::Reward{"coins", 1}); }

private:
    void failToShow(std::string message) {
        later([message](Rewarded& me) { me.OnAdFailedToShow.raise(admob::AdError{message}); });
    }
};

class Banner final : public admob::BannerView, public AdmobAd<Banner> {
public:
    using AdmobAd::AdmobAd;
    // A banner dropped without Destroy() still goes through bannerOff().
    ~Banner() override { bannerOff(); }
    void LoadAd(const admob::AdRequest&) override { loadOnce(); }
    void Show() override {
        if (!loaded_ || !life_->alive) return;
        bannerOn("AdMob");
        onScreen_ = true;
    }
    void Hide() override { bannerOff(); }
    void Destroy() override {
        bannerOff();
        end();
    }
    std::string ToString() const override { return "BannerView#" + std::to_string(id_) + "(" + unit_ + ")"; }

    void didLoad() {
        Show();  // a loaded banner is on screen without a further call
        // Raised after Show(), so a handler that calls Hide() has the last word.
        OnAdLoaded.raise();
    }
};

}  // namespace

AdmobSandbox::AdmobSandbox(engine::World& world, NetworkConfig config) : SandboxNetwork(world, "AdMob", config) {}
AdmobSandbox::~AdmobSandbox() = default;

void AdmobSandbox::Initialize(std::function<void()> onComplete) {
    // A plain pointer is enough: the job is held and run by this same server, so it cannot outlive
    // it.
    Server* s = &server();
    s->afterLatency([s, onComplete = std::move(onComplete)] {
        // The null life ties the callback to no ad object, so it runs at the next DispatchEvents()
        // whatever ads have been destroyed.
        s->toMain(nullptr, [onComplete] {
            if (onComplete) onComplete();
        });
    });
}

std::shared_ptr<admob::InterstitialAd> AdmobSandbox::CreateInterstitial(const std::string& unitId) {
    return make<Interstitial>(unitId);
}

std::shared_ptr<admob::RewardedAd> AdmobSandbox::CreateRewarded(const std::string& unitId) {
    return make<Rewarded>(unitId);
}

// Divisions are whole-number: in portrait a width of 360 gives 51, while 320 gives 45 and is
// raised to 50. Other orientations take a twelfth, so 640 gives 53, with 32 as the floor.
admob::AdSize AdmobSandbox::AnchoredAdaptiveBannerSize(admob::Orientation orientation, int width) {
    // Portrait phones get a band about a seventh of the width high, at least 50.
    const int h = orientation == admob::Orientation::Portrait ? std::max(50, width / 7) : std::max(32, width / 12);
    return {width, h};
}

std::shared_ptr<admob::BannerView> AdmobSandbox::CreateBanner(const std::string& unitId, admob::AdSize,
                                                              admob::AdPosition) {
    // The requested size and position are not used; the banner knows its unit id alone.
    return make<Banner>(unitId);
}

}  // namespace zavtik::sandbox
