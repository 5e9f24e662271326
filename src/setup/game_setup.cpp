#include "setup/game_setup.h"

#include <memory>

#include "content/game_scene.h"
#include "core/app_services.h"
#include "core/haptics.h"
#include "engine/runtime/runtime.h"
#include "services/ads_sandbox_networks.h"
#include "services/app_services_desktop.h"
#include "services/haptics_rumble.h"
#include "services/remote_config_services.h"

namespace zavtik {
namespace {

// Owns the game's service implementations for the life of the world and makes them the
// current ones; haptic patterns advance with real time every frame.
class GameServices : public engine::Subsystem {
public:
    explicit GameServices(bool withDevices) {
        if (withDevices) {
            haptics_ = std::make_unique<HapticsRumble>();
            SetCurrentHaptics(haptics_.get());
        }
        SetCurrentAppServices(&appServices_);
    }
    ~GameServices() override {
        if (haptics_) SetCurrentHaptics(nullptr);
        SetCurrentAppServices(nullptr);
    }
    const char* name() const override { return "game services"; }
    void animate(const engine::Time& time) override { CurrentHaptics().Update(time.unscaledDeltaTime); }

private:
    std::unique_ptr<HapticsRumble> haptics_;
    AppServicesDesktop appServices_;
};

}  // namespace

void setupGame(engine::Runtime& runtime) {
    // Gamepads rumble only in a real run; headless runs have no devices.
    runtime.world().addSubsystem<GameServices>(!runtime.simulatedClock());
    // The sandbox ad networks (configured from data/ads_sandbox.json and the environment)
    // as the game's ad SDKs, in place before the scene's mediator asks them for ads.
    sandbox::installSandboxAdNetworks(runtime.world());
    // The remote settings client and the reminder schedule, under the run's data dir.
    UseDesktopRemoteServices();
    registerGameScene(runtime.world());
}

}  // namespace zavtik
