// The level: a scene reload that builds a hand-built (1, 8) or generated (9) level, and frames
// of play on them with the runner running.
#include <benchmark/benchmark.h>

#include <memory>

#include "content/game_scene.h"
#include "engine/audio/audio_system.h"
#include "engine/physics/physics_world.h"
#include "engine/store/settings_store.h"
#include "engine/tween/tweens.h"
#include "engine/ui/ui_system.h"
#include "shell/ui_manager.h"
#include "world/platform_manager.h"

namespace {

struct LevelScene {
    std::unique_ptr<engine::SettingsStore> store = engine::SettingsStore::openInMemory();
    std::unique_ptr<engine::World> world = std::make_unique<engine::World>();
    // pieces: the number of middle pieces of a generated level (0 keeps the scene's own).
    explicit LevelScene(int level, int pieces = 0) {
        engine::setSettings(store.get());
        engine::settings().setInt("CurentLevel", level);
        world->addSubsystem<engine::UiSystem>(*world);
        world->addSubsystem<engine::PhysicsWorld>();
        world->addSubsystem<engine::Tweens>();
        world->addSubsystem<engine::AudioSystem>().open(true);
        world->registerScene(0, [pieces](engine::World& w) {
            zavtik::buildGameScene(w);
            // Still inside the scene's build: the manager builds its level when the recipe returns.
            if (pieces > 0) w.findComponent<zavtik::PlatformManager>()->pfSize = pieces;
        });
        world->loadSceneNow(0);
        world->frame(1.0f / 60.0f);
    }
    ~LevelScene() {
        world.reset();
        engine::setSettings(nullptr);
    }
};

void BM_LevelReload(benchmark::State& state) {
    LevelScene s(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        s.world->loadSceneNow(0);
        s.world->frame(1.0f / 60.0f);
    }
    state.counters["objects"] = static_cast<double>(s.world->objectCount());
}
BENCHMARK(BM_LevelReload)->Arg(1)->Arg(8)->Arg(9)->Unit(benchmark::kMillisecond);

void BM_LevelPlayFrame(benchmark::State& state) {
    LevelScene s(static_cast<int>(state.range(0)));
    zavtik::UIManager::I()->StartGame();
    for (auto _ : state) s.world->frame(1.0f / 60.0f);
    state.counters["objects"] = static_cast<double>(s.world->objectCount());
}
BENCHMARK(BM_LevelPlayFrame)->Arg(1)->Arg(8)->Arg(9)->Unit(benchmark::kMicrosecond);

// A generated level of 8 middle pieces against one ten times longer: the first seconds of play,
// where what is near the runner is the same.
void BM_GeneratedLevelPlayFrame(benchmark::State& state) {
    LevelScene s(9, static_cast<int>(state.range(0)));
    zavtik::UIManager::I()->StartGame();
    int frames = 0;
    for (auto _ : state) {
        if (++frames == 240) {  // start the run afresh every four seconds
            state.PauseTiming();
            s.world->loadSceneNow(0);
            s.world->frame(1.0f / 60.0f);
            zavtik::UIManager::I()->StartGame();
            frames = 0;
            state.ResumeTiming();
        }
        s.world->frame(1.0f / 60.0f);
    }
    state.counters["objects"] = static_cast<double>(s.world->objectCount());
}
BENCHMARK(BM_GeneratedLevelPlayFrame)->Arg(8)->Arg(80)->Unit(benchmark::kMicrosecond);

}  // namespace
