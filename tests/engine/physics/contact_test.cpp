// Solid contacts: one enter per new touch, points in a stable order, bodies resting.
#include <algorithm>

#include "physics_fixture.h"

namespace engine::testing {
namespace {

using Strings = std::vector<std::string>;

TEST_F(PhysicsTest, CapsuleFallsOntoBoxGetsExactlyOneContactAndRests) {
    SceneObject& ground = box("Ground", {0, 0, 0}, {10, 1, 10});
    SceneObject& runner = capsuleBody("Runner", {0, 3, 0});
    step(150);  // 3 s: a 1.5 m fall and plenty of resting

    EXPECT_EQ(logOf(runner), Strings{"contact Ground"});
    EXPECT_EQ(logOf(ground), Strings{"contact Runner"});
    // Box top at 0.5, capsule half height 1.
    EXPECT_NEAR(runner.position().y, 1.5f, 0.03f);
    EXPECT_NEAR(runner.position().x, 0.0f, 1e-4f);
    EXPECT_LT(glm::length(runner.require<RigidBody>().velocity()), 0.05f);

    const Contact& onRunner = rec(runner).contacts.at(0);
    EXPECT_EQ(onRunner.otherObject, &ground);
    EXPECT_EQ(onRunner.collider, runner.get<CapsuleCollider>());
    EXPECT_EQ(onRunner.otherCollider, ground.get<BoxCollider>());
    ASSERT_FALSE(onRunner.points.empty());
    for (const auto& p : onRunner.points) {
        EXPECT_NEAR(p.normal.y, 1.0f, 1e-3f);  // pushes the runner up
        EXPECT_NEAR(p.point.y, 0.5f, 0.05f);
        EXPECT_LE(p.separation, 0.02f);
    }
    EXPECT_LT(onRunner.relativeVelocity.y, -4.0f);  // it was falling into the ground
    const Contact& onGround = rec(ground).contacts.at(0);
    EXPECT_NEAR(onGround.points.at(0).normal.y, -1.0f, 1e-3f);
    EXPECT_NEAR(onGround.relativeVelocity.y, -onRunner.relativeVelocity.y, 1e-5f);
}

TEST_F(PhysicsTest, ContactPointsComeInAStableOrder) {
    // A box landing flat on a box touches at several points; they are sorted by x, then y, then z,
    // so "the middle one" is the same point every time.
    box("Ground", {0, 0, 0}, {10, 1, 10});
    SceneObject& crate = world.create("Crate");
    crate.setPosition({0.3f, 2, -0.2f});
    auto& rb = crate.add<RigidBody>(2.0f);
    rb.lockAllRotation();
    crate.add<Recorder>();
    crate.add<BoxCollider>(glm::vec3(1, 1, 1));
    step(60);
    ASSERT_EQ(rec(crate).contacts.size(), 1u);
    const auto& pts = rec(crate).contacts[0].points;
    ASSERT_GE(pts.size(), 2u);
    EXPECT_TRUE(std::is_sorted(pts.begin(), pts.end(), [](const ContactPoint& a, const ContactPoint& b) {
        if (a.point.x != b.point.x) return a.point.x < b.point.x;
        if (a.point.y != b.point.y) return a.point.y < b.point.y;
        return a.point.z < b.point.z;
    }));
    EXPECT_NEAR(crate.position().y, 1.0f, 0.03f);
}

TEST_F(PhysicsTest, KinematicObstacleHittingABodyIsAContactOnBothSides) {
    box("Ground", {0, 0, 0}, {10, 1, 40});
    SceneObject& runner = capsuleBody("Runner", {0, 1.5f, 0});
    SceneObject& wall = box("Wall", {0, 1.5f, 6}, {4, 2, 0.5f});
    wall.setTag("Enemy");
    step(10);
    rec(runner).log.clear();
    for (int i = 0; i < 40; ++i) {  // the obstacle is moved by game code, 0.2 m a frame towards -z
        wall.translate({0, 0, -0.2f});
        step();
    }
    Strings got = logOf(runner);
    EXPECT_EQ(std::count(got.begin(), got.end(), "contact Wall"), 1);
    EXPECT_EQ(logOf(wall), Strings{"contact Runner"});
    // Seen from the runner, the wall came at it at 10 m/s.
    EXPECT_NEAR(rec(runner).contacts.back().relativeVelocity.z, 10.0f, 0.5f);
}

TEST_F(PhysicsTest, AThrowingHandlerIsLoggedAndTheOthersStillRun) {
    struct Thrower : Component {
        void onContact(const Contact&) override { throw std::runtime_error("boom"); }
    };
    LogCapture cap;
    SceneObject& ground = box("Ground", {0, 0, 0}, {10, 1, 10});
    SceneObject& runner = world.create("Runner");
    runner.setPosition({0, 2, 0});
    runner.add<Thrower>();
    runner.add<Recorder>();
    runner.add<RigidBody>().lockAllRotation();
    runner.add<SphereCollider>(0.5f);
    step(60);
    EXPECT_EQ(logOf(runner), Strings{"contact Ground"});
    EXPECT_EQ(logOf(ground), Strings{"contact Runner"});
    EXPECT_TRUE(cap.contains("boom"));
    EXPECT_TRUE(cap.contains("'Runner'"));
}

TEST_F(PhysicsTest, LayersThatDoNotMeetMakeNoPairs) {
    physics.setLayersCollide(0, 3, false);
    EXPECT_FALSE(physics.layersCollide(3, 0));
    EXPECT_EQ(physics.collisionMask(3) & layerBit(0), 0u);
    SceneObject& ground = box("Ground", {0, 0, 0}, {10, 1, 10});
    SceneObject& coin = box("Coin", {0, 1.5f, 0}, {1, 1, 1}, true);
    coin.get<BoxCollider>()->setLayer(3);
    SceneObject& runner = capsuleBody("Runner", {0, 3, 0});
    step(60);
    EXPECT_EQ(logOf(runner), Strings{"contact Ground"});  // fell through the coin without a word
    EXPECT_TRUE(logOf(coin).empty());
    EXPECT_EQ(physics.touchingPairCount(), 1u);
    (void)ground;
    EXPECT_THROW(physics.setLayersCollide(0, 32, false), std::out_of_range);
    EXPECT_THROW(coin.get<BoxCollider>()->setLayer(-1), std::out_of_range);
}

}  // namespace
}  // namespace engine::testing
