// Rigid bodies: forces and impulses, transforms moved by game code, collider swaps.
#include "physics_fixture.h"

namespace engine::testing {
namespace {

struct ForceCase {
    const char* name;
    ForceMode mode;
    glm::vec3 input;
    float mass;
    glm::vec3 before;  // velocity right after the call
    glm::vec3 after;   // after one step (and still after a second one)
};

void PrintTo(const ForceCase& c, std::ostream* os) { *os << c.name; }

class ForceModes : public PhysicsTest, public ::testing::WithParamInterface<ForceCase> {};

TEST_P(ForceModes, ChangeTheVelocityAsDocumented) {
    const ForceCase& c = GetParam();
    SceneObject& o = world.create("Body");
    auto& rb = o.add<RigidBody>(c.mass);
    rb.setUseGravity(false);
    o.add<SphereCollider>(0.5f);
    rb.addForce(c.input, c.mode);
    EXPECT_NEAR(glm::length(rb.velocity() - c.before), 0.0f, 1e-5f);
    step();
    EXPECT_NEAR(glm::length(rb.velocity() - c.after), 0.0f, 1e-5f);
    step();  // a continuous force lasts one step only
    EXPECT_NEAR(glm::length(rb.velocity() - c.after), 0.0f, 1e-5f);
    EXPECT_EQ(rb.pendingForce(), glm::vec3(0.0f));
}

// Step 1/50 s. Force: F / m × step; Impulse: I / m.
INSTANTIATE_TEST_SUITE_P(
    Modes, ForceModes,
    ::testing::Values(ForceCase{"Force", ForceMode::Force, {0, 10, 0}, 2, {0, 0, 0}, {0, 0.1f, 0}},
                      ForceCase{"Impulse", ForceMode::Impulse, {0, 0, -3}, 2, {0, 0, -1.5f}, {0, 0, -1.5f}},
                      ForceCase{"Acceleration", ForceMode::Acceleration, {5, 0, 0}, 4, {0, 0, 0}, {0.1f, 0, 0}},
                      ForceCase{"VelocityChange", ForceMode::VelocityChange, {0, 2, 0}, 4, {0, 2, 0}, {0, 2, 0}}),
    [](const ::testing::TestParamInfo<ForceCase>& i) { return std::string(i.param.name); });

TEST_F(PhysicsTest, AJumpForceGivesJumpForceTimesTwentyTimesTheStep) {
    // The runner jumps with a continuous force of up × jumpForce × mass × 20, once.
    box("Ground", {0, 0, 0}, {10, 1, 10});
    SceneObject& runner = capsuleBody("Runner", {0, 1.5f, 0}, 3.0f);
    auto& rb = runner.require<RigidBody>();
    step(20);
    const float jumpForce = 7.0f;
    rb.addForce(glm::vec3(0, 1, 0) * (jumpForce * rb.mass() * 20.0f));
    step();
    // Gravity acted during the step too; the ground's support vanished as the body left it.
    EXPECT_NEAR(rb.velocity().y, jumpForce * 20.0f * stepTime() - 9.81f * stepTime(), 0.05f);
    EXPECT_GT(runner.position().y, 1.5f);
}

TEST_F(PhysicsTest, GameCodeMovesTheBodyWhilePhysicsOwnsTheFall) {
    SceneObject& runner = capsuleBody("Runner", {0, 10, 0});
    auto& rb = runner.require<RigidBody>();
    for (int i = 1; i <= 25; ++i) {
        runner.setPosition({0.12f * i, runner.position().y, 0.5f * i});  // forward and a lane tween
        step();
        EXPECT_FLOAT_EQ(runner.position().z, 0.5f * i);
        EXPECT_FLOAT_EQ(runner.position().x, 0.12f * i);
    }
    // Half a second of free fall, untouched by the teleports: v = g t, the drop ~ g t^2 / 2.
    EXPECT_NEAR(rb.velocity().y, -9.81f * 0.5f, 1e-3f);
    EXPECT_NEAR(runner.position().y, 10.0f - 0.5f * 9.81f * 0.25f, 0.1f);
    EXPECT_NEAR(rb.velocity().z, 0.0f, 1e-6f);
}

TEST_F(PhysicsTest, DragSlowsAndGravityCanBeSwitchedOff) {
    SceneObject& o = world.create("Body");
    auto& rb = o.add<RigidBody>();
    o.add<SphereCollider>();
    rb.setUseGravity(false);
    rb.setDrag(2.0f);
    rb.setVelocity({10, 0, 0});
    step();
    EXPECT_NEAR(rb.velocity().x, 10.0f / (1.0f + 2.0f * stepTime()), 1e-4f);
    EXPECT_EQ(rb.velocity().y, 0.0f);
    rb.setDrag(0);
    rb.setUseGravity(true);
    step();
    EXPECT_NEAR(rb.velocity().y, -9.81f * stepTime(), 1e-5f);
    EXPECT_THROW(rb.setMass(0), std::invalid_argument);
    EXPECT_THROW(rb.addForce({NAN, 0, 0}), std::invalid_argument);
}

TEST_F(PhysicsTest, RotationLocksHoldTheRotationAgainstContacts) {
    // Two capsules tilted by 30 degrees land on one end: the free one topples, the locked one
    // keeps its tilt.
    box("Ground", {0, 0, 0}, {20, 1, 10});
    const glm::quat tilt = glm::angleAxis(glm::radians(30.0f), glm::vec3(0, 0, 1));
    SceneObject& free = capsuleBody("Free", {-4, 3, 0});
    free.require<RigidBody>().setRotationLocks(glm::bvec3(false));
    free.setRotation(tilt);
    SceneObject& locked = capsuleBody("Locked", {4, 3, 0});
    locked.setRotation(tilt);
    const glm::quat start = locked.rotation();
    step(100);
    EXPECT_GT(glm::angle(free.rotation() * glm::inverse(start)), 0.5f);
    EXPECT_LT(glm::angle(locked.rotation() * glm::inverse(start)), 1e-3f);
    locked.require<RigidBody>().setAngularVelocity({0, 0, 2});
    EXPECT_EQ(locked.require<RigidBody>().angularVelocity(), glm::vec3(0.0f));
}

TEST_F(PhysicsTest, SwappingTheCapsuleForABoxKeepsTheBodyGoing) {
    // The runner slides: its capsule is switched off and a low box on.
    box("Ground", {0, 0, 0}, {10, 1, 40});
    SceneObject& runner = world.create("Runner");
    runner.setPosition({0, 1.5f, 0});
    runner.add<Recorder>();
    auto& rb = runner.add<RigidBody>();
    rb.lockAllRotation();
    auto& capsule = runner.add<CapsuleCollider>(0.5f, 2.0f);
    auto& slideBox = runner.add<BoxCollider>(glm::vec3(1, 1, 1));
    slideBox.setCentre({0, -0.5f, 0});
    slideBox.setEnabled(false);
    SceneObject& bar = box("Bar", {0, 2.3f, 5}, {4, 0.5f, 1}, true);
    step(10);
    EXPECT_EQ(slideBox.attachedBody(), nullptr);
    EXPECT_EQ(capsule.attachedBody(), &rb);

    rb.setVelocity({0, -0.5f, 0});
    capsule.setEnabled(false);
    slideBox.setEnabled(true);
    EXPECT_EQ(slideBox.attachedBody(), &rb);
    EXPECT_EQ(rb.velocity(), glm::vec3(0, -0.5f, 0));
    for (int i = 0; i < 50; ++i) {  // game code runs it 7 m under the bar and beyond
        runner.translate({0, 0, 0.14f});
        step();
    }
    EXPECT_GT(runner.position().z, 6.5f);
    EXPECT_NEAR(runner.position().y, 1.5f, 0.05f);
    EXPECT_TRUE(logOf(bar).empty());  // the low box passed under the bar; the capsule would not
    auto found = physics.overlapSphere(runner.position() + glm::vec3(0, -0.5f, 0), 0.2f);
    EXPECT_EQ(found, std::vector<Collider*>{&slideBox});

    // Both enabled: the first enabled one is simulated, the other waits.
    capsule.setEnabled(true);
    EXPECT_EQ(capsule.attachedBody(), nullptr);
    slideBox.setEnabled(false);
    EXPECT_EQ(capsule.attachedBody(), &rb);
}

TEST_F(PhysicsTest, ABodyAddedAfterItsColliderOrRemovedLeavesAVolume) {
    SceneObject& o = world.create("Thing");
    o.setPosition({0, 5, 0});
    auto& sphere = o.add<SphereCollider>();
    EXPECT_EQ(physics.bodyCount(), 0u);
    auto& rb = o.add<RigidBody>();
    EXPECT_EQ(sphere.attachedBody(), &rb);
    step(10);
    EXPECT_LT(o.position().y, 5.0f);
    world.destroyComponent(rb);
    EXPECT_TRUE(sphere.registered());
    EXPECT_EQ(sphere.attachedBody(), nullptr);
    float y = o.position().y;
    step(10);
    EXPECT_EQ(o.position().y, y);  // a volume now: nothing moves it
}

TEST_F(PhysicsTest, WithoutAPhysicsWorldCollidersDoNothing) {
    World bare;
    SceneObject& o = bare.create("Thing");
    auto& c = o.add<BoxCollider>();
    auto& rb = o.add<RigidBody>();
    rb.addForce({0, 1, 0}, ForceMode::Impulse);
    bare.frame(0.02f);
    EXPECT_FALSE(c.registered());
    EXPECT_FALSE(rb.simulated());
    EXPECT_EQ(o.position(), glm::vec3(0.0f));
}

}  // namespace
}  // namespace engine::testing
