#pragma once
// A working Ravlo stand-in. Placements are named by the game. Show() of a placement that was
// not loaded asks the network first (latency, fill, network error) and then presents it as a
// full-screen test ad; a failure comes back as OnShowFailure. The completion (completed when
// the countdown ran out, skipped when closed early) is called on the network's own thread;
// every other callback from DispatchEvents(). The banner placement loads, then shows at the
// bottom on ShowBanner.
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "core/ad_sdk_ravlo.h"
#include "services/ads_sandbox_common.h"

namespace zavtik::sandbox {

class RavloSandbox final : public ravlo::IRavloSdk, public SandboxNetwork {
public:
    explicit RavloSandbox(engine::World& world, NetworkConfig config = {});
    ~RavloSandbox() override;

    void Initialize(const std::string& gameId, bool testMode, ravlo::IInitListener* listener) override;
    void Load(const std::string& placementId, ravlo::ILoadListener* listener) override;
    void Show(const std::string& placementId, ravlo::IShowListener* listener) override;
    void SetBannerPosition(ravlo::BannerPosition) override {}  // the overlay has one banner place
    void LoadBanner(const std::string& placementId, ravlo::BannerLoadOptions options) override;
    void ShowBanner(const std::string& placementId) override;
    void HideBanner(bool destroy) override;
    void Forget(const void* listener) override;
    void DispatchEvents() override { handOver(); }

    std::string lastShown() const { return lastShown_; }
    int showsAsked() const { return shows_; }

private:
    LifeRef lifeOf(const void* listener);
    void ask(const LifeRef& life, std::function<void(LoadOutcome)> answer);
    void present(const std::string& placementId, ravlo::IShowListener* listener, const LifeRef& life);

    std::map<const void*, LifeRef> listeners_;
    std::set<std::string> loaded_;
    bool showing_ = false;
    std::string lastShown_;
    int shows_ = 0;
    std::string bannerPlacement_;
    bool bannerLoaded_ = false, bannerOnScreen_ = false;
    std::uint64_t bannerId_ = 0;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace zavtik::sandbox
