// The frame: one headless frame of a scene with 2,000 objects, each running one every-frame
// component, straight through the world and through the runtime's loop step; and building a
// 50-object template.
#include <benchmark/benchmark.h>

#include <memory>

#include "engine/core/world.h"
#include "engine/runtime/runtime.h"

namespace {

// A typical small every-frame behaviour: reads the frame time and nudges its object.
class Drifter : public engine::Component {
protected:
    void onFrame() override {
        auto p = object().localPosition();
        p.z += world().time().deltaTime;
        object().setLocalPosition(p);
    }
};

// 40 roots of 50 objects (a root and 49 children), like track pieces with their parts.
void buildScene(engine::World& w, int objects) {
    for (int r = 0; r < objects / 50; ++r) {
        auto& root = w.create("Piece");
        root.add<Drifter>();
        for (int i = 1; i < 50; ++i) w.create("Part", &root).add<Drifter>();
    }
}

void BM_World_Frame2000(benchmark::State& state) {
    engine::World w;
    buildScene(w, 2000);
    w.frame(1.0f / 60);  // first-frame hooks out of the way
    for (auto _ : state) w.frame(1.0f / 60);
    state.counters["objects"] = static_cast<double>(w.objectCount());
}
BENCHMARK(BM_World_Frame2000);

void BM_Runtime_HeadlessStep2000(benchmark::State& state) {
    engine::RuntimeOptions o;
    o.headless = true;
    o.frames = std::int64_t{1} << 60;
    engine::Runtime rt(o, engine::RuntimeHooks{});
    rt.world().registerScene(0, [](engine::World& w) { buildScene(w, 2000); });
    rt.start();
    rt.step();
    for (auto _ : state) rt.step();
    state.counters["objects"] = static_cast<double>(rt.world().objectCount());
}
BENCHMARK(BM_Runtime_HeadlessStep2000);

// Instantiating a template of 50 objects with one component each (and destroying it at once,
// so the world stays the same size; an empty frame every 64 rounds lets the world compact its
// component list, as play would).
void BM_World_Instantiate50(benchmark::State& state) {
    engine::World w;
    engine::Template t{"Piece", [](engine::World& world, engine::SceneObject* parent) -> engine::SceneObject& {
                           auto& root = world.create("Piece", parent);
                           root.add<Drifter>();
                           for (int i = 1; i < 50; ++i) world.create("Part", &root).add<Drifter>();
                           return root;
                       }};
    int n = 0;
    for (auto _ : state) {
        auto& o = w.instantiate(t, glm::vec3(0, 0, 10), glm::quat(1, 0, 0, 0));
        w.destroyNow(o);
        if (++n % 64 == 0) w.frame(0);
    }
}
BENCHMARK(BM_World_Instantiate50);

}  // namespace
