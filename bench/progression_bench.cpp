// The shop and the level-complete screen in the game scene, headless: opening the shop (its
// ten item buttons start), and the whole payout of a 30-coin run (90 frames, 1.5 s of game).
#include <benchmark/benchmark.h>

#include <memory>

#include "content/game_scene.h"
#include "engine/core/log.h"
#include "headless_game.h"


void BM_Progression_ShopOpen(benchmark::State& state) {
    bench::HeadlessGame g;
    for (auto _ : state) {
        zavtik::UIManager::I(*g.world)->ShopButton();
        g.world->frame(1.0f / 60.0f);
        state.PauseTiming();
        g.reload();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Progression_ShopOpen)->Unit(benchmark::kMicrosecond);

void BM_Progression_LevelCompletePayout(benchmark::State& state) {
    bench::HeadlessGame g;
    constexpr int kFrames = 90;
    for (auto _ : state) {
        auto ui = zavtik::UIManager::I(*g.world);
        ui->GamePlayCoin(30);
        ui->PanelON(zavtik::DisplayPanel::LevelCompletePanel);
        for (int i = 0; i < kFrames; ++i) g.world->frame(1.0f / 60.0f);
        state.PauseTiming();
        g.reload();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Progression_LevelCompletePayout)->Unit(benchmark::kMillisecond);
