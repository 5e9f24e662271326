#pragma once
// A working Ravlo stand-in. Placements are named by the game. Show() of a placement that was
// not loaded asks the network first (latency, fill, network error) and then presents it as a
// full-screen test ad; a failure comes back as OnShowFailure. The completion (completed when
// the countdown ran out, skipped when closed early) is called on the network's own thread;
// every other callback from DispatchEvents(). The banner placement loads, then shows at the
// bottom on ShowBanner.
#include <map>
#include <memory>
#include <set>
#include <string>

#include "core/ad_sdk_ravlo.h"
#include "services/ads_sandbox_common.h"

namespace zavtik::sandbox {

class RavloSandbox final : public ravlo::IRavloSdk {
public:
    explicit RavloSandbox(NetworkConfig config = {});
    ~RavloSandbox() override;

    void Initialize(const std::string& gameId, bool testMode, ravlo::IInitListener* listener) override;
    void Load(const std::string& placementId, ravlo::ILoadListener* listener) override;
    void Show(const std::string& placementId, ravlo::IShowListener* listener) override;
    void SetBannerPosition(ravlo::BannerPosition position) override { bannerPosition_ = position; }
    void LoadBanner(const std::string& placementId, ravlo::BannerLoadOptions options) override;
    void ShowBanner(const std::string& placementId) override;
    void HideBanner(bool destroy) override;
    void Forget(const void* listener) override;
    void DispatchEvents() override { server_.dispatch(); }

    Server& server() { return server_; }
    // Waits for the network's thread, then raises what it queued; the count raised (tests).
    std::size_t settle() {
        server_.waitIdle();
        return server_.dispatch();
    }
    bool initialized() const { return initialized_; }
    bool testMode() const { return testMode_; }
    std::string lastShown() const { return lastShown_; }
    int showsAsked() const { return shows_; }
    bool bannerOnScreen() const { return bannerOnScreen_; }
    int bannerLoads() const { return bannerLoads_; }

private:
    LifeRef lifeOf(const void* listener);
    void present(const std::string& placementId, ravlo::IShowListener* listener, const LifeRef& life);

    Server server_;
    std::map<const void*, LifeRef> listeners_;
    std::set<std::string> loaded_;
    bool initialized_ = false, testMode_ = false, showing_ = false;
    std::string lastShown_;
    int shows_ = 0;
    ravlo::BannerPosition bannerPosition_ = ravlo::BannerPosition::BottomCenter;
    std::string bannerPlacement_;
    bool bannerLoaded_ = false, bannerOnScreen_ = false;
    int bannerLoads_ = 0;
    std::uint64_t bannerId_ = 0;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace zavtik::sandbox
