#pragma once
// What the AdMob adapters call: the network's SDK as the game sees it, one per world. The app
// provides an implementation in the world's service table; with none, a stand-in loads nothing
// and raises nothing.
//
// Threads: operations are called on the main thread. Events may be raised on any thread: an
// implementation may raise them from its own worker, so handlers must only set fields that are
// safe to set from there (the reward flag), or the implementation hands them to the main thread
// through DispatchEvents(), which the game calls once per frame. The sandbox raises the reward
// events (OnUserEarnedReward) on its worker and every other event from DispatchEvents().
//
// Destroy(): after it returns no event of that ad object is raised any more, on any thread.
#include <functional>
#include <memory>
#include <string>

#include "engine/core/delegate.h"
#include "engine/core/world.h"

namespace zavtik::admob {

struct AdRequest {};  // an empty request: no targeting, no extras

struct AdError {
    std::string message;
    std::string ToString() const { return "AdError: " + message; }
};

struct Reward {
    std::string type;
    double amount = 0;
};

enum class AdPosition { Top, Bottom };
enum class Orientation { Portrait, Landscape };

struct AdSize {
    int width = 320;
    int height = 50;
};

class InterstitialAd {
public:
    virtual ~InterstitialAd() = default;
    engine::Delegate<> OnAdLoaded;
    engine::Delegate<const AdError&> OnAdFailedToLoad;
    engine::Delegate<> OnAdOpening;
    engine::Delegate<> OnAdClosed;

    virtual void LoadAd(const AdRequest& request) = 0;
    virtual bool IsLoaded() const = 0;
    virtual void Show() = 0;
    virtual void Destroy() = 0;
    virtual std::string ToString() const = 0;
};

class RewardedAd {
public:
    virtual ~RewardedAd() = default;
    engine::Delegate<> OnAdLoaded;
    engine::Delegate<const AdError&> OnAdFailedToLoad;
    engine::Delegate<> OnAdOpening;
    engine::Delegate<const AdError&> OnAdFailedToShow;
    engine::Delegate<const Reward&> OnUserEarnedReward;  // may come from the SDK's own thread
    engine::Delegate<> OnAdClosed;

    virtual void LoadAd(const AdRequest& request) = 0;
    virtual bool IsLoaded() const = 0;
    virtual void Show() = 0;
    virtual void Destroy() = 0;
    virtual std::string ToString() const = 0;
};

// A banner view is on screen as soon as it has loaded; Hide/Show toggle it.
class BannerView {
public:
    virtual ~BannerView() = default;
    engine::Delegate<> OnAdLoaded;
    engine::Delegate<const AdError&> OnAdFailedToLoad;
    engine::Delegate<> OnAdOpening;
    engine::Delegate<> OnAdClosed;

    virtual void LoadAd(const AdRequest& request) = 0;
    virtual void Show() = 0;
    virtual void Hide() = 0;
    virtual void Destroy() = 0;
    virtual std::string ToString() const = 0;
};

class IMobileAds {
public:
    virtual ~IMobileAds() = default;
    // onComplete runs once the SDK is ready (on the main thread, from DispatchEvents).
    virtual void Initialize(std::function<void()> onComplete) = 0;
    virtual std::shared_ptr<InterstitialAd> CreateInterstitial(const std::string& unitId) = 0;
    virtual std::shared_ptr<RewardedAd> CreateRewarded(const std::string& unitId) = 0;
    virtual AdSize AnchoredAdaptiveBannerSize(Orientation orientation, int width) = 0;
    virtual std::shared_ptr<BannerView> CreateBanner(const std::string& unitId, AdSize size,
                                                     AdPosition position) = 0;
    // Raises the events waiting for the main thread. Main thread only.
    virtual void DispatchEvents() {}
    // The full screen width in the SDK's units.
    virtual int ScreenWidth() const { return 360; }
};

namespace detail {
class NoInterstitial final : public InterstitialAd {
public:
    void LoadAd(const AdRequest&) override {}
    bool IsLoaded() const override { return false; }
    void Show() override {}
    void Destroy() override {}
    std::string ToString() const override { return "InterstitialAd(none)"; }
};
class NoRewarded final : public RewardedAd {
public:
    void LoadAd(const AdRequest&) override {}
    bool IsLoaded() const override { return false; }
    void Show() override {}
    void Destroy() override {}
    std::string ToString() const override { return "RewardedAd(none)"; }
};
class NoBanner final : public BannerView {
public:
    void LoadAd(const AdRequest&) override {}
    void Show() override {}
    void Hide() override {}
    void Destroy() override {}
    std::string ToString() const override { return "BannerView(none)"; }
};
class NoMobileAds final : public IMobileAds {
public:
    void Initialize(std::function<void()>) override {}
    std::shared_ptr<InterstitialAd> CreateInterstitial(const std::string&) override {
        return std::make_shared<NoInterstitial>();
    }
    std::shared_ptr<RewardedAd> CreateRewarded(const std::string&) override { return std::make_shared<NoRewarded>(); }
    AdSize AnchoredAdaptiveBannerSize(Orientation, int width) override { return {width, 50}; }
    std::shared_ptr<BannerView> CreateBanner(const std::string&, AdSize, AdPosition) override {
        return std::make_shared<NoBanner>();
    }
};
}  // namespace detail

}  // namespace zavtik::admob

namespace zavtik {
// The world's AdMob SDK; a stand-in that never fills when the world was given none.
inline admob::IMobileAds& AdmobSdkOf(engine::World& world) {
    return world.serviceOr<admob::IMobileAds, admob::detail::NoMobileAds>();
}
}  // namespace zavtik
