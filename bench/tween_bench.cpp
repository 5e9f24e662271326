// Tweens: the cost of advancing 1,000 running tweens by one frame, as a busy scene pays it
// in the animation phase, and of creating tweens.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/tween/tweens.h"

namespace {
using namespace engine;
constexpr float kDt = 1.0f / 60.0f;

// 1,000 objects, half of them children (world-space tweens then go through the parent).
struct Scene {
    World world;
    Tweens& tw = world.addSubsystem<Tweens>();
    std::vector<SceneObject*> objects;
    explicit Scene(int n) {
        auto& parent = world.create("Track");
        for (int i = 0; i < n; ++i) objects.push_back(&world.create("O" + std::to_string(i), i % 2 ? &parent : nullptr));
    }
};

void BM_Tweens_Advance1000Moves(benchmark::State& state) {
    Scene s(1000);
    for (auto* o : s.objects) s.tw.moveX(*o, 3.0f, 0.5f).ease(Ease::InOutSine).loops(-1, LoopType::Yoyo);
    for (auto _ : state) s.tw.advance(kDt, kDt);
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_Tweens_Advance1000Moves);

// The game's mix: sweeps, endless incremental turns, scale pops, look-ats, shakes, values.
void BM_Tweens_Advance1000Mixed(benchmark::State& state) {
    Scene s(1000);
    float value = 0;
    for (std::size_t i = 0; i < s.objects.size(); ++i) {
        SceneObject& o = *s.objects[i];
        switch (i % 6) {
            case 0: s.tw.move(o, {3, 1, 2}, 0.5f).loops(-1, LoopType::Yoyo); break;
            case 1: s.tw.rotateLocal(o, glm::vec3(350, 0, 350), 0.5f).ease(Ease::Linear).loops(-1, LoopType::Incremental); break;
            case 2: s.tw.scale(o, 0.0f, 1.0f).from().ease(Ease::OutBack).loops(-1); break;
            case 3: s.tw.lookAt(o, {0, 0, 50}, 0.7f).loops(-1, LoopType::Yoyo); break;
            case 4: s.tw.shakePosition(o, 0.5f, 0.5f).loops(-1); break;
            default: s.tw.to(o, [&] { return value; }, [&](float v) { value = v; }, 1.0f, 0.3f).loops(-1); break;
        }
    }
    for (auto _ : state) s.tw.advance(kDt, kDt);
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_Tweens_Advance1000Mixed);

// Creating 1,000 tweens with a completion callback, and killing them (pool slots reused).
void BM_Tweens_Create1000(benchmark::State& state) {
    Scene s(1000);
    int done = 0;
    for (auto _ : state) {
        for (auto* o : s.objects) s.tw.moveX(*o, 3.0f, 0.5f).ease(Ease::Linear).onComplete([&] { ++done; });
        s.tw.killAll();
        s.tw.advance(kDt, kDt);  // releases the slots
    }
    benchmark::DoNotOptimize(done);
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_Tweens_Create1000);
}  // namespace
