// The runner in small worlds of its own: swipes, lanes, jump and slide, coins, enemies, the
// finish line, the castle and the run's end.
#include <gtest/gtest.h>

#include <algorithm>

#include "content/track_obstacles.h"
#include "engine/core/log.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particle_system.h"
#include "runner/player_animator.h"
#include "runner/runner_fixture.h"
#include "runner/splash_effect.h"

using test::RunnerWorld;
using zavtik::Direcation;
using zavtik::UIManager;

namespace {

bool anim(const zavtik::Player& p, const char* name) { return p.aim->getBool(name); }

}  // namespace

TEST(RunnerPlayer, SwipesBeforeTheRunStartsDoNothing) {
    RunnerWorld r;
    r.frames(5);
    r.clearSound();
    for (auto d : {Direcation::Left, Direcation::Right, Direcation::Up, Direcation::Down}) r.swipe(d);
    r.frames(10);
    auto& p = r.player();
    EXPECT_NEAR(r.runnerObj().position().x, 0.0f, 1e-4);
    EXPECT_NEAR(r.runnerObj().position().z, 0.0f, 1e-4);
    EXPECT_FLOAT_EQ(r.camera().position().x, 0.0f);
    EXPECT_TRUE(p.capsuleCollider->enabled());
    EXPECT_FALSE(p.boxCollider->enabled());
    EXPECT_FALSE(p.isSliding);
    EXPECT_EQ(r.lastSound(), "");
    EXPECT_TRUE(p.isGrounded);
}

TEST(RunnerPlayer, StartingRunsForwardAtItsSpeed) {
    RunnerWorld r;
    r.start();
    EXPECT_TRUE(r.player().isGameStart);
    EXPECT_TRUE(anim(r.player(), "Run"));
    const float z0 = r.runnerObj().position().z;
    r.seconds(1.0);
    EXPECT_NEAR(r.runnerObj().position().z - z0, zavtik::kRunnerSpeed, 0.05);
    // The camera keeps its distance along the track.
    EXPECT_NEAR(r.camera().position().z, r.runnerObj().position().z + zavtik::kCameraBehind, 1e-4);
}

TEST(RunnerPlayer, LanesTweenInATenthOfASecondAndStopAtTheEdges) {
    RunnerWorld r;
    r.start();
    r.swipe(Direcation::Left);
    EXPECT_EQ(r.lastSound(), "SwipeLeft");
    EXPECT_FLOAT_EQ(r.player().newPos.x, -3.0f);
    r.frames(2);  // 0.04 s of a linear 0.1 s tween
    EXPECT_NEAR(r.runnerObj().position().x, -1.2f, 0.05);
    r.frames(4);
    EXPECT_FLOAT_EQ(r.runnerObj().position().x, -3.0f);
    r.clearSound();
    r.swipe(Direcation::Left);  // already in the leftmost lane: the sound, and x stays
    EXPECT_EQ(r.lastSound(), "SwipeLeft");
    r.frames(6);
    EXPECT_FLOAT_EQ(r.runnerObj().position().x, -3.0f);
    r.swipe(Direcation::Right);
    EXPECT_EQ(r.lastSound(), "SwipeRight");
    r.frames(1);
    r.swipe(Direcation::Right);  // steps on from the lane the first one goes to
    EXPECT_FLOAT_EQ(r.player().newPos.x, 3.0f);
    r.frames(10);
    EXPECT_FLOAT_EQ(r.runnerObj().position().x, 3.0f);
}

TEST(RunnerPlayer, JumpChangesTheVelocityOnceAndOnlyFromTheGround) {
    RunnerWorld r;
    r.start();
    auto& p = r.player();
    ASSERT_TRUE(p.isGrounded);
    r.clearSound();
    const float vy = p.rb->velocity().y;
    r.swipe(Direcation::Up);
    EXPECT_FALSE(p.isGrounded);
    EXPECT_EQ(r.lastSound(), "SwipeUP");
    EXPECT_TRUE(anim(p, "Jump"));
    EXPECT_FALSE(anim(p, "Run"));
    r.frames(1);
    // jumpForce x 20 x step up, less one step of gravity, whatever the mass.
    EXPECT_NEAR(p.rb->velocity().y - vy, zavtik::kRunnerJumpForce * 20 * RunnerWorld::kDt - 9.81f * RunnerWorld::kDt,
                0.05);
    r.frames(10);
    EXPECT_FALSE(p.isGrounded);
    EXPECT_GT(r.runnerObj().position().y, 1.0f);
    r.clearSound();
    const float before = p.rb->velocity().y;
    r.swipe(Direcation::Up);  // airborne: nothing, no sound
    EXPECT_EQ(r.lastSound(), "");
    EXPECT_FLOAT_EQ(p.rb->velocity().y, before);
    // It clears a 1.5-unit barrier: the peak is higher than that.
    float peak = 0;
    for (int i = 0; i < 60; ++i) {
        r.frames(1);
        peak = std::max(peak, r.runnerObj().position().y);
    }
    EXPECT_GT(peak, 1.6f);
    EXPECT_TRUE(p.isGrounded);  // landed: the probe and the ground contact agree
    EXPECT_TRUE(anim(p, "Run"));
    EXPECT_FALSE(anim(p, "Jump"));
}

TEST(RunnerPlayer, DownInTheAirSlamsAndSlidesAndTheSlideEndsByItsAnimation) {
    RunnerWorld r;
    r.start();
    auto& p = r.player();
    r.swipe(Direcation::Up);
    r.frames(8);
    ASSERT_FALSE(p.isGrounded);
    r.clearSound();
    const float vy = p.rb->velocity().y;
    r.swipe(Direcation::Down);
    EXPECT_NEAR(p.rb->velocity().y - vy, -zavtik::kRunnerJumpForce * 2 / zavtik::kRunnerMass, 1e-3);
    EXPECT_EQ(r.lastSound(), "SwipeDown");
    EXPECT_TRUE(p.isSliding);
    EXPECT_TRUE(anim(p, "Slide"));
    EXPECT_FALSE(p.capsuleCollider->enabled());
    EXPECT_TRUE(p.boxCollider->enabled());
    // Down again in the air: another slam and the sound again, though a slide is on.
    r.frames(1);
    if (!p.isGrounded) {
        r.clearSound();
        r.swipe(Direcation::Down);
        EXPECT_EQ(r.lastSound(), "SwipeDown");
    }
    r.seconds(zavtik::kSlideSeconds + 0.1);
    EXPECT_FALSE(p.isSliding);
    EXPECT_FALSE(anim(p, "Slide"));
    EXPECT_TRUE(p.capsuleCollider->enabled());
    EXPECT_FALSE(p.boxCollider->enabled());
    EXPECT_TRUE(p.isGrounded);
}

TEST(RunnerPlayer, DownOnTheGroundSlidesSilentlyAndASecondDownOnlySwapsTheShapes) {
    RunnerWorld r;
    r.start();
    auto& p = r.player();
    r.clearSound();
    r.swipe(Direcation::Down);
    EXPECT_TRUE(p.isSliding);
    EXPECT_TRUE(p.boxCollider->enabled());
    EXPECT_EQ(r.lastSound(), "");
    r.seconds(0.5);
    const float t = p.aim->clipTime("slide");
    p.capsuleCollider->setEnabled(true);  // as if something had stood it up
    p.boxCollider->setEnabled(false);
    r.swipe(Direcation::Down);
    EXPECT_TRUE(p.boxCollider->enabled());
    EXPECT_FALSE(p.capsuleCollider->enabled());
    EXPECT_FLOAT_EQ(p.aim->clipTime("slide"), t);  // the slide goes on, not restarted
    EXPECT_EQ(r.lastSound(), "");
}

TEST(RunnerPlayer, ACoinIsCountedDestroyedAndSparkles) {
    RunnerWorld r;
    auto& coin = r.world->create("coin");
    coin.setTag("Coin");
    coin.setPosition({0, 1, 4});
    coin.add<engine::SphereCollider>(0.5f).setTrigger(true);
    auto coinRef = coin.handle();
    r.start();
    r.seconds(0.7);
    EXPECT_FALSE(coinRef.alive());
    EXPECT_EQ(UIManager::I(*r.world)->GamePlayCoin(), 1);
    EXPECT_EQ(r.named("UIManager/gamePlayCoinText").require<engine::Text>().text, "1");
    EXPECT_TRUE(r.player().coinCollecteEffectPrefab->isPlaying());
}

TEST(RunnerPlayer, AnEnemyHitSplashesKnocksBackAndEndsTheRunOnce) {
    RunnerWorld r;
    auto& enemy = r.box("wall", "Enemy", {0, 1, 5}, {4, 2, 0.5f}, false);
    r.start();
    auto& p = r.player();
    int steps = 0;
    while (p.isGameStart && steps++ < 100) r.frames(1);
    ASSERT_FALSE(p.isGameStart);
    EXPECT_TRUE(p.isGameOver);
    EXPECT_TRUE(anim(p, "Falling"));
    EXPECT_EQ(r.lastSound(), "DeathSound");
    EXPECT_EQ(r.haptics.kinds, std::vector<int>{zavtik::HapticKind::Failure});
    ASSERT_EQ(enemy.childCount(), 1u);
    engine::SceneObject& splash = enemy.child(0);
    EXPECT_NE(splash.get<zavtik::SplashEffect>(), nullptr);
    EXPECT_NEAR(splash.position().z, 5.0f - 0.25f, 0.1);  // on the wall's near face
    EXPECT_LT(p.rb->velocity().z, 0.0f);                  // knocked back towards -z
    EXPECT_EQ(engine::tweens(*r.world).tweensOf(r.camera()), 1u);  // the shake

    // A second hit, by an enemy volume: everything again but the schedule and the shake.
    r.frames(10);
    EXPECT_EQ(engine::tweens(*r.world).tweensOf(r.camera()), 0u);
    auto& fist = r.box("fist", "Enemy", r.runnerObj().position() + glm::vec3(0, 1, 0), {2, 2, 2}, true);
    r.clearSound();
    r.frames(2);
    EXPECT_EQ(fist.childCount(), 1u);
    EXPECT_EQ(r.lastSound(), "DeathSound");
    EXPECT_EQ(r.haptics.kinds.size(), 2u);
    EXPECT_EQ(engine::tweens(*r.world).tweensOf(r.camera()), 0u);

    // The game-over panel 3 s of real time after the first hit, once.
    r.seconds(2.5);
    EXPECT_FALSE(r.panelOn("GameOverPanel"));
    r.seconds(0.4);
    EXPECT_TRUE(r.panelOn("GameOverPanel"));
    EXPECT_TRUE(r.panelOn("coinPanel"));
    EXPECT_FALSE(r.panelOn("HomePanel"));
    r.seconds(3);
    EXPECT_EQ(zavtik::ADSManager::I(*r.world)->Counter(), 2);  // one interstitial occasion
    // Swipes after the hit are ignored.
    const float x = r.runnerObj().position().x;
    r.swipe(Direcation::Left);
    r.frames(10);
    EXPECT_FLOAT_EQ(r.runnerObj().position().x, x);
}

namespace {
// Where the drawn model reaches, in world space: its lowest and highest points, and how far
// along the track its head is from the runner's feet.
struct Reach {
    float low = 1e9f, high = -1e9f, headZ = 0;
};
Reach reachOf(const zavtik::Player& p) {
    Reach out;
    engine::SceneObject& model = *p.CurentPlayerPrefab();
    for (auto* mr : model.getAllInChildren<engine::MeshRenderer>()) {
        const glm::mat4 m = mr->object().worldMatrix();
        for (const auto& v : mr->mesh->vertices()) {
            const float y = (m * glm::vec4(v.position, 1.0f)).y;
            out.low = std::min(out.low, y);
            out.high = std::max(out.high, y);
        }
    }
    out.headZ = model.require("head").position().z - p.object().position().z;
    return out;
}
}  // namespace

// A hit knocks the runner down: every character goes over backwards within a second, lies on
// the road (never in it) with its head towards the camera, and stays down until the panel.
TEST(RunnerPlayer, AHitKnocksEveryCharacterOntoItsBackUntilThePanel) {
    for (int character = 0; character < zavtik::kCharacterCount; ++character) {
        for (bool volume : {false, true}) {
            SCOPED_TRACE(testing::Message() << "character " << character << (volume ? ", enemy volume" : ", enemy body"));
            RunnerWorld r(true, false);
            r.store->setInt("CurentPlayer", character);
            r.world->loadSceneNow(0);
            r.box("wall", "Enemy", {0, 1, 5}, {4, 2, 0.5f}, volume);
            r.start();
            auto& p = r.player();
            const Reach standing = reachOf(p);
            ASSERT_GT(standing.high, 1.7f);
            int steps = 0;
            while (!p.isGameOver && steps++ < 100) r.frames(1);
            ASSERT_TRUE(p.isGameOver);
            const double panelAfter = volume ? 5.0 : 3.0;
            const int downBy = static_cast<int>((zavtik::kFallSeconds + 0.35f) / RunnerWorld::kDt);
            float lowest = 1e9f, highestWhenDown = -1e9f;
            for (int f = 0; !r.panelOn("GameOverPanel"); ++f) {
                ASSERT_LT(f * RunnerWorld::kDt, panelAfter + 0.1);
                r.frames(1);
                const Reach now = reachOf(p);
                lowest = std::min(lowest, now.low);
                if (f >= downBy) {
                    highestWhenDown = std::max(highestWhenDown, now.high);
                    EXPECT_LT(now.headZ, -0.5f) << "frame " << f;  // on its back, head to the camera
                }
            }
            EXPECT_GT(lowest, -0.02f);  // on the road, not in it
            EXPECT_LT(highestWhenDown, 1.0f);
        }
    }
}

TEST(RunnerPlayer, AnEnemyVolumeEndsTheRunAfterFiveSecondsWithoutAShake) {
    RunnerWorld r;
    r.world->time().timeScale = 0.5f;  // the wait is in real time
    auto& enemy = r.box("saw", "Enemy", {0, 1, 3}, {2, 2, 1}, true);
    r.start();
    auto& p = r.player();
    int steps = 0;
    while (p.isGameStart && steps++ < 200) r.frames(1);
    ASSERT_TRUE(p.isGameOver);
    ASSERT_EQ(enemy.childCount(), 1u);
    EXPECT_NEAR(enemy.child(0).position().z, r.runnerObj().position().z, 0.3);  // at the runner
    EXPECT_EQ(engine::tweens(*r.world).tweensOf(r.camera()), 0u);
    r.seconds(4.8);
    EXPECT_FALSE(r.panelOn("GameOverPanel"));
    r.seconds(0.4);
    EXPECT_TRUE(r.panelOn("GameOverPanel"));
}

// The hurdle (Obstacle_Barrier) against the runner, by when the jump starts: seconds before the
// runner's feet would reach its near face (air time 1.33 s). In time it clears it; a little
// early it comes down on the hurdle's top and runs on from there; earlier still it comes down
// in front of it, low on its face, and is hit; running or sliding into it is a hit.
TEST(RunnerPlayer, AnEarlyJumpLandsOnTheHurdleAndOnlyItsFaceHits) {
    struct Case {
        const char* what;
        float lead;  // < 0: no jump
        bool slide;
        bool hit;
    } const cases[] = {
        {"in time", 0.9f, false, false},        {"just clearing", 1.08f, false, false},
        {"early: onto its top", 1.14f, false, false}, {"early: onto its top edge", 1.18f, false, false},
        {"too early: into its face", 1.26f, false, true}, {"no jump", -1, false, true},
        {"sliding", -1, true, true},
    };
    constexpr float kFace = 30.0f - 0.2f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RunnerWorld r;
        zavtik::registerObstacleTemplates(*r.world);
        r.world->instantiate(r.world->templateNamed("Obstacle_Barrier")).setPosition({0, 0, 30});
        r.start();
        auto& p = r.player();
        const float lead = c.lead >= 0 ? c.lead : 0.3f;
        while ((kFace - r.runnerObj().position().z) / zavtik::kRunnerSpeed > lead) r.frames(1);
        if (c.slide) r.swipe(Direcation::Down);
        if (c.lead >= 0) r.swipe(Direcation::Up);
        r.seconds(2.0);
        EXPECT_EQ(p.isGameOver, c.hit);
        if (!c.hit) {
            EXPECT_GT(r.runnerObj().position().z, 32.0f);  // past it, on the road again
            EXPECT_NEAR(r.runnerObj().position().y, 0.0f, 0.02f);
            EXPECT_TRUE(p.isGrounded);
        }
    }
}

// No interstitial can be asked for: that is logged, and the run still ends on its panel.
TEST(RunnerPlayer, ARunEndWithoutAMediatorLogsAndStillShowsThePanel) {
    engine::LogCapture cap;
    RunnerWorld r(false);
    r.box("saw", "Enemy", {0, 1, 2}, {2, 2, 1}, true);
    r.start();
    r.seconds(6.5);
    EXPECT_TRUE(r.player().isGameOver);
    EXPECT_EQ(cap.count(engine::LogLevel::Info, "ADSManger is Null"), 1);
    EXPECT_TRUE(r.panelOn("GameOverPanel"));
}
