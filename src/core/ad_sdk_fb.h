#pragma once
// What the second network's adapters call: its SDK as the game sees it. Ad objects are
// registered with a host scene object, and their handlers are single callbacks set on the
// object (not subscribed). One per world: the app provides an implementation in the world's
// service table; with none, a stand-in loads nothing and calls nothing.
//
// Threads: operations are called on the main thread. Handlers may be called on any thread:
// the sandbox calls the rewarded-video completion from its worker and every other handler
// from DispatchEvents(), which the game calls once per frame on the main thread.
// Dispose(): after it returns no handler of that object is called any more, on any thread.
#include <functional>
#include <memory>
#include <string>

#include "engine/core/handle.h"
#include "engine/core/object.h"
#include "engine/core/world.h"

namespace zavtik::fb {

using Host = engine::Handle<engine::SceneObject>;

class InterstitialAd {
public:
    virtual ~InterstitialAd() = default;
    std::function<void()> InterstitialAdDidLoad;
    std::function<void(const std::string& error)> InterstitialAdDidFailWithError;
    std::function<void()> InterstitialAdWillLogImpression;
    std::function<void()> InterstitialAdDidClick;
    std::function<void()> InterstitialAdDidClose;

    virtual void Register(const Host& host) = 0;
    virtual void LoadAd() = 0;
    virtual bool Show() = 0;
    virtual void Dispose() = 0;
};

class RewardedVideoAd {
public:
    virtual ~RewardedVideoAd() = default;
    std::function<void()> RewardedVideoAdDidLoad;
    std::function<void(const std::string& error)> RewardedVideoAdDidFailWithError;
    std::function<void()> RewardedVideoAdWillLogImpression;
    std::function<void()> RewardedVideoAdDidClick;
    std::function<void()> RewardedVideoAdDidClose;
    std::function<void()> RewardedVideoAdComplete;  // may come from the SDK's own thread

    virtual void Register(const Host& host) = 0;
    virtual void LoadAd() = 0;
    virtual bool Show() = 0;
    virtual void Dispose() = 0;
};

enum class AdPosition { Top, Bottom };

class AdView {
public:
    virtual ~AdView() = default;
    std::function<void()> AdViewDidLoad;
    std::function<void(const std::string& error)> AdViewDidFailWithError;
    std::function<void()> AdViewWillLogImpression;
    std::function<void()> AdViewDidClick;

    virtual void Register(const Host& host) = 0;
    virtual void LoadAd() = 0;
    // Puts the view on screen at the edge; false when nothing was shown (e.g. disposed).
    virtual bool Show(AdPosition position) = 0;
    virtual void Dispose() = 0;
};

class IAudienceNetwork {
public:
    virtual ~IAudienceNetwork() = default;
    virtual void Initialize() = 0;
    virtual std::shared_ptr<InterstitialAd> CreateInterstitial(const std::string& placementId) = 0;
    virtual std::shared_ptr<RewardedVideoAd> CreateRewardedVideo(const std::string& placementId) = 0;
    virtual std::shared_ptr<AdView> CreateAdView(const std::string& placementId, int height) = 0;
    // Calls the handlers waiting for the main thread. Main thread only.
    virtual void DispatchEvents() {}
};

namespace detail {
class NoInterstitial final : public InterstitialAd {
public:
    void Register(const Host&) override {}
    void LoadAd() override {}
    bool Show() override { return false; }
    void Dispose() override {}
};
class NoRewardedVideo final : public RewardedVideoAd {
public:
    void Register(const Host&) override {}
    void LoadAd() override {}
    bool Show() override { return false; }
    void Dispose() override {}
};
class NoAdView final : public AdView {
public:
    void Register(const Host&) override {}
    void LoadAd() override {}
    bool Show(AdPosition) override { return false; }
    void Dispose() override {}
};
class NoAudienceNetwork final : public IAudienceNetwork {
public:
    void Initialize() override {}
    std::shared_ptr<InterstitialAd> CreateInterstitial(const std::string&) override {
        return std::make_shared<NoInterstitial>();
    }
    std::shared_ptr<RewardedVideoAd> CreateRewardedVideo(const std::string&) override {
        return std::make_shared<NoRewardedVideo>();
    }
    std::shared_ptr<AdView> CreateAdView(const std::string&, int) override { return std::make_shared<NoAdView>(); }
};
}  // namespace detail

}  // namespace zavtik::fb

namespace zavtik {
// The world's second-network SDK; a stand-in that never fills when the world was given none.
inline fb::IAudienceNetwork& FbSdkOf(engine::World& world) {
    return world.serviceOr<fb::IAudienceNetwork, fb::detail::NoAudienceNetwork>();
}
}  // namespace zavtik
