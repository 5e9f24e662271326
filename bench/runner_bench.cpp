// The runner on the game scene's level in a headless world: one frame of play (the runner
// running, probing the ground and picking coins, its model posed, the camera following), and
// one animator step of a character model.
#include <benchmark/benchmark.h>

#include <memory>

#include "content/characters.h"
#include "content/game_scene.h"
#include "engine/anim/animator.h"
#include "engine/core/log.h"
#include "headless_game.h"


void BM_Runner_PlayFrame(benchmark::State& state) {
    bench::HeadlessGame r;
    r.startRun();
    int frames = 0;
    for (auto _ : state) {
        if (++frames == 240) {  // about 36 units of track, then a fresh run
            state.PauseTiming();
            r.startRun();
            frames = 0;
            state.ResumeTiming();
        }
        r.world->frame(1.0f / 60.0f);
    }
}
BENCHMARK(BM_Runner_PlayFrame)->Unit(benchmark::kMicrosecond);

void BM_Runner_CharacterPose(benchmark::State& state) {
    engine::setLogToStdout(false);  // the model finds no runner to hand its animator to
    {
        engine::World w;
        auto& model = w.instantiate(zavtik::characterTemplates().at(0));
        auto& a = model.require<engine::Animator>();
        a.setBool("Run", true);
        for (auto _ : state) a.advance(1.0f / 60.0f);
    }
    engine::setLogToStdout(true);
}
BENCHMARK(BM_Runner_CharacterPose)->Unit(benchmark::kMicrosecond);
