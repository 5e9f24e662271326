// The game scene in a headless world: one frame of the home screen, and a reload.
#include <benchmark/benchmark.h>

#include <memory>

#include "headless_game.h"

void BM_Game_HomeScreenFrame(benchmark::State& state) {
    bench::HeadlessGame g;
    for (auto _ : state) g.world->frame(1.0f / 60.0f);
    state.counters["objects"] = double(g.world->objectCount());
}
BENCHMARK(BM_Game_HomeScreenFrame)->Unit(benchmark::kMicrosecond);

void BM_Game_SceneReload(benchmark::State& state) {
    bench::HeadlessGame g;
    // As in play: the reload is requested, and happens (and frees the old scene) as the frame ends.
    for (auto _ : state) {
        g.world->loadScene(zavtik::kGameSceneIndex);
        g.frame();
    }
}
BENCHMARK(BM_Game_SceneReload)->Unit(benchmark::kMicrosecond);
