// Pausing a run: what stands still, what goes on, and a hurried player's taps.
#include <gtest/gtest.h>

#include <functional>

#include "engine/core/log.h"
#include "engine/render/particle_system.h"
#include "game_fixture.h"
#include "runner/runner_fixture.h"
#include "shell/pause_menu.h"

using test::RunnerWorld;
using zavtik::PauseMenu;

namespace {

// The runner's world with the pause menu of the play view, and a finish with its castle.
struct PauseWorld : RunnerWorld {
    PauseMenu* menu = nullptr;
    engine::SceneObject* finishLine = nullptr;
    PauseWorld() {
        auto& play = named("UIManager/GamePlayPanel");
        auto& m = world->create("PauseMenu").add<PauseMenu>();
        m.pauseButton = world->create("PauseButton", &play).handle();
        m.pausePanel = world->create("PausePanel", &play).handle();
        menu = &m;
    }
    void play() {
        zavtik::UIManager::I(*world)->PanelON(zavtik::DisplayPanel::GamePlayPanel);
        start();
    }
    // A finish line at z = 6 (three effects), the castle anchor at z 18 and its volume at z 10.
    void addFinish() {
        auto& root = world->create("finish");
        finishLine = &box("finishLine", "Finish", {0, 1, 6}, {12, 3, 0.4f}, true, &root);
        for (int i = 0; i < 3; ++i) world->create("fx", finishLine).add<engine::ParticleSystem>().playOnEnable = false;
        auto& road = world->create("finishRoad", &root);
        road.setPosition({0, 0, 6});
        world->create("CASTEAL465", &road).setPosition({0, 0, 18});
        box("gate", "Castel", {0, 1, 10}, {6, 3, 0.5f}, true);
    }
    float z() const { return runnerObj().position().z; }
    bool panelShows() const { return menu->pausePanel->activeSelf(); }
};

}  // namespace

TEST(Pause, APausedRunStandsStillAndGoesOnWhereItStoodAfterResume) {
    PauseWorld r;
    r.play();
    r.swipe(zavtik::Direcation::Right);  // a lane change under way
    r.frames(2);
    r.menu->Pause();
    const glm::vec3 at = r.runnerObj().position();
    const glm::vec3 cam = r.camera().position();
    EXPECT_TRUE(r.panelShows());
    EXPECT_FALSE(r.menu->pauseButton->activeSelf());
    r.seconds(5);
    EXPECT_EQ(r.runnerObj().position(), at);  // forward, sideways and under gravity
    EXPECT_EQ(r.camera().position(), cam);
    // Swipes by key are not heard while paused.
    r.world->input().feedKey("Left", true);
    r.frames(1);
    r.world->input().feedKey("Left", false);
    r.menu->Resume();
    r.seconds(1);
    EXPECT_FALSE(r.panelShows());
    EXPECT_NEAR(r.runnerObj().position().x, 3.0f, 1e-3);  // the lane change finished, no left swipe
    EXPECT_NEAR(r.z(), at.z + 9.0f, 0.3f);
    EXPECT_FLOAT_EQ(r.world->time().timeScale, 1.0f);
}

TEST(Pause, PausingSilencesEverySoundOfTheRun) {
    test::GameFixture g;  // the game scene: the sound manager's sources and the castle's
    ASSERT_TRUE(g.click("StartGame"));
    g.frames(2);
    auto sources = g.world->findComponents<engine::AudioSource>();
    ASSERT_GE(sources.size(), 3u);
    const auto longClip = engine::shareClip({"long", std::vector<float>(44100, 0.1f)});
    for (auto* s : sources) s->playOneShot(longClip);
    int playing = 0;
    for (auto* s : sources) playing += s->isPlaying() ? 1 : 0;
    ASSERT_GE(playing, 3);
    ASSERT_TRUE(g.click("PauseButton"));
    for (auto* s : sources) EXPECT_FALSE(s->isPlaying()) << s->object().path();
}

// A hurried player: quick repeated and opposite inputs on a run that is on.
TEST(Pause, QuickAndRepeatedInputsLeaveTheRunInTheStateOfTheLastOne) {
    struct Case {
        const char* name;
        std::function<void(PauseWorld&)> act;
        bool paused;
    };
    const Case cases[] = {
        {"pause then resume in the same frame", [](PauseWorld& r) { r.menu->Pause(); r.menu->Resume(); }, false},
        {"pause twice", [](PauseWorld& r) { r.menu->Pause(); r.frames(1); r.menu->Pause(); }, true},
        {"resume without a pause", [](PauseWorld& r) { r.menu->Resume(); }, false},
        {"focus lost", [](PauseWorld& r) { r.world->setFocus(false); r.frames(1); }, true},
        {"focus lost and back", [](PauseWorld& r) { r.world->setFocus(false); r.world->setFocus(true); r.frames(1); }, true},
        {"focus lost while paused", [](PauseWorld& r) { r.menu->Pause(); r.world->setFocus(false); r.frames(1); r.world->setFocus(true); r.frames(1); }, true},
        {"escape twice in a row", [](PauseWorld& r) {
             for (int i = 0; i < 2; ++i) {
                 r.world->input().feedKey("Escape", true);
                 r.frames(1);
                 r.world->input().feedKey("Escape", false);
                 r.frames(1);
             }
         }, false},
        {"pause, focus lost, resume", [](PauseWorld& r) { r.menu->Pause(); r.world->setFocus(false); r.frames(1); r.menu->Resume(); }, false},
    };
    for (const Case& c : cases) {
        PauseWorld r;
        r.play();
        r.frames(10);
        c.act(r);
        const float z = r.z();
        r.seconds(0.5);
        EXPECT_EQ(r.menu->paused(), c.paused) << c.name;
        EXPECT_EQ(r.panelShows(), c.paused) << c.name;
        EXPECT_EQ(r.z() == z, c.paused) << c.name;
        EXPECT_FLOAT_EQ(r.world->time().timeScale, c.paused ? 0.0f : 1.0f) << c.name;
    }
}

TEST(Pause, OutsideARunNothingPauses) {
    PauseWorld r;
    r.frames(5);
    r.world->setFocus(false);  // on the home panel
    r.frames(1);
    r.menu->Pause();
    EXPECT_FALSE(r.menu->paused());
    EXPECT_FLOAT_EQ(r.world->time().timeScale, 1.0f);
    EXPECT_FALSE(r.panelShows());
}

// Crossing the finish line ends the run for pausing: no pause control during the walk to the
// castle, and no way to pause it (the control, Escape, focus lost), so the walk always ends on
// the level-complete screen.
TEST(Pause, TheFinishLineEndsPausingAndTheWalkEndsOnTheLevelCompleteScreen) {
    PauseWorld r;
    r.addFinish();
    r.play();
    auto& p = r.player();
    ASSERT_TRUE(r.menu->pauseButton->activeSelf());
    int steps = 0;
    while (!p.isLevelComplete && steps++ < 200) r.frames(1);
    ASSERT_TRUE(p.isLevelComplete);
    EXPECT_FALSE(r.menu->pauseButton->activeSelf());
    EXPECT_FALSE(r.menu->inRun());
    const std::function<void()> tries[] = {
        [&] { r.menu->Pause(); },
        [&] {
            r.world->input().feedKey("Escape", true);
            r.frames(1);
            r.world->input().feedKey("Escape", false);
        },
        [&] { r.world->setFocus(false); },
    };
    for (const auto& attempt : tries) {
        attempt();
        r.frames(1);
        EXPECT_FALSE(r.menu->paused());
        EXPECT_FALSE(r.panelShows());
        EXPECT_FALSE(r.menu->pauseButton->activeSelf());
        EXPECT_FLOAT_EQ(r.world->time().timeScale, 1.0f);
    }
    r.world->setFocus(true);
    const float z = r.z();
    r.seconds(0.5);
    EXPECT_GT(r.z(), z + 1.0f);  // the walk goes on
    r.seconds(4);                // through the castle's volume and its 3 s
    EXPECT_TRUE(r.panelOn("LevelCompletePanel"));
}

TEST(Pause, TheGameOverWaitHoldsWhilePaused) {
    PauseWorld r;
    r.box("spikes", "Enemy", {0, 1, 4}, {12, 3, 0.4f}, true);
    r.play();
    auto& p = r.player();
    int steps = 0;
    while (!p.isGameOver && steps++ < 200) r.frames(1);
    ASSERT_TRUE(p.isGameOver);
    r.seconds(1);
    r.menu->Pause();
    ASSERT_TRUE(r.menu->paused());
    ASSERT_FALSE(r.panelOn("GameOverPanel"));
    EXPECT_EQ(PauseMenu::RunSeconds(*r.world), 0.0);
    r.seconds(10);
    EXPECT_FALSE(r.panelOn("GameOverPanel"));
    r.menu->Resume();
    r.seconds(3.8);  // the 5 s of a trigger hit, 1 s of it before the pause
    EXPECT_FALSE(r.panelOn("GameOverPanel"));
    r.seconds(0.4);
    EXPECT_TRUE(r.panelOn("GameOverPanel"));
}

TEST(Pause, HomeFromThePauseReloadsTheSceneWithTheClockRunning) {
    PauseWorld r;
    r.play();
    r.frames(10);
    r.menu->Pause();
    const auto loads = r.world->sceneLoads();
    r.menu->Home();
    r.frames(1);
    EXPECT_EQ(r.world->sceneLoads(), loads + 1);
    EXPECT_FLOAT_EQ(r.world->time().timeScale, 1.0f);
    EXPECT_FALSE(PauseMenu::RunPaused(*r.world));
    EXPECT_FALSE(r.player().isGameStart);
}
