// Drawing between fixed steps: at display rates that the 50 Hz step does not divide, a body
// moved by physics alone is drawn somewhere new on every frame, while the simulation is the
// same as without it.
#include <gtest/gtest.h>

#include <vector>

#include "physics_fixture.h"

namespace engine::testing {
namespace {

// Added after the physics subsystem: its render hook sees what the renderer draws.
struct DrawnHeight : Subsystem {
    SceneObject* target = nullptr;
    std::vector<float> heights;
    void render() override { heights.push_back(target->position().y); }
};

struct Flight {
    std::vector<float> drawn, simulated;
};

Flight fly(int fps, bool interpolate) {
    World world;
    auto& physics = world.addSubsystem<PhysicsWorld>();
    physics.setInterpolation(interpolate);
    auto& seen = world.addSubsystem<DrawnHeight>();
    SceneObject& ball = world.create("ball");
    ball.setPosition({0, 20, 0});
    ball.add<RigidBody>(1.0f).lockAllRotation();
    ball.add<SphereCollider>(0.5f);
    seen.target = &ball;
    Flight f;
    for (int i = 0; i < fps; ++i) {  // one second of a fall from 20 m: never lands
        world.frame(1.0f / static_cast<float>(fps));
        f.simulated.push_back(ball.position().y);
    }
    f.drawn = seen.heights;
    return f;
}

TEST(PhysicsInterpolation, AFallIsDrawnLowerOnEveryFrameAndSimulatedAsWithout) {
    for (int fps : {60, 120, 144}) {
        SCOPED_TRACE(fps);
        const Flight on = fly(fps, true), off = fly(fps, false);
        EXPECT_EQ(on.simulated, off.simulated);  // the simulation itself is untouched
        ASSERT_EQ(on.drawn.size(), static_cast<std::size_t>(fps));
        int still = 0, stillWithout = 0;
        for (std::size_t i = 10; i < on.drawn.size(); ++i) {  // once the fall is under way
            EXPECT_LT(on.drawn[i], on.drawn[i - 1]) << "frame " << i;
            still += on.drawn[i] == on.drawn[i - 1];
            stillWithout += off.drawn[i] == off.drawn[i - 1];
        }
        EXPECT_EQ(still, 0);
        EXPECT_GT(stillWithout, 0);  // what it mends: frames without a step drew the body still
        // Drawn behind the simulation, by less than one step's fall (under 0.2 m in this second).
        for (std::size_t i = 0; i < on.drawn.size(); ++i) {
            EXPECT_GE(on.drawn[i], on.simulated[i] - 1e-4f);
            EXPECT_LT(on.drawn[i] - on.simulated[i], 0.2f);
        }
    }
}

}  // namespace
}  // namespace engine::testing
