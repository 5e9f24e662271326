#pragma once
// A working AdMob stand-in: loads answer after the configured latency with an ad, no fill or
// a network error; a loaded interstitial or rewarded ad shows as a full-screen test ad on the
// world's ad screen (the game's overlay); banners appear at the bottom once loaded.
// Rewards are raised on the network's own thread, every other event from DispatchEvents().
// An empty or malformed unit id fails to load ("Invalid ad unit id").
#include <memory>
#include <string>

#include "core/ad_sdk_admob.h"
#include "services/ads_sandbox_common.h"

namespace zavtik::sandbox {

class AdmobSandbox final : public admob::IMobileAds, public SandboxNetwork {
public:
    explicit AdmobSandbox(engine::World& world, NetworkConfig config = {});
    ~AdmobSandbox() override;

    void Initialize(std::function<void()> onComplete) override;
    std::shared_ptr<admob::InterstitialAd> CreateInterstitial(const std::string& unitId) override;
    std::shared_ptr<admob::RewardedAd> CreateRewarded(const std::string& unitId) override;
    admob::AdSize AnchoredAdaptiveBannerSize(admob::Orientation orientation, int width) override;
    std::shared_ptr<admob::BannerView> CreateBanner(const std::string& unitId, admob::AdSize size,
                                                    admob::AdPosition position) override;
    void DispatchEvents() override { handOver(); }

    std::string lastUnitId() const { return lastId(); }
};

}  // namespace zavtik::sandbox
