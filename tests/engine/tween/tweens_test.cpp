/*
 * Checks the tween engine by stepping a world through fixed frames of 1/60 s and comparing poses,
 * handles and callback counts with values worked out by hand. The fixture gives each test a fresh
 * world with a tween subsystem and one root object, so tweens and objects don't leak between
 * tests; the static default curve does and must be put back. Positions part-way are compared
 * within a tolerance, while many end values are compared with ==, because a finished tween must
 * land on its target exactly. Lengths are given in seconds or frames, and a tween of 0.5 s is
 * expected to finish on its 30th frame.
 */
#include "engine/tween/tweens.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/tween/ui_tweens.h"
#include "engine/ui/ui_rect.h"

using engine::Axis;
using engine::Ease;
using engine::LoopType;
using engine::SceneObject;
using engine::Space;
using engine::TweenHandle;
using engine::Tweens;
using engine::World;

namespace {
constexpr float kDt = 1.0f / 60.0f;

class TweenTest : public ::testing::Test {
protected:
    // Declaration order matters: tw and obj are references into world, so world has to be
    // constructed before them.
    World world;
    Tweens& tw = world.addSubsystem<Tweens>();
    SceneObject& obj = world.create("Obstacle");

    void frames(int n) {
        for (int i = 0; i < n; ++i) world.frame(kDt);
    }
    // Rounds to the nearest frame, so 0.5 s is 30 frames and 0.25 s is 15. Truncating could lose a
    // frame when the float division lands just below a whole number, and the == checks on end
    // values would then fail.
    void seconds(float s) { frames(static_cast<int>(std::lround(s / kDt))); }
};

void expectNear(glm::vec3 a, glm::vec3 b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}
}  // namespace

TEST(Easing, EveryCurveStartsAtZeroAndEndsAtOne) {
    for (Ease e : engine::kAllEases) {
        SCOPED_TRACE(std::string(engine::easeName(e)));
        EXPECT_EQ(engine::evaluate(e, 0.0f), 0.0f);
        EXPECT_EQ(engine::evaluate(e, 1.0f), 1.0f);
        EXPECT_EQ(engine::evaluate(e, -0.5f), 0.0f);  // clamped
        EXPECT_EQ(engine::evaluate(e, 1.5f), 1.0f);
        // Every in-out curve is point-symmetric about its middle.
        if (engine::easeName(e).starts_with("InOut")) {
            // Symmetry about (0.5, 0.5) means the values at t and 1 - t add up to 1, which is
            // checked here for 0.2 and 0.8.
            EXPECT_NEAR(engine::evaluate(e, 0.5f), 0.5f, 1e-5f);
            EXPECT_NEAR(engine::evaluate(e, 0.2f) + engine::evaluate(e, 0.8f), 1.0f, 1e-5f);
        }
    }
    // A few known middles: the families are not mixed up.
    struct Mid {
        Ease e;
        float t, v;
    };
    // Power curves give 0.5 to the power of their degree, so InCubic is 0.125, and an Out curve is
    // one minus its In twin, 0.875. OutSine at a third is sin(30 degrees) = 0.5. OutBounce first
    // touches 1 at 1/2.75, the end of its first arc.
    for (Mid m : {Mid{Ease::Linear, 0.3f, 0.3f}, Mid{Ease::InQuad, 0.5f, 0.25f}, Mid{Ease::OutQuad, 0.5f, 0.75f},
                  Mid{Ease::InCubic, 0.5f, 0.125f}, Mid{Ease::OutCubic, 0.5f, 0.875f}, Mid{Ease::InQuart, 0.5f, 0.0625f},
                  Mid{Ease::InQuint, 0.5f, 0.03125f}, Mid{Ease::InExpo, 0.5f, 0.03125f},
                  Mid{Ease::OutSine, 1.0f / 3.0f, 0.5f}, Mid{Ease::OutBounce, 1.0f / 2.75f, 1.0f}}) {
        SCOPED_TRACE(std::string(engine::easeName(m.e)));
        EXPECT_NEAR(engine::evaluate(m.e, m.t), m.v, 1e-5f);
    }
    EXPECT_LT(engine::evaluate(Ease::InBack, 0.2f), 0.0f);   // pulls back first
    EXPECT_GT(engine::evaluate(Ease::OutBack, 0.8f), 1.0f);  // overshoots
    EXPECT_GT(engine::evaluate(Ease::OutElastic, 0.1f), 1.0f);
}

// Frame 30 is the middle, frame 59 must still fall short with the handle active, and frame 60
// lands on the target and fires the callback. Ten more frames show that it doesn't fire again.
TEST_F(TweenTest, MoveEndsExactlyAtItsDurationAndCompletesOnce) {
    int done = 0;
    auto h = tw.move(obj, {3, 1, -2}, 1.0f).ease(Ease::Linear).onComplete([&] { ++done; });
    frames(30);
    expectNear(obj.position(), {1.5f, 0.5f, -1.0f});
    frames(29);
    EXPECT_LT(obj.position().x, 3.0f);
    EXPECT_TRUE(h.isActive());
    EXPECT_EQ(done, 0);
    frames(1);
    EXPECT_EQ(obj.position(), glm::vec3(3, 1, -2));  // exactly
    EXPECT_EQ(done, 1);
    EXPECT_FALSE(h.isActive());
    EXPECT_TRUE(h.isComplete());
    frames(10);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(tw.activeCount(), 0u);
}

// The curve is fixed when the tween is created: the default changes twice before the first frame,
// yet each tween keeps the one it started with. Half-way, OutQuad gives 0.75 * 4 = 3 and InQuad
// 0.25 * 4 = 1.
TEST_F(TweenTest, TweensWithoutACurveTakeTheProjectDefault) {
    EXPECT_EQ(Tweens::defaultEase, Ease::OutQuad);
    tw.moveX(obj, 4.0f, 1.0f);
    Tweens::defaultEase = Ease::InQuad;
    auto& other = world.create("Other");
    tw.moveX(other, 4.0f, 1.0f);
    // The default is static and outlives this test's world, so it is restored for the tests that
    // run afterwards.
    Tweens::defaultEase = Ease::OutQuad;
    seconds(0.5f);
    EXPECT_NEAR(obj.position().x, 3.0f, 1e-4f);
    EXPECT_NEAR(other.position().x, 1.0f, 1e-4f);
}

// The x tween works in world space: the runner goes from 10 to 3, which is -7 local under a parent
// at 10. Six steps of 1 along z survive only if each tween writes back nothing but its own axis.
TEST_F(TweenTest, OneAxisMoveLeavesTheOtherAxesToWhoeverDrivesThem) {
    auto& parent = world.create("Track");
    parent.setPosition({10, 0, 0});
    auto& runner = world.create("Runner", &parent);
    tw.moveX(runner, 3.0f, 0.1f).ease(Ease::Linear);  // world x
    tw.moveY(runner, 2.0f, 0.1f, Space::Local).ease(Ease::Linear);
    for (int i = 0; i < 6; ++i) {
        runner.translate({0, 0, 1});  // the runner runs on meanwhile
        world.frame(kDt);
    }
    expectNear(runner.position(), {3, 2, 6});
    expectNear(runner.localPosition(), {-7, 2, 6});
}

TEST_F(TweenTest, IncrementalLoopsAddTheChangeAgain) {
    // +90 degrees per loop, three loops.
    auto turn = tw.rotateLocal(obj, glm::vec3(0, 90, 0), 1.0f).ease(Ease::Linear).loops(3, LoopType::Incremental);
    // One and a half loops of 90 degrees make 135, with one loop completed.
    seconds(1.5f);
    EXPECT_NEAR(obj.localEulerAngles().y, 135.0f, 1e-2f);
    EXPECT_EQ(turn.completedLoops(), 1);
    seconds(1.5f);
    EXPECT_NEAR(obj.localEulerAngles().y, 270.0f, 1e-2f);
    EXPECT_TRUE(turn.isComplete());

    // An endless turn towards 350 on two axes from 0 is -10 degrees per axis and loop.
    auto& wheel = world.create("Wheel");
    tw.rotateLocal(wheel, glm::vec3(350, 0, 350), 0.5f).ease(Ease::Linear).loops(-1, LoopType::Incremental);
    // An endless relative drift of +1 per loop.
    auto& drift = world.create("Drift");
    auto driftTween = tw.moveX(drift, 1.0f, 1.0f).relative().ease(Ease::Linear).loops(-1, LoopType::Incremental);
    // Two loops of 0.5 s turn the wheel by -20 degrees on each axis, which reads back as 340.
    seconds(1.0f);
    expectNear(wheel.localEulerAngles(), {340, 0, 340}, 1e-2f);
    seconds(4.5f);
    EXPECT_NEAR(drift.position().x, 5.5f, 1e-3f);
    EXPECT_EQ(tw.tweensOf(wheel), 1u);
    // Lowering the loop count below the loops already played ends the drift with this loop.
    driftTween.loops(2, LoopType::Incremental);
    // Five loops are already done and the sixth is half-way at 5.5, so the drift runs on to 6
    // instead of jumping back to where a count of 2 would have ended.
    seconds(0.5f);
    EXPECT_TRUE(driftTween.isComplete());
    EXPECT_NEAR(drift.position().x, 6.0f, 1e-3f);
}

TEST_F(TweenTest, YoyoAndRestartLoops) {
    auto& b = world.create("B");
    auto yoyo = tw.moveX(obj, 2.0f, 1.0f).ease(Ease::Linear).loops(2, LoopType::Yoyo);
    tw.moveX(b, 2.0f, 1.0f).ease(Ease::Linear).loops(2, LoopType::Restart);
    // Both are half-way through their second loop and read 1, yoyo on its way back and restart on
    // its way out again. The last half second tells them apart: 0 against 2.
    seconds(1.5f);
    EXPECT_NEAR(obj.position().x, 1.0f, 1e-4f);
    EXPECT_NEAR(b.position().x, 1.0f, 1e-4f);
    seconds(0.5f);
    EXPECT_EQ(obj.position().x, 0.0f);  // back home exactly
    EXPECT_EQ(b.position().x, 2.0f);
    EXPECT_TRUE(yoyo.isComplete());
}

TEST_F(TweenTest, FromTweensShowTheGivenValueAtOnceAndEndAtTheCurrentOne) {
    obj.setLocalScale(glm::vec3(2));
    tw.scale(obj, 0.0f, 1.0f).from().ease(Ease::OutBack);
    EXPECT_EQ(obj.localScale(), glm::vec3(0));  // before any frame
    auto& b = world.create("B");
    b.setPosition({5, 0, 0});
    // relative() is called after from(), and the value shown must take both into account: the
    // start is 5 - 2 = 3, not -2, and the end is the current 5. With the delay, half-way comes at
    // 1.0 s, where x is 4.
    tw.moveX(b, -2.0f, 1.0f).from().relative().ease(Ease::Linear).delay(0.5f);
    EXPECT_EQ(b.position().x, 3.0f);
    seconds(0.5f);
    EXPECT_EQ(b.position().x, 3.0f);  // held through the delay
    seconds(0.5f);
    EXPECT_NEAR(b.position().x, 4.0f, 1e-4f);
    seconds(0.5f);
    EXPECT_EQ(obj.localScale(), glm::vec3(2));
    EXPECT_EQ(b.position().x, 5.0f);
}

// Killed half-way, a tween stays at 1 without a callback; killed with completing, it jumps to 2
// and calls back once. The further second shows that neither moves any more.
TEST_F(TweenTest, KillWithAndWithoutCompleting) {
    struct Case {
        bool complete;
        float x;
        int calls;
    };
    for (Case c : {Case{false, 1.0f, 0}, Case{true, 2.0f, 1}}) {
        SCOPED_TRACE(c.complete);
        // Both cases share obj, so the second must not start from where the first left it.
        obj.setPosition({0, 0, 0});
        int calls = 0;
        auto h = tw.moveX(obj, 2.0f, 1.0f).ease(Ease::Linear).onComplete([&] { ++calls; });
        seconds(0.5f);
        h.kill(c.complete);
        EXPECT_FALSE(h.isActive());
        EXPECT_EQ(h.isComplete(), c.complete);
        EXPECT_NEAR(obj.position().x, c.x, 1e-4f);
        seconds(1.0f);
        EXPECT_NEAR(obj.position().x, c.x, 1e-4f);
        EXPECT_EQ(calls, c.calls);
        h.kill(true);  // a second kill is harmless
        EXPECT_EQ(calls, c.calls);
    }
    // Killing an endless loop with completing ends the current loop; by target, every tween.
    auto endless = tw.moveX(obj, 1.0f, 1.0f).relative().ease(Ease::Linear).loops(-1, LoopType::Incremental);
    tw.scale(obj, 3.0f, 2.0f);
    seconds(1.5f);
    // The drift starts at 2, left there by the second case, and is at 3.5 after one and a half
    // loops; completing takes it to the end of the current loop, 4. The scale tween jumps to its
    // target of 3 although a quarter of its time is left. The result counts both tweens.
    EXPECT_EQ(tw.killTweensOf(obj, true), 2);
    EXPECT_NEAR(obj.position().x, 4.0f, 1e-4f);
    EXPECT_EQ(obj.localScale(), glm::vec3(3));
    EXPECT_EQ(tw.tweensOf(obj), 0u);
}

TEST_F(TweenTest, ATweenDiesSilentlyWithItsTarget) {
    int calls = 0;
    auto h = tw.move(obj, {1, 1, 1}, 1.0f).onComplete([&] { ++calls; });
    auto& child = world.create("Child", &obj);
    auto c = tw.scale(child, 2.0f, 1.0f).onComplete([&] { ++calls; });
    frames(3);
    // Destroying the parent takes the child along, so both tweens must end, neither counting as
    // complete nor calling back.
    world.destroyNow(obj);
    EXPECT_FALSE(h.isActive());
    EXPECT_FALSE(c.isActive());
    EXPECT_FALSE(h.isComplete());
    h.kill(true);
    // Calls on the handle of a dead tween must do nothing, even chained ones that would otherwise
    // change its curve, start value or callback.
    h.ease(Ease::InBack).delay(1).loops(3).from().onComplete([] {});
    seconds(2.0f);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(tw.activeCount(), 0u);
    // Handles outlive the subsystem too.
    auto* w2 = new World;
    auto& t2 = w2->addSubsystem<Tweens>();
    auto& o2 = w2->create("O");
    auto h2 = t2.moveX(o2, 1.0f, 1.0f);
    delete w2;
    EXPECT_FALSE(h2.isActive());
    h2.kill(true);
}

// Deactivating an object doesn't pause its tweens: 18 frames later it has arrived.
TEST_F(TweenTest, InactiveTargetsKeepTicking) {
    obj.setActive(false);
    tw.moveY(obj, -110.0f, 0.3f);
    seconds(0.3f);
    EXPECT_EQ(obj.position().y, -110.0f);
}

// The object is moved to 1 during the delay. At 0.75 s the tween is half-way from 1 to 2, so 1.5;
// a start read at creation would give 1. A tween waiting out its delay already counts as playing.
TEST_F(TweenTest, DelayedTweensReadTheirStartWhenTheDelayEnds) {
    auto h = tw.moveX(obj, 2.0f, 0.5f).ease(Ease::Linear).delay(0.5f);
    seconds(0.25f);
    EXPECT_EQ(obj.position().x, 0.0f);
    obj.setPosition({1, 0, 0});
    EXPECT_TRUE(h.isPlaying());
    seconds(0.5f);
    EXPECT_NEAR(obj.position().x, 1.5f, 1e-4f);
    seconds(0.25f);
    EXPECT_EQ(obj.position().x, 2.0f);
}

TEST_F(TweenTest, ScaledTweensStopWithTheTimeScaleAndUnscaledOnesGoOn) {
    auto& b = world.create("B");
    world.time().timeScale = 0;
    auto scaled = tw.moveX(obj, 1.0f, 0.5f);
    auto real = tw.moveX(b, 1.0f, 0.5f).unscaled().delay(0.25f);
    // The unscaled tween needs 0.25 s of delay plus 0.5 s of motion, all in real time, while the
    // scaled one stays active without moving.
    seconds(0.75f);
    EXPECT_EQ(obj.position().x, 0.0f);
    EXPECT_TRUE(scaled.isActive());
    EXPECT_EQ(b.position().x, 1.0f);
    EXPECT_TRUE(real.isComplete());
    world.time().timeScale = 2;
    // At double speed, 0.25 s of frames is worth 0.5 s of tween time, the scaled tween's whole
    // length. The same holds for the resumed tween below.
    seconds(0.25f);
    EXPECT_EQ(obj.position().x, 1.0f);
    // Paused tweens hold.
    auto p = tw.moveX(b, 5.0f, 0.5f);
    p.pause();
    seconds(1.0f);
    EXPECT_TRUE(p.isActive());
    // A paused tween is still active but not playing; the two states are separate.
    EXPECT_FALSE(p.isPlaying());
    EXPECT_EQ(b.position().x, 1.0f);
    p.play();
    seconds(0.25f);
    EXPECT_EQ(b.position().x, 5.0f);
}

TEST_F(TweenTest, ShakeStraysWithinItsStrengthAndEndsAtTheOrigin) {
    // A fixed seed makes the shake repeatable, so the lower bound on the furthest distance below
    // doesn't depend on chance.
    obj.world().random().seed(7);
    obj.setPosition({0, 5, -10});
    auto h = tw.shakePosition(obj, 0.5f, 0.5f, 10, 90.0f, false, true);
    float furthest = 0;
    for (int i = 0; i < 29; ++i) {
        world.frame(kDt);
        float d = glm::length(obj.position() - glm::vec3(0, 5, -10));
        EXPECT_LE(d, 0.5f + 1e-4f);
        furthest = std::max(furthest, d);
    }
    // Guards against a shake that passes the upper limit simply by hardly moving.
    EXPECT_GT(furthest, 0.2f);
    world.frame(kDt);
    EXPECT_EQ(obj.position(), glm::vec3(0, 5, -10));
    EXPECT_TRUE(h.isComplete());
    // Snapping shakes land on whole numbers.
    tw.shakePosition(obj, 0.2f, 3.0f, 20, 90.0f, true);
    for (int i = 0; i < 6; ++i) {
        world.frame(kDt);
        glm::vec3 p = obj.position();
        EXPECT_EQ(p, glm::round(p));
    }
}

TEST_F(TweenTest, RotationsTakeTheShortestPath) {
    // From 340 to 10 is +30 degrees through 0, with 355 half-way; the long way round would pass
    // 175 there.
    obj.setLocalEulerAngles({0, 340, 0});
    tw.rotateLocal(obj, glm::vec3(0, 10, 0), 1.0f).ease(Ease::Linear);
    seconds(0.5f);
    EXPECT_NEAR(obj.localEulerAngles().y, 355.0f, 1e-2f);  // through 0, not back through 180
    seconds(0.5f);
    EXPECT_NEAR(obj.localEulerAngles().y, 10.0f, 1e-2f);
    // Quaternion form, world space, under a turned parent.
    auto& parent = world.create("Pivot");
    parent.setEulerAngles({0, 90, 0});
    auto& arm = world.create("Arm", &parent);
    glm::quat target = glm::angleAxis(glm::radians(-30.0f), glm::vec3(0, 0, 1));
    tw.rotate(arm, target, 0.5f);
    seconds(0.5f);
    // A quaternion and its negative are the same rotation, so the absolute dot product is compared
    // with 1. The world rotation has to match, which under the turned parent differs from the
    // local one.
    EXPECT_NEAR(std::abs(glm::dot(arm.rotation(), target)), 1.0f, 1e-5f);
}

TEST_F(TweenTest, LookAtTurnsForwardTowardsThePoint) {
    obj.setPosition({0, 0, 0});
    tw.lookAt(obj, {5, 0, 5}, 0.1f).ease(Ease::Linear);
    // Three of six frames make half of a 45 degree turn, where x is about sin(22.5 degrees) =
    // 0.38; the bounds only ask that the turn is under way and not finished.
    frames(3);
    glm::vec3 f = obj.forward();
    EXPECT_GT(f.x, 0.1f);
    EXPECT_LT(f.x, 0.6f);
    frames(3);
    expectNear(obj.forward(), glm::normalize(glm::vec3(1, 0, 1)));
}

TEST_F(TweenTest, ChainedTweensFromCompletionCallbacks) {
    // A sweep that turns round at each end: exactly one tween runs at any time, even while
    // the callbacks grow the pool by creating many other tweens.
    int turns = 0;
    // A std::function can call itself through the reference capture. x is captured by value
    // because the parameter is gone by the time the completion callback runs.
    std::function<void(float)> sweep = [&](float x) {
        ++turns;
        for (int i = 0; i < 20; ++i) tw.scale(world.create("Spark"), 0.0f, 0.1f);
        tw.moveX(obj, x, 0.5f).ease(Ease::InOutSine).onComplete([&, x] { sweep(-x); });
    };
    sweep(2.0f);
    for (int i = 0; i < 5; ++i) {
        seconds(0.5f);
        EXPECT_EQ(tw.tweensOf(obj), 1u);
        // The next leg starts inside the callback, yet the object still stands at the end of the
        // last one: a tween created there first advances in the following frame.
        EXPECT_NEAR(std::abs(obj.position().x), 2.0f, 1e-4f);
    }
    // The first call plus one for each of the five finished legs.
    EXPECT_EQ(turns, 6);
}

TEST_F(TweenTest, ThrowingCallbacksAreLoggedWithTheTargetAndTheFrameGoesOn) {
    engine::LogCapture cap;
    auto& b = world.create("Coin", &obj);
    int calls = 0;
    tw.moveX(b, 1.0f, 0.1f).onComplete([] { throw std::runtime_error("boom"); });
    tw.moveX(obj, 1.0f, 0.1f).onComplete([&] { ++calls; });
    // With the default OutQuad the setter gets about 0.31 in the first frame and 0.56 in the
    // second, where it throws. That ends the tween without completing it, so the error is logged
    // once and not again in later frames.
    auto bad = tw.to(
        obj, [] { return 0.0f; }, [](float v) { if (v > 0.5f) throw std::runtime_error("bad value"); }, 1.0f, 0.1f);
    seconds(0.2f);
    EXPECT_EQ(cap.count(engine::LogLevel::Error, "tween completion on 'Obstacle/Coin': boom"), 1);
    EXPECT_EQ(cap.count(engine::LogLevel::Error, "tween update on 'Obstacle': bad value"), 1);
    EXPECT_FALSE(bad.isActive());
    EXPECT_FALSE(bad.isComplete());
    EXPECT_EQ(calls, 1);
    // An empty getter is refused when the tween is created, not at its first update.
    EXPECT_THROW(tw.to(obj, std::function<float()>{}, [](float) {}, 1.0f, 1.0f), std::invalid_argument);
}

TEST_F(TweenTest, ValueTweensAndTheAnchoredPositionHelper) {
    float alpha = 1.0f;
    tw.to(obj, [&] { return alpha; }, [&](float v) { alpha = v; }, 0.0f, 0.5f).ease(Ease::Linear).snapping();
    auto& button = world.create("Button");
    auto& rect = button.add<engine::UiRect>();
    auto fan = engine::tweenAnchorPos(rect, {0, -110}, 0.3f);
    button.setActive(false);  // hidden at once, still slides home
    // At 0.2 s of 0.5 the linear value is 0.6, which snapping rounds to 1 before the setter sees
    // it.
    seconds(0.2f);
    EXPECT_EQ(alpha, 1.0f);  // 0.6, snapped
    seconds(0.3f);
    EXPECT_EQ(alpha, 0.0f);
    EXPECT_EQ(rect.anchoredPosition, glm::vec2(0, -110));
    EXPECT_TRUE(fan.isComplete());
    // The helper's tween dies with the rectangle, silently.
    engine::LogCapture cap;
    auto back = engine::tweenAnchorPos(rect, {0, 0}, 0.3f);
    frames(2);
    // Only the component goes while its object lives on, so the tween must be tied to the
    // rectangle itself and not just to the button.
    button.removeComponent(rect);
    EXPECT_FALSE(back.isActive());
    seconds(0.5f);
    EXPECT_FALSE(cap.contains("tween"));
}
