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

class FbSandbox final : public fb::IAudienceNetwork {
public:
    explicit FbSandbox(NetworkConfig config = {});
    ~FbSandbox() override;

    void Initialize() override { initialized_ = true; }
    std::shared_ptr<fb::InterstitialAd> CreateInterstitial(const std::string& placementId) override;
    std::shared_ptr<fb::RewardedVideoAd> CreateRewardedVideo(const std::string& placementId) override;
    std::shared_ptr<fb::AdView> CreateAdView(const std::string& placementId, int height) override;
    void DispatchEvents() override { server_.dispatch(); }

    Server& server() { return server_; }
    // Waits for the network's thread, then raises what it queued; the count raised (tests).
    std::size_t settle() {
        server_.waitIdle();
        return server_.dispatch();
    }
    bool initialized() const { return initialized_; }
    int adsCreated() const { return created_; }
    std::string lastPlacementId() const { return lastPlacement_; }

private:
    Server server_;
    bool initialized_ = false;
    int created_ = 0;
    std::string lastPlacement_;
};

}  // namespace zavtik::sandbox
