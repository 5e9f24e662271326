// The game scene in a headless world: one frame of the home screen, and a reload.
#include <benchmark/benchmark.h>

#include <memory>

#include "content/game_scene.h"
#include "engine/audio/audio_system.h"
#include "engine/core/log.h"
#include "engine/physics/physics_world.h"
#include "engine/render/render_world.h"
#include "engine/store/settings_store.h"
#include "engine/tween/tweens.h"
#include "engine/ui/ui_system.h"

namespace {
struct Game {
    std::unique_ptr<engine::SettingsStore> store = engine::SettingsStore::openInMemory();
    std::unique_ptr<engine::World> world = std::make_unique<engine::World>();
    Game() {
        engine::setLogToStdout(false);
        engine::setSettings(store.get());
        world->addSubsystem<engine::UiSystem>(*world);
        world->addSubsystem<engine::PhysicsWorld>();
        world->addSubsystem<engine::Tweens>();
        world->addSubsystem<engine::AudioSystem>();
        engine::ensureRenderWorld(*world);
        zavtik::registerGameScene(*world);
        world->loadSceneNow(zavtik::kGameSceneIndex);
        for (int i = 0; i < 3; ++i) world->frame(1.0f / 60.0f);
    }
    ~Game() {
        world.reset();
        engine::setSettings(nullptr);
        engine::setLogToStdout(true);
    }
};
}  // namespace

void BM_Game_HomeScreenFrame(benchmark::State& state) {
    Game g;
    for (auto _ : state) g.world->frame(1.0f / 60.0f);
    state.counters["objects"] = double(g.world->objectCount());
}
BENCHMARK(BM_Game_HomeScreenFrame)->Unit(benchmark::kMicrosecond);

void BM_Game_SceneReload(benchmark::State& state) {
    Game g;
    for (auto _ : state) g.world->loadSceneNow(zavtik::kGameSceneIndex);
}
BENCHMARK(BM_Game_SceneReload)->Unit(benchmark::kMicrosecond);
