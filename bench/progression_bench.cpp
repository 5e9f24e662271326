// The shop and the level-complete screen in the game scene, headless: opening the shop (its
// ten item buttons start), and the whole payout of a 30-coin run (90 frames, 1.5 s of game).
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
#include "shell/ui_manager.h"

namespace {
struct ProgressionScene {
    std::unique_ptr<engine::SettingsStore> store = engine::SettingsStore::openInMemory();
    std::unique_ptr<engine::World> world = std::make_unique<engine::World>();
    ProgressionScene() {
        engine::setLogToStdout(false);
        engine::setSettings(store.get());
        world->addSubsystem<engine::UiSystem>(*world);
        world->addSubsystem<engine::PhysicsWorld>();
        world->addSubsystem<engine::Tweens>();
        world->addSubsystem<engine::AudioSystem>();
        engine::ensureRenderWorld(*world);
        zavtik::registerGameScene(*world);
        reload();
    }
    ~ProgressionScene() {
        world.reset();
        engine::setSettings(nullptr);
        engine::setLogToStdout(true);
    }
    void reload() {
        world->loadSceneNow(zavtik::kGameSceneIndex);
        for (int i = 0; i < 3; ++i) world->frame(1.0f / 60.0f);
    }
};
}  // namespace

void BM_Progression_ShopOpen(benchmark::State& state) {
    ProgressionScene g;
    for (auto _ : state) {
        zavtik::UIManager::I()->ShopButton();
        g.world->frame(1.0f / 60.0f);
        state.PauseTiming();
        g.reload();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Progression_ShopOpen)->Unit(benchmark::kMicrosecond);

void BM_Progression_LevelCompletePayout(benchmark::State& state) {
    ProgressionScene g;
    constexpr int kFrames = 90;
    for (auto _ : state) {
        auto ui = zavtik::UIManager::I();
        ui->GamePlayCoin(30);
        ui->PanelON(zavtik::DisplayPanel::LevelCompletePanel);
        for (int i = 0; i < kFrames; ++i) g.world->frame(1.0f / 60.0f);
        state.PauseTiming();
        g.reload();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Progression_LevelCompletePayout)->Unit(benchmark::kMillisecond);
