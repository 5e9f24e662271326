#include "setup/game_setup.h"

#include <memory>

#include "content/game_scene.h"
#include "content/sound_effects.h"
#include "core/app_services.h"
#include "core/haptics.h"
#include "engine/runtime/runtime.h"
#include "services/ads_sandbox_networks.h"
#include "services/app_services_desktop.h"
#include "services/haptics_rumble.h"
#include "services/remote_config_services.h"
#include "shell/save_watch.h"

namespace zavtik {
namespace {

// Haptic patterns advance with real time, every frame.
class HapticsClock : public engine::Subsystem {
public:
    explicit HapticsClock(engine::World& world) : world_(world) {}
    const char* name() const override { return "haptics clock"; }
    void animate(const engine::Time& time) override { HapticsOf(world_).Update(time.unscaledDeltaTime); }

private:
    engine::World& world_;
};

}  // namespace

void setupGame(engine::Runtime& runtime, std::unique_ptr<SoundBank> sounds) {
    engine::World& world = runtime.world();
    // The runtime has given the world its settings store, its data directory and, for a
    // recorded or replayed session, the answer tape. The game adds, in this order (and they
    // end in the reverse one):
    // - the app's identity, store pages, URL opener and network check;
    world.provide<IAppServices>(std::make_unique<AppServicesDesktop>());
    // - gamepad rumble, in a real run only (headless runs have no devices; they get the
    //   do-nothing stand-in on first use);
    if (!runtime.simulatedClock()) world.provide<IHaptics>(std::make_unique<HapticsRumble>());
    world.addSubsystem<HapticsClock>(world);
    // - the sound effects, if main has started making them;
    if (sounds) world.provide(std::move(sounds));
    // - the sandbox ad networks (configured from data/ads_sandbox.json and the environment)
    //   as the three ad SDKs, with the screen their full-screen ads show on;
    sandbox::installSandboxAdNetworks(world);
    // - the remote settings client and the reminder schedule, under the run's data dir;
    installDesktopRemoteServices(world);
    // - at each frame's end, what the settings store still holds goes to disk (and a toast
    //   tells the player once when progress is not being saved);
    world.addSubsystem<SaveWatch>(world);
    // - and the game scene, whose recipe fills in the links between subsystems.
    registerGameScene(world);
}

void setupGame(engine::Runtime& runtime) { setupGame(runtime, nullptr); }

}  // namespace zavtik
