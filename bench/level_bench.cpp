// The level: a scene reload that builds a hand-built (1, 8) or generated (9) level, and frames
// of play on them with the runner running.
#include <benchmark/benchmark.h>

#include <memory>

#include "headless_game.h"
#include "world/platform_manager.h"

namespace {

// The game scene on a saved level; pieces: the number of middle pieces of a generated level
// (0 keeps the scene's own).
struct LevelScene : bench::HeadlessGame {
    explicit LevelScene(int level, int pieces = 0)
        : HeadlessGame(level, [pieces](engine::World& w) {
              zavtik::buildGameScene(w);
              // Still inside the scene's build: the manager builds its level when the recipe returns.
              if (pieces > 0) w.findComponent<zavtik::PlatformManager>()->pfSize = pieces;
          }) {}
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
