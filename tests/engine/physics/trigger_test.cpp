// Trigger volumes: one enter and one leave per pass, whatever moves; ends of pairs caused by
// disabling and destroying.
#include "physics_fixture.h"

namespace engine::testing {
namespace {

using Strings = std::vector<std::string>;

enum class Mover { DynamicBody, KinematicVolume, KinematicTrigger };

struct PassCase {
    const char* name;
    Mover mover;
    bool staticSideIsTrigger;  // else the mover is the trigger
};

void PrintTo(const PassCase& c, std::ostream* os) { *os << c.name; }

class TriggerPass : public PhysicsTest, public ::testing::WithParamInterface<PassCase> {};

TEST_P(TriggerPass, OneEnterAndOneLeaveOnBothSides) {
    const PassCase& c = GetParam();
    SceneObject& gate = box("Gate", {0, 0, 5}, {2, 2, 1}, c.staticSideIsTrigger);
    SceneObject& mover = world.create("Mover");
    mover.add<Recorder>();
    if (c.mover == Mover::DynamicBody) {
        auto& rb = mover.add<RigidBody>();
        rb.setUseGravity(false);
        rb.setVelocity({0, 0, 5});
    }
    mover.add<SphereCollider>(0.4f).setTrigger(!c.staticSideIsTrigger);
    for (int i = 0; i < 100; ++i) {  // 2 s at 5 m/s: from z = 0 through the gate to z = 10
        if (c.mover != Mover::DynamicBody) mover.translate({0, 0, 0.1f});
        step();
    }
    EXPECT_GT(mover.position().z, 9.0f);
    EXPECT_EQ(logOf(mover), (Strings{"enter Gate", "leave Gate"}));
    EXPECT_EQ(logOf(gate), (Strings{"enter Mover", "leave Mover"}));
}

INSTANTIATE_TEST_SUITE_P(
    Movers, TriggerPass,
    ::testing::Values(PassCase{"DynamicBodyThroughStaticTrigger", Mover::DynamicBody, true},
                      PassCase{"KinematicVolumeThroughStaticTrigger", Mover::KinematicVolume, true},
                      PassCase{"KinematicTriggerOverStaticVolume", Mover::KinematicTrigger, false},
                      PassCase{"DynamicTriggerThroughStaticVolume", Mover::DynamicBody, false}),
    [](const ::testing::TestParamInfo<PassCase>& i) { return std::string(i.param.name); });

TEST_F(PhysicsTest, TriggerEventsFollowTheRealShapeNotItsBounds) {
    // A sphere passing by a box's corner: the bounds overlap, the shapes never do.
    SceneObject& coin = box("Coin", {0, 0, 0}, {2, 2, 2}, true);
    SceneObject& mover = world.create("Mover");
    mover.setPosition({1.5f, 1.5f, -3});
    mover.add<SphereCollider>(0.6f);
    for (int i = 0; i < 60; ++i) {
        mover.translate({0, 0, 0.1f});
        step();
    }
    EXPECT_TRUE(logOf(coin).empty());
}

TEST_F(PhysicsTest, DisablingAColliderEndsItsPairsAtOnce) {
    SceneObject& zone = box("Zone", {0, 0, 0}, {4, 4, 4}, true);
    SceneObject& runner = world.create("Runner");
    runner.add<Recorder>();
    auto& capsule = runner.add<CapsuleCollider>(0.5f, 2.0f);
    step();
    EXPECT_EQ(logOf(zone), Strings{"enter Runner"});

    capsule.setEnabled(false);  // the leave comes right away, on both sides
    EXPECT_EQ(logOf(zone), (Strings{"enter Runner", "leave Runner"}));
    EXPECT_EQ(logOf(runner), (Strings{"enter Zone", "leave Zone"}));
    step(5);
    runner.translate({0, 0.5f, 0});
    step(5);
    EXPECT_EQ(logOf(zone).size(), 2u);  // a disabled collider says nothing more

    capsule.setEnabled(true);
    step();
    EXPECT_EQ(logOf(zone).back(), "enter Runner");

    runner.setActive(false);  // deactivating the object ends the pair too
    EXPECT_EQ(logOf(zone).back(), "leave Runner");
    EXPECT_FALSE(capsule.registered());
}

TEST_F(PhysicsTest, ADestroyedObjectProducesItsLeave) {
    SceneObject& zone = box("Zone", {0, 0, 0}, {4, 4, 4}, true);
    SceneObject& a = box("A", {0, 0, 0}, {1, 1, 1});
    SceneObject& b = box("B", {1, 0, 0}, {1, 1, 1});
    step();
    EXPECT_EQ(logOf(zone), (Strings{"enter A", "enter B"}));

    world.destroyNow(a);
    EXPECT_EQ(logOf(zone).back(), "leave A");

    world.destroy(b);  // deferred: the leave comes with the destruction at the end of the frame
    EXPECT_EQ(logOf(zone).back(), "leave A");
    step();
    EXPECT_EQ(logOf(zone), (Strings{"enter A", "enter B", "leave A", "leave B"}));

    // The trigger itself destroyed while something is inside: the survivor hears of it.
    SceneObject& c = box("C", {0, 0, 0}, {1, 1, 1});
    step();
    world.destroyNow(zone);
    EXPECT_EQ(logOf(c), (Strings{"enter Zone", "leave Zone"}));
    EXPECT_EQ(physics.touchingPairCount(), 0u);
}

TEST_F(PhysicsTest, AHandlerThatDestroysTheCoinStillLetsEveryEventOut) {
    // The runner picks coins up by destroying them inside its enter handler.
    struct Collector : Component {
        int coins = 0;
        void onTriggerEntered(Collider& other) override {
            if (other.object().tag() != "Coin") return;
            ++coins;
            world().destroyNow(other.object());
        }
    };
    SceneObject& runner = world.create("Runner");
    runner.setPosition({0, 0, -2});
    auto& collector = runner.add<Collector>();
    runner.add<Recorder>();
    runner.add<SphereCollider>(0.5f);
    for (int z = 0; z < 3; ++z) box("Coin", {0, 0, float(z)}, {0.5f, 0.5f, 0.5f}, true).setTag("Coin");
    SceneObject& magnet = box("Magnet", {0, 0, 0}, {1, 1, 20}, true);
    for (int i = 0; i < 40; ++i) {
        runner.translate({0, 0, 0.1f});
        step();
    }
    EXPECT_EQ(collector.coins, 3);
    Strings got = logOf(runner);
    EXPECT_EQ(std::count(got.begin(), got.end(), "enter Coin"), 3);
    EXPECT_EQ(std::count(got.begin(), got.end(), "leave Coin"), 3);
    // The magnet is a trigger too, so it meets the static coins as well, and hears each one go.
    Strings m = logOf(magnet);
    EXPECT_EQ(std::count(m.begin(), m.end(), "enter Runner"), 1);
    EXPECT_EQ(std::count(m.begin(), m.end(), "leave Runner"), 0);
    EXPECT_EQ(std::count(m.begin(), m.end(), "enter Coin"), 3);
    EXPECT_EQ(std::count(m.begin(), m.end(), "leave Coin"), 3);
}

}  // namespace
}  // namespace engine::testing
