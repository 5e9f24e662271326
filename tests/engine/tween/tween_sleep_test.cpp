// Sleeping tweens: an object far from the wake zone's centre stops advancing and catches up,
// frame by frame, when it comes near or when its pose is read, so it ends exactly where an
// object that never slept ends.
#include <gtest/gtest.h>

#include <functional>

#include "engine/core/world.h"
#include "engine/tween/tweens.h"

using engine::SceneObject;
using engine::Tweens;
using engine::World;

namespace {

// A ping-pong chain (each leg's completion starts the next, as the game's sweeps do), a
// delayed punch chain on a child and an endless incremental spin, on an object 100 units out.
struct Scene {
    World world;
    Tweens& tw = world.addSubsystem<Tweens>();
    SceneObject& centre = world.create("Camera");
    SceneObject& root = world.create("Sweep");
    SceneObject& arm = world.create("Arm", &root);
    SceneObject& spin = world.create("Spin");
    int legs = 0;

    explicit Scene(bool sleeping) {
        tw.setSleepingEnabled(sleeping);
        tw.setWakeZone(centre.handle(), 50.0f);
        root.setPosition({0, 1, 100});
        spin.setPosition({2, 1, 100});
        leg(3.0f);
        punch();
        tw.rotateLocal(spin, glm::vec3(0, 0, 350), 0.3f).ease(engine::Ease::Linear).loops(-1, engine::LoopType::Incremental);
        tw.sleepWhenFar(root);
        tw.sleepWhenFar(arm);
        tw.sleepWhenFar(spin);
    }
    void leg(float x) {
        tw.move(root, {x, 1, 100}, 0.7f).ease(engine::Ease::InOutSine).onComplete([this, x] {
            ++legs;
            leg(-x);
        });
    }
    void punch() {
        tw.moveLocal(arm, glm::vec3(0), 0.1f).delay(0.1f).onComplete([this] {
            tw.moveLocal(arm, glm::vec3(2.6f, 0, 0), 0.75f).delay(0.2f).onComplete([this] { punch(); });
        });
    }
    void frame(int i) { world.frame(i % 4 == 0 ? 1.0f / 45.0f : 1.0f / 60.0f); }
};

TEST(TweenSleep, ASleepingObjectEndsExactlyWhereAnAwakeOneDoes) {
    Scene awake(false), asleep(true);
    int i = 0;
    for (; i < 300; ++i) {
        awake.frame(i);
        asleep.frame(i);
    }
    EXPECT_EQ(asleep.tw.sleepingCount(), 3u);
    EXPECT_EQ(asleep.legs, 0);  // nothing ran while asleep...
    // ...but a read catches up, exactly, and the object sleeps on.
    EXPECT_EQ(asleep.arm.position(), awake.arm.position());
    EXPECT_EQ(asleep.spin.localRotation(), awake.spin.localRotation());
    EXPECT_EQ(asleep.legs, awake.legs);
    EXPECT_EQ(asleep.tw.sleepingCount(), 3u);
    for (; i < 500; ++i) {
        awake.frame(i);
        asleep.frame(i);
    }
    // The centre comes near: awake from then on, frame for frame the same.
    awake.centre.setPosition({0, 0, 80});
    asleep.centre.setPosition({0, 0, 80});
    for (; i < 800; ++i) {
        awake.frame(i);
        asleep.frame(i);
        ASSERT_EQ(asleep.tw.sleepingCount(), 0u);
        ASSERT_EQ(asleep.root.localPosition(), awake.root.localPosition()) << "frame " << i;
        ASSERT_EQ(asleep.arm.localPosition(), awake.arm.localPosition()) << "frame " << i;
        ASSERT_EQ(asleep.spin.localRotation(), awake.spin.localRotation()) << "frame " << i;
    }
    EXPECT_EQ(asleep.legs, awake.legs);
    EXPECT_GT(awake.legs, 10);
    EXPECT_EQ(asleep.tw.activeCount(), awake.tw.activeCount());
}

TEST(TweenSleep, KillingOrDestroyingASleepingObjectEndsItsTweensAsItWouldAwake) {
    Scene s(true);
    for (int i = 0; i < 60; ++i) s.frame(i);
    ASSERT_EQ(s.tw.sleepingCount(), 3u);
    EXPECT_EQ(s.tw.tweensOf(s.spin), 1u);
    EXPECT_EQ(s.tw.killTweensOf(s.spin), 1);
    s.world.destroy(s.root);  // with its arm
    for (int i = 0; i < 3; ++i) s.frame(i);
    EXPECT_EQ(s.tw.sleepingCount(), 0u);
    EXPECT_EQ(s.tw.activeCount(), 0u);
    // Moving the centre afterwards finds nothing to wake.
    s.centre.setPosition({0, 0, 100});
    s.frame(0);
    EXPECT_EQ(s.tw.activeCount(), 0u);
}

}  // namespace
