// The level tools: one bot play of level 8 from the start to the finish, the same play
// measured frame by frame (what the margins and the report need), and the whole validation
// of levels 1 to 8.
#include <benchmark/benchmark.h>

#include "devtools/level_bot.h"
#include "devtools/level_run.h"

namespace {
using namespace zavtik::devtools;

void BM_BotPlayOfLevel8(benchmark::State& state) {
    static const std::vector<Stroke> strokes = validateLevel(8, 1).strokes;
    RunRequest r;
    r.level = 8;
    r.seed = 1;
    r.strokes = strokes;
    r.trace = state.range(0) != 0;
    for (auto _ : state) benchmark::DoNotOptimize(runLevel(r).endFrame);
}
BENCHMARK(BM_BotPlayOfLevel8)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_ValidateLevels1To8(benchmark::State& state) {
    for (auto _ : state)
        for (int level = 1; level <= 8; ++level) benchmark::DoNotOptimize(validateLevel(level, 1).finished);
}
BENCHMARK(BM_ValidateLevels1To8)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
