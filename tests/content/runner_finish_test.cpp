// The end of a level for the runner and its camera: the finish line, the walk to the castle
// and the level-complete panel; the camera's sideways moves; the progress bar.
#include <gtest/gtest.h>

#include "content/runner_rig.h"
#include "engine/render/particle_system.h"
#include "runner/level_progression.h"
#include "runner/runner_fixture.h"

using test::RunnerWorld;
using zavtik::Direcation;

namespace {

// A finish line at z = 6 whose first three children are effects, the castle anchor at
// finishRoad/CASTEAL465 (x 2, z 18) and the castle's volume on the way there.
struct FinishLayout {
    engine::SceneObject* line = nullptr;
    glm::vec3 castle{2, 0, 18};
    explicit FinishLayout(RunnerWorld& r) {
        auto& w = *r.world;
        auto& root = w.create("finish");
        line = &r.box("finishLine", "Finish", {0, 1, 6}, {12, 3, 0.4f}, true, &root);
        for (int i = 0; i < 3; ++i) w.create("fx", line).add<engine::ParticleSystem>().playOnEnable = false;
        auto& road = w.create("finishRoad", &root);
        road.setPosition({0, 0, 6});
        w.create("CASTEAL465", &road).setPosition(castle);
        r.box("gate", "Castel", {1.5f, 1, 10}, {6, 3, 0.5f}, true);
    }
};

}  // namespace

TEST(RunnerFinish, LeavingTheLineRaisesTheLevelWalksToTheCastleAndReleasesTheCamera) {
    RunnerWorld r;
    FinishLayout f(r);
    auto& p = r.player();
    r.start();
    r.swipe(Direcation::Right);  // runner and camera to the right lane
    r.seconds(0.3);
    EXPECT_NEAR(r.camera().position().x, 3.0f, 1e-4);
    int steps = 0;
    while (!p.isLevelComplete && steps++ < 100) r.frames(1);
    ASSERT_TRUE(p.isLevelComplete);
    EXPECT_FALSE(p.isGameStart);
    EXPECT_EQ(zavtik::UIManager::I(*r.world)->Level(), 2);  // at once, saved
    EXPECT_TRUE(r.store->hasKey("CurentLevel"));
    EXPECT_EQ(r.haptics.kinds, (std::vector<int>{1, 1, 1}));
    for (std::size_t i = 0; i < 3; ++i) EXPECT_TRUE(f.line->child(i).require<engine::ParticleSystem>().isPlaying());
    EXPECT_FALSE(r.panelOn("LevelCompletePanel"));

    // Swipes are ignored from now on, by the runner and by the camera.
    r.swipe(Direcation::Left);
    r.seconds(0.5);
    EXPECT_GT(r.runnerObj().position().x, 2.5f);
    EXPECT_NEAR(r.camera().position().x, 1.5f, 0.1);  // half way through its 1 s slide to 0
    EXPECT_TRUE(r.follow().isFollow);
    EXPECT_NEAR(r.camera().position().z, r.runnerObj().position().z + zavtik::kCameraBehind, 1e-3);
    r.seconds(0.3);
    EXPECT_FALSE(r.follow().isFollow);  // 0.75 s after the line
    const float camZ = r.camera().position().z;
    r.seconds(0.5);
    EXPECT_LT(r.camera().position().z, camZ);  // no longer following: it backs off to frame the castle
    EXPECT_NEAR(r.camera().position().x, 0.0f, 1e-4);

    // The castle's volume: standing and cheering, then the panel 3 s later.
    EXPECT_TRUE(p.aim->getBool("Idel"));
    EXPECT_FALSE(p.aim->getBool("Run"));
    EXPECT_TRUE(p.headRingEffect->activeSelf());  // shown by the cheer's event
    r.seconds(2.0);
    EXPECT_NEAR(r.runnerObj().position().x, f.castle.x, 1e-3);
    EXPECT_NEAR(r.runnerObj().position().z, f.castle.z, 1e-3);
    r.seconds(1.5);
    EXPECT_TRUE(r.panelOn("LevelCompletePanel"));
    EXPECT_TRUE(r.panelOn("coinPanel"));
    EXPECT_FALSE(r.panelOn("GamePlayPanel"));
    EXPECT_EQ(zavtik::ADSManager::I(*r.world)->Counter(), 2);
}

// A broken finish (no castle to walk to, no effects) is logged step by step, and the level is
// won all the same: banked at once and ended on its panel.
TEST(RunnerFinish, AFinishWithoutACastleAnchorStillBanksAndEndsOnThePanel) {
    engine::LogCapture cap;
    RunnerWorld r;
    auto& root = r.world->create("finish");
    r.box("finishLine", "Finish", {0, 1, 4}, {12, 3, 0.4f}, true, &root);
    r.start();
    zavtik::UIManager::I(*r.world)->GamePlayCoin(4);
    r.seconds(1.0);
    EXPECT_TRUE(r.player().isLevelComplete);
    EXPECT_TRUE(cap.contains("CASTEAL465"));
    EXPECT_EQ(zavtik::UIManager::I(*r.world)->Level(), 2);
    EXPECT_EQ(zavtik::UIManager::I(*r.world)->Coin(), 4);
    r.seconds(6.5);
    EXPECT_FALSE(r.follow().isFollow);
    EXPECT_TRUE(r.panelOn("LevelCompletePanel"));
}

TEST(RunnerCamera, SideMovesFollowLaneSwipesOnlyDuringARunAndStayInTheLanes) {
    RunnerWorld r;
    r.start();
    auto& cam = r.follow();
    r.swipe(Direcation::Right);
    r.seconds(0.3);
    EXPECT_NEAR(r.camera().position().x, 3.0f, 1e-4);
    r.swipe(Direcation::Right);  // rightmost lane: tweens to 3 again
    EXPECT_FLOAT_EQ(cam.newPos.x, 3.0f);
    r.swipe(Direcation::Up);  // up and down leave it alone
    r.swipe(Direcation::Down);
    EXPECT_FLOAT_EQ(cam.newPos.x, 3.0f);
    r.swipe(Direcation::Left);
    r.swipe(Direcation::Left);
    EXPECT_FLOAT_EQ(cam.newPos.x, -3.0f);  // the second steps on from the lane the first goes to
    const float y = r.camera().position().y;
    r.seconds(0.5);
    EXPECT_FLOAT_EQ(r.camera().position().y, y);  // height never follows the runner
}

TEST(RunnerProgress, TheBarShowsTheShareOfTheTrackCovered) {
    RunnerWorld r;
    auto& finish = r.world->create("finishLine");
    finish.setTag("Finish");
    finish.setPosition({0, 0, 40});
    auto& canvas = r.world->create("Canvas");
    canvas.add<engine::Canvas>();
    canvas.add<engine::UiRect>().stretch();
    auto& bar = zavtik::buildProgressBar(*r.world, canvas);
    auto& fill = bar.require<zavtik::LevelProgression>().fillImage;
    struct Case {
        float z, expected;
    };
    for (Case c : {Case{20, 0.5f}, Case{0, 0.0f}, Case{-4, 0.0f}, Case{40, 1.0f}, Case{55, 1.0f}}) {
        r.runnerObj().setPosition({0, 0, c.z});
        r.world->frame(RunnerWorld::kDt);
        EXPECT_NEAR(fill->fillAmount, c.expected, 0.01) << c.z;
    }
}

TEST(RunnerFinish, SlidingInsideTheFinishVolumeIsNotLeavingIt) {
    RunnerWorld r;
    auto& root = r.world->create("finish");
    auto& line = r.box("finishLine", "Finish", {0, 1, 6}, {12, 3, 6}, true, &root);  // z 3 to 9
    for (int i = 0; i < 3; ++i) r.world->create("fx", &line).add<engine::ParticleSystem>().playOnEnable = false;
    r.world->create("CASTEAL465", &r.world->create("finishRoad", &root)).setPosition({0, 0, 30});
    r.start();
    auto& p = r.player();
    while (r.runnerObj().position().z < 4.5f) r.frames(1);
    r.swipe(Direcation::Down);  // capsule off, box on, inside the volume
    r.frames(2);
    EXPECT_FALSE(p.isLevelComplete);
    p.SlideUp();  // and back
    r.frames(2);
    EXPECT_FALSE(p.isLevelComplete);
    int steps = 0;
    while (!p.isLevelComplete && steps++ < 100) r.frames(1);
    EXPECT_TRUE(p.isLevelComplete);
    EXPECT_GT(r.runnerObj().position().z, 9.0f);  // left through its far side
    EXPECT_EQ(zavtik::UIManager::I(*r.world)->Level(), 2);
}
