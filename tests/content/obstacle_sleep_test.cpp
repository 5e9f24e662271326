// Obstacles far from the camera sleep: their motions stop and catch up when they come near or
// when anything reads their pose. Nothing near the camera may differ from a run where nothing
// sleeps, frame by frame: each level is run twice with the same seed and the same (uneven)
// frame times while the camera travels the whole track, and every moving obstacle within sight
// is compared, together with the coins left near the camera.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "content/game_scene.h"
#include "engine/audio/audio_system.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/world.h"
#include "engine/physics/physics_world.h"
#include "engine/render/render_world.h"
#include "engine/store/settings_store.h"
#include "engine/tween/tweens.h"
#include "engine/ui/ui_system.h"
#include "world/move_obj.h"
#include "world/round.h"

namespace {

struct Pose {
    glm::vec3 position;
    glm::quat rotation;
    bool operator==(const Pose&) const = default;
};

struct Frame {
    std::vector<std::pair<std::size_t, Pose>> near;  // moving obstacle index, local pose
    std::vector<glm::vec3> coins;                    // coins alive near the camera, in tree order
    Pose farthest;                                   // the last moving obstacle, read wherever it is
    std::size_t sleeping = 0;
};

// What the camera sees closely: well inside the distance at which motions wake.
constexpr float kNear = 60.0f;

void collect(engine::SceneObject& o, std::vector<engine::SceneObject*>& movers, std::vector<engine::SceneObject*>& coins) {
    if (o.get<zavtik::MoveObj>() || o.get<zavtik::Round>()) movers.push_back(&o);
    if (o.tag() == "Coin") coins.push_back(&o);
    for (auto* c : o.children()) collect(*c, movers, coins);
}

std::vector<Frame> run(int level, bool sleeping, int frames) {
    auto store = engine::SettingsStore::openInMemory();
    store->setInt("CurentLevel", level);
    std::vector<Frame> out;
    {
        engine::World w;
        w.services().lend(*store);
        w.random().seed(1234);
        w.addSubsystem<engine::UiSystem>(w);
        w.addSubsystem<engine::PhysicsWorld>();
        auto& tweens = w.addSubsystem<engine::Tweens>();
        w.addSubsystem<engine::AudioSystem>();
        engine::ensureRenderWorld(w);
        tweens.setSleepingEnabled(sleeping);
        zavtik::registerGameScene(w);
        w.loadSceneNow(zavtik::kGameSceneIndex);
        w.frame(1.0f / 60.0f);

        std::vector<engine::SceneObject*> movers, coins;
        for (auto* r : w.roots()) collect(*r, movers, coins);
        EXPECT_GT(movers.size(), 4u);
        std::vector<engine::Handle<engine::SceneObject>> coinHandles;
        for (auto* c : coins) coinHandles.push_back(c->handle());
        // Where each motion started, from the first frame (read before anything sleeps).
        std::vector<glm::vec3> start;
        for (auto* m : movers) start.push_back(m->position());

        auto* camera = w.mainCamera();
        const glm::vec3 camStart = camera->position();
        float z = camStart.z;
        for (int i = 0; i < frames; ++i) {
            const float dt = (i % 3 == 0) ? 1.0f / 50.0f : 1.0f / 60.0f;  // uneven frame times
            z += 9.0f * dt;  // the runner's speed
            camera->setPosition({camStart.x, camStart.y, z});
            w.frame(dt);
            Frame f;
            f.sleeping = tweens.sleepingCount();
            const glm::vec3 cam = camera->position();
            for (std::size_t k = 0; k < movers.size(); ++k)
                if (glm::distance(start[k], cam) < kNear)
                    f.near.push_back({k, {movers[k]->localPosition(), movers[k]->localRotation()}});
            for (auto& c : coinHandles)
                if (auto* o = c.get(); o && glm::distance(o->position(), cam) < kNear) f.coins.push_back(o->position());
            if (i % 97 == 0) f.farthest = {movers.back()->localPosition(), movers.back()->localRotation()};
            out.push_back(std::move(f));
        }
    }
    return out;
}

TEST(ObstacleSleep, WhatTheCameraMeetsIsTheSameFrameByFrame) {
    engine::setLogToStdout(false);
    for (int level : {8, 9}) {
        SCOPED_TRACE("level " + std::to_string(level));
        // Level 8 is 275 units long, a generated level about as long: 40 s covers either.
        const int frames = 40 * 56;
        auto awake = run(level, false, frames);
        auto asleep = run(level, true, frames);
        ASSERT_EQ(awake.size(), asleep.size());
        std::size_t compared = 0, slept = 0;
        for (std::size_t i = 0; i < awake.size(); ++i) {
            ASSERT_EQ(awake[i].near.size(), asleep[i].near.size()) << "frame " << i;
            for (std::size_t k = 0; k < awake[i].near.size(); ++k) {
                ASSERT_EQ(awake[i].near[k].first, asleep[i].near[k].first);
                ASSERT_TRUE(awake[i].near[k].second == asleep[i].near[k].second)
                    << "frame " << i << ", moving obstacle " << awake[i].near[k].first;
            }
            ASSERT_EQ(awake[i].coins, asleep[i].coins) << "frame " << i;
            ASSERT_TRUE(awake[i].farthest == asleep[i].farthest) << "frame " << i << ": a sleeping obstacle read";
            compared += awake[i].near.size();
            slept = std::max(slept, asleep[i].sleeping);
            EXPECT_EQ(awake[i].sleeping, 0u);
        }
        EXPECT_GT(compared, 1000u);
        EXPECT_GT(slept, 2u);  // something did sleep
    }
    engine::setLogToStdout(true);
}

}  // namespace
