// The level: a scene reload that builds a hand-built (1, 8) or generated (9) level, and frames
// of play on them with the runner running. Every play benchmark starts the run afresh before
// the runner can reach an obstacle it does not dodge (it runs straight ahead), so its frames are
// frames of a run, never of a game-over screen; "overs" counts the frames that were not.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include <epoxy/gl.h>

#include "alloc_counter.h"
#include "engine/render/particle_system.h"
#include "engine/render/renderer.h"
#include "headless_game.h"
#include "runner/player.h"
#include "world/data_files.h"
#include "world/platform_manager.h"

namespace {

namespace fs = std::filesystem;

// The game scene on a saved level; pieces: the number of middle pieces of a generated level
// (0 keeps the scene's own).
struct LevelScene : bench::HeadlessGame {
    explicit LevelScene(int level, int pieces = 0, bool drawn = false)
        : HeadlessGame(
              level,
              [pieces](engine::World& w) {
                  zavtik::buildGameScene(w);
                  // Still inside the scene's build: the manager builds its level when the recipe returns.
                  if (pieces > 0) w.findComponent<zavtik::PlatformManager>()->pfSize = pieces;
              },
              drawn) {}
};

// A data directory whose level 8 has its middle pieces (all but the first) repeated `times`
// times, the other files copied from the game's; the game's data directory again when it ends.
struct LongLevel8 {
    fs::path dir;
    std::string previous = zavtik::dataDirectory();
    explicit LongLevel8(int times) {
        if (times <= 1) return;
        dir = fs::temp_directory_path() / ("zavtik_bench_level8x" + std::to_string(times));
        fs::remove_all(dir);
        fs::copy(previous, dir, fs::copy_options::recursive);
        auto level = zavtik::loadDataFile("levels/level8.json");
        auto pieces = level.at("pieces");
        nlohmann::json longer = nlohmann::json::array({pieces.at(0)});
        for (int t = 0; t < times; ++t)
            for (std::size_t i = 1; i < pieces.size(); ++i) longer.push_back(pieces.at(i));
        level["pieces"] = longer;
        std::ofstream(dir / "levels" / "level8.json") << level.dump();
        zavtik::setDataDirectory(dir.string());
    }
    ~LongLevel8() {
        if (dir.empty()) return;
        zavtik::setDataDirectory(previous);
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

// A fresh run, past its first frames: the physics world rebuilds its bounds tree a few steps
// after a level is built (a one-off of a few milliseconds on a long level, see PERFORMANCE.md),
// which is not a frame of play.
void freshRun(bench::HeadlessGame& g) {
    g.startRun();
    for (int i = 0; i < 8; ++i) g.frame();
}

// Frames of play, restarted every four seconds (36 units of track: the runner, running straight
// ahead, meets its first undodged obstacle later than that on every level) or as soon as it is over.
void playFrames(benchmark::State& state, bench::HeadlessGame& g) {
    freshRun(g);
    int frames = 0, overs = 0;
    auto* player = g.world->findComponent<zavtik::Player>();
    for (auto _ : state) {
        if (++frames == 240 || player->isGameOver) {
            state.PauseTiming();
            overs += player->isGameOver ? 1 : 0;
            freshRun(g);
            player = g.world->findComponent<zavtik::Player>();
            frames = 0;
            state.ResumeTiming();
        }
        g.frame();
    }
    state.counters["objects"] = static_cast<double>(g.world->objectCount());
    state.counters["overs"] = overs;
}

void BM_LevelReload(benchmark::State& state) {
    LevelScene s(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        s.world->loadSceneNow(0);
        s.world->frame(1.0f / 60.0f);
    }
    state.counters["objects"] = static_cast<double>(s.world->objectCount());
}
BENCHMARK(BM_LevelReload)->Arg(1)->Arg(8)->Arg(9)->Unit(benchmark::kMillisecond);

// Every level, headless, the run on.
void BM_LevelPlayFrame(benchmark::State& state) {
    LevelScene s(static_cast<int>(state.range(0)));
    playFrames(state, s);
}
BENCHMARK(BM_LevelPlayFrame)->DenseRange(1, 9)->Unit(benchmark::kMicrosecond);

// Level 8 as built (1) and with its middle pieces ten times over (10): what is near the runner
// is the same, so the two should cost the same.
void BM_Level8PlayFrame(benchmark::State& state) {
    LongLevel8 data(static_cast<int>(state.range(0)));
    LevelScene s(8);
    playFrames(state, s);
}
BENCHMARK(BM_Level8PlayFrame)->Arg(1)->Arg(10)->Unit(benchmark::kMicrosecond);

// The same, drawn: a hidden 540 x 960 window on the offscreen driver, each frame presented
// (present waits for the frame before, so the rasterizer's work counts).
void BM_Level8DrawnFrame(benchmark::State& state) {
    LongLevel8 data(static_cast<int>(state.range(0)));
    LevelScene s(8, 0, true);
    if (!s.backend) {
        state.SkipWithError("no GL window");
        return;
    }
    s.backend->renderer()->setRedrawOnlyChanges(false);  // the camera moves: every frame is whole anyway
    playFrames(state, s);
    // Fragments written per pixel, over the first four seconds of a run: a GL_SAMPLES_PASSED
    // query around each frame's world step (the render phase; UI included), read back at once
    // (it waits for the GPU, so this is a separate pass). Desktop GL only.
    auto* renderer = s.backend->renderer();
    GLuint query = 0;
    glGenQueries(1, &query);
    s.startRun();
    double fragments = 0;
    for (int i = 0; i < 240; ++i) {
        glBeginQuery(GL_SAMPLES_PASSED, query);
        s.world->frame(1.0f / 60.0f);
        glEndQuery(GL_SAMPLES_PASSED);
        GLuint64 n = 0;
        glGetQueryObjectui64v(query, GL_QUERY_RESULT, &n);
        // Less the depth-only pixels written for opaque widgets: nothing is shaded for them.
        fragments += static_cast<double>(n) - renderer->stats().occludedPixels;
        s.backend->present();
    }
    glDeleteQueries(1, &query);
    const auto size = s.backend->screenSize();
    state.counters["fragsPerPixel"] = fragments / 240.0 / (static_cast<double>(size.x) * size.y);
    state.counters["draws"] = renderer->stats().drawCalls;
}
BENCHMARK(BM_Level8DrawnFrame)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The home screen drawn (hidden 540 x 960 window, offscreen driver): every frame whole (0)
// against only what changed (1), the way the game draws it. Only the idle character moves.
void BM_HomeScreenDrawnFrame(benchmark::State& state) {
    LevelScene s(1, 0, true);
    if (!s.backend) {
        state.SkipWithError("no GL window");
        return;
    }
    auto* renderer = s.backend->renderer();
    renderer->setRedrawOnlyChanges(state.range(0) != 0);
    for (int i = 0; i < 60; ++i) s.frame();
    double pixels = 0;
    int frames = 0;
    for (auto _ : state) {
        s.frame();
        if (renderer->lastOutput() != engine::Renderer::Output::Unchanged) {
            const auto r = renderer->lastDrawnRect();
            pixels += static_cast<double>(r.width) * r.height;
        }
        ++frames;
    }
    const auto size = s.backend->screenSize();
    state.counters["drawnShare"] = frames ? pixels / frames / (static_cast<double>(size.x) * size.y) : 0.0;
}
BENCHMARK(BM_HomeScreenDrawnFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Heap allocations in a steady frame of play on level 8 and on a generated level (9), headless
// (0) and drawn (1): frames 60-239 of runs, the allocation count over them divided by their
// number (coin pickups fall inside; frames from a hit on are not counted, see "overs"). One whole run goes
// first, uncounted, so that the GL driver has compiled its shader variants (it allocates while
// it does, through this operator new as well). ZAVTIK_ALLOC_TRACE=1 prints the stack of each
// counted allocation (bench/alloc_counter.h).
void BM_LevelFrameAllocations(benchmark::State& state) {
    const int level = static_cast<int>(state.range(0));
    const bool drawn = state.range(1) != 0;
    LevelScene s(level, 0, drawn);
    if (drawn && !s.backend) {
        state.SkipWithError("no GL window");
        return;
    }
    std::uint64_t allocations = 0, mallocs = 0, counted = 0;
    int overs = 0;
    s.startRun();
    zavtik::sandbox::installSandboxAdNetworks(*s.world).settle();
    for (int i = 0; i < 240; ++i) s.frame();
    if (drawn) {
        // That run may end before a coin is picked up: every running particle effect (coin
        // sparkle, dust puff) is drawn once here, so that its shader variant is made too.
        for (auto* ps : s.world->findComponents<engine::ParticleSystem>())
            if (ps->activeAndEnabled()) ps->emit(ps->maxParticles);
        s.frame();
        for (auto* ps : s.world->findComponents<engine::ParticleSystem>()) ps->clear();
    }
    for (auto _ : state) {
        state.PauseTiming();
        s.startRun();
        // The banner the scene asked for is answered 0.3 s after the scene starts, on the home
        // screen at 60 frames a second; this loop runs far faster, so it waits for the answer
        // here (its handling builds the banner's widget: the scene's start, not play).
        zavtik::sandbox::installSandboxAdNetworks(*s.world).settle();
        for (int i = 0; i < 60; ++i) s.frame();
        state.ResumeTiming();
        // Until the runner hits something (it runs straight ahead): the hit's effects, the
        // game-over routine and its screen are the end of the run, not a frame of play.
        const auto* player = s.world->findComponent<zavtik::Player>();
        for (int i = 60; i < 240 && player->isGameStart; ++i) {
            bench::traceAllocations(true);
            const auto before = bench::allocationCount();
            const auto mallocsBefore = bench::mallocCount();
            s.frame();
            const auto made = bench::allocationCount() - before;
            const auto madeByAll = bench::mallocCount() - mallocsBefore;
            bench::traceAllocations(false);
            if (!player->isGameStart) {
                ++overs;
                break;
            }
            allocations += made;
            mallocs += madeByAll;
            ++counted;
        }
    }
    state.counters["allocsPerFrame"] = counted ? static_cast<double>(allocations) / static_cast<double>(counted) : 0.0;
    // Every malloc of the process, the GL driver's included (the present's too when drawn).
    state.counters["mallocsPerFrame"] = counted ? static_cast<double>(mallocs) / static_cast<double>(counted) : 0.0;
    state.counters["frames"] = static_cast<double>(counted);
    state.counters["overs"] = overs;
}
BENCHMARK(BM_LevelFrameAllocations)
    ->ArgNames({"level", "drawn"})
    ->Args({8, 0})
    ->Args({8, 1})
    ->Args({9, 0})
    ->Args({9, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// A generated level of 8 middle pieces against one ten times longer: the first seconds of play,
// where what is near the runner is the same.
void BM_GeneratedLevelPlayFrame(benchmark::State& state) {
    LevelScene s(9, static_cast<int>(state.range(0)));
    playFrames(state, s);
}
BENCHMARK(BM_GeneratedLevelPlayFrame)->Arg(8)->Arg(80)->Unit(benchmark::kMicrosecond);

}  // namespace
