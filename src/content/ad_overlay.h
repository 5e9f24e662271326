#pragma once
// The ad mediator's scene object and the screen the sandbox ad networks show test ads on.
//
// buildAdOverlay: makes the persistent root "AdOverlay": a canvas drawn above everything with
// a full-screen test ad ("AdScreen": the network's name, the ad kind, a countdown and the
// close control "AdClose") and one banner strip per network at the bottom ("AdBanner_AdMob",
// "AdBanner_Fb", "AdBanner_Ravlo"; they never take clicks). While it is on, the overlay is the
// world's ad screen (sandbox::AdScreenOf). A world that already has the overlay keeps it. The
// sandbox networks themselves are the application's to install in the world (its set-up does,
// before the first scene); without them the world's ad SDKs are stand-ins that load nothing.
//
// buildAdMediator: the "ADSManager" object with its RavloADS and ADSManager components (a
// later copy removes itself).
#include <cstdint>
#include <map>
#include <string>

#include "engine/core/world.h"
#include "engine/ui/widgets.h"
#include "services/ads_sandbox_common.h"

namespace zavtik {

class AdOverlay : public engine::Component, public sandbox::IAdScreen {
public:
    using ObjectRef = engine::Handle<engine::SceneObject>;
    using TextRef = engine::Handle<engine::Text>;

    ObjectRef screen;  // the full-screen test ad
    TextRef networkText;
    TextRef kindText;
    TextRef unitText;
    TextRef countdownText;
    std::map<std::string, ObjectRef> bannerSlots;  // by network name

    ~AdOverlay() override;

    bool presentFullScreen(const FullScreenAd& ad, Callbacks callbacks) override;
    void showBanner(std::uint64_t id, const std::string& network, const std::string& unitId) override;
    void hideBanner(std::uint64_t id) override;

    // The close control's action: ends the ad on screen.
    void Close();

protected:
    void onEnabled() override;
    void onDisabled() override;
    void onFrame() override;

private:
    void refreshCountdown();
    void detach();  // no longer the world's ad screen
    FullScreenAd ad_;
    Callbacks callbacks_;
    bool showing_ = false;
    bool completed_ = false;
    double remaining_ = 0;
    std::map<std::string, std::uint64_t> bannerIds_;  // network -> banner on its strip
    engine::World* attachedTo_ = nullptr;               // the world whose ad screen this is
};

AdOverlay& buildAdOverlay(engine::World& world);
void buildAdMediator(engine::World& world);

}  // namespace zavtik
