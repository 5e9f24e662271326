// Physics: one fixed step of a generated-level-sized world, and of one ten times longer.
// Scale 1: 300 static ground boxes, 200 coin triggers, 20 kinematic obstacles moved every step,
// one dynamic capsule running on the ground near the start. Scale 10 has ten times the track.
// The level is nested the way pieces are (manager / piece / segment / coin group / coin).
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/world.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/capsule_collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"

namespace {
using namespace engine;

enum Layer { Ground = 0, Coin = 1, Obstacle = 2, Player = 3 };

struct Level {
    World world;
    PhysicsWorld& physics = world.addSubsystem<PhysicsWorld>();
    SceneObject* runner = nullptr;
    std::vector<SceneObject*> movers;

    // moverScale: how many times 20 movers; by default as many as the level is long.
    explicit Level(int scale, int moverScale = 0) {
        if (moverScale <= 0) moverScale = scale;
        physics.setLayersCollide(Ground, Coin, false);
        physics.setLayersCollide(Ground, Obstacle, false);
        physics.setLayersCollide(Coin, Coin, false);
        physics.setLayersCollide(Ground, Ground, false);
        SceneObject& manager = world.create("Platforms");
        const int segmentsPerPiece = 10;
        const int pieces = 30 * scale;  // 10 ground boxes each
        int coinsLeft = 200 * scale, moversLeft = 20 * moverScale;
        for (int p = 0; p < pieces; ++p) {
            SceneObject& piece = world.create("Piece", &manager);
            piece.setLocalPosition({0, 0, p * 30.0f});
            for (int s = 0; s < segmentsPerPiece; ++s) {
                SceneObject& seg = world.create("Segment", &piece);
                seg.setLocalPosition({0, 0, s * 3.0f});
                seg.setTag("Ground");
                seg.add<BoxCollider>(glm::vec3(9, 1, 3)).setLayer(Ground);
                SceneObject& group = world.create("Coins", &seg);
                for (int c = 0; c < 2 && coinsLeft > 0; ++c, --coinsLeft) {
                    SceneObject& coin = world.create("Coin", &group);
                    coin.setTag("Coin");
                    coin.setLocalPosition({3.0f * ((p + s) % 3 - 1), 1.2f, c * 1.5f});
                    auto& b = coin.add<BoxCollider>(glm::vec3(0.6f));
                    b.setTrigger(true);
                    b.setLayer(Coin);
                }
            }
            if (moversLeft > 0 && p % 3 == 1) {  // 20 per 30 pieces: on pieces 1, 4, 7, ...
                for (int k = 0; k < 2 && moversLeft > 0; ++k, --moversLeft) {
                    SceneObject& m = world.create("Obstacle", &piece);
                    m.setTag("Enemy");
                    m.setLocalPosition({0, 1.5f, 8.0f + k * 12.0f});
                    m.add<BoxCollider>(glm::vec3(2, 2, 0.5f)).setLayer(Obstacle);
                    movers.push_back(&m);
                }
            }
        }
        runner = &world.create("Runner");
        runner->setTag("Player");
        runner->setPosition({0, 1.5f, 1});
        auto& rb = runner->add<RigidBody>();
        rb.lockAllRotation();
        runner->add<CapsuleCollider>(0.5f, 2.0f).setLayer(Player);
        for (int i = 0; i < 50; ++i) step(i);  // settle on the ground
    }

    void step(int i) {
        const float t = i * 0.02f;
        for (std::size_t k = 0; k < movers.size(); ++k) {
            glm::vec3 p = movers[k]->localPosition();
            p.x = 3.0f * std::sin(t + float(k));
            movers[k]->setLocalPosition(p);
        }
        glm::vec3 r = runner->position();
        r.z = 1.0f + std::fmod(t * 8.0f, 60.0f);  // runs over the first two pieces, again and again
        runner->setPosition(r);
        physics.fixedStep(0.02f);
    }
};

void BM_Physics_Step(benchmark::State& state) {
    Level level(static_cast<int>(state.range(0)));
    int i = 50;
    for (auto _ : state) level.step(i++);
    state.counters["colliders"] = double(level.physics.colliderCount());
    state.counters["pairs"] = double(level.physics.touchingPairCount());
}
BENCHMARK(BM_Physics_Step)->Arg(1)->Arg(10)->Unit(benchmark::kMicrosecond);

// A longer level with the same 20 movers (as when only obstacles near the runner move): the
// step follows what moves, not how long the level is.
void BM_Physics_StepFixedMovers(benchmark::State& state) {
    Level level(static_cast<int>(state.range(0)), 1);
    int i = 50;
    for (auto _ : state) level.step(i++);
    state.counters["colliders"] = double(level.physics.colliderCount());
}
BENCHMARK(BM_Physics_StepFixedMovers)->Arg(1)->Arg(10)->Unit(benchmark::kMicrosecond);

// The runner's ground probe, once a frame: includes bringing poses up to date.
void BM_Physics_GroundProbe(benchmark::State& state) {
    Level level(static_cast<int>(state.range(0)));
    std::vector<Collider*> hits;
    for (auto _ : state) {
        level.physics.overlapSphere(hits, level.runner->position() - glm::vec3(0, 1, 0), 0.2f, ~layerBit(Player));
        benchmark::DoNotOptimize(hits.data());
    }
}
BENCHMARK(BM_Physics_GroundProbe)->Arg(1)->Arg(10)->Unit(benchmark::kMicrosecond);

}  // namespace
