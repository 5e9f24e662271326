#pragma once
// A working stand-in for the second network: ad objects are registered with a host scene
// object and answer through their single handlers (none reaches an object whose host is gone);
// interstitials and rewarded videos show as full-screen test ads on the game's overlay, banner
// views at the bottom. The rewarded-video completion is called on the network's own thread,
// every other handler from DispatchEvents(). An empty placement id fails to load.
#include <memory>
#include <string>

#include "core/ad_sdk_fb.h"
#include "services/ads_sandbox_common.h"

namespace zavtik::sandbox {

class FbSandbox final : public fb::IAudienceNetwork, public SandboxNetwork {
public:
    explicit FbSandbox(engine::World& world, NetworkConfig config = {});
    ~FbSandbox() override;

    void Initialize() override {}
    std::shared_ptr<fb::InterstitialAd> CreateInterstitial(const std::string& placementId) override;
    std::shared_ptr<fb::RewardedVideoAd> CreateRewardedVideo(const std::string& placementId) override;
    std::shared_ptr<fb::AdView> CreateAdView(const std::string& placementId, int height) override;
    void DispatchEvents() override { handOver(); }

    std::string lastPlacementId() const { return lastId(); }
};

}  // namespace zavtik::sandbox
