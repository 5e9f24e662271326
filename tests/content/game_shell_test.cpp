/*
 * Runs the whole game scene without a window and drives it as a player would, by clicking objects
 * by name, or through direct calls on the UIManager. Outcomes are read back from the texts, the
 * objects' active flags, the store and the log. Every test builds its own GameFixture, so nothing
 * carries over between tests. RestartGame only asks for a reload, which happens when a frame ends,
 * so a test has to run a frame and look its objects up again before it checks the new scene. Time
 * moves only by the frames a test runs, which lets the toast tests count frames exactly.
 */
#include <gtest/gtest.h>

#include "audio/audio_manager.h"
#include "engine/core/log.h"
#include "game_fixture.h"
#include "shell/message.h"
#include "shell/ui_manager.h"

using test::GameFixture;
using zavtik::DisplayPanel;
using zavtik::UIManager;

TEST(GameShell, FirstStartShowsDefaultsAndTheHomePanel) {
    engine::LogCapture cap;
    GameFixture g;
    EXPECT_EQ(g.get<engine::Text>("coinText").text, "0");
    EXPECT_EQ(g.get<engine::Text>("homeLevelText").text, "Level 1");
    EXPECT_EQ(g.get<engine::Text>("gamePlayLevelText").text, "1");
    EXPECT_TRUE(g.obj("HomePanel").activeInHierarchy());
    EXPECT_FALSE(g.obj("GamePlayPanel").activeInHierarchy());
    EXPECT_EQ(cap.count(engine::LogLevel::Info, "UIManager"), 1);
    // The shell stores the coin total it read, so the key exists from the first start.
    EXPECT_TRUE(g.store->hasKey("Coin"));
    // The level shown above is only a default: displaying it must not write the key.
    EXPECT_FALSE(g.store->hasKey("CurentLevel"));
}

TEST(GameShell, SavedValuesShowAfterTheNextLoadOnly) {
    GameFixture g;
    UIManager::I(*g.world)->Coin(120);
    EXPECT_EQ(g.get<engine::Text>("coinText").text, "120");
    UIManager::I(*g.world)->Level(4);
    // The level texts are filled when the scene loads, so a new level stays out of sight until the
    // reload, while the coin text follows its setter at once.
    EXPECT_EQ(g.get<engine::Text>("homeLevelText").text, "Level 1");
    UIManager::I(*g.world)->RestartGame();
    g.frames(1);  // the reload happens at the end of the frame
    EXPECT_EQ(g.get<engine::Text>("homeLevelText").text, "Level 4");
    EXPECT_EQ(g.get<engine::Text>("gamePlayLevelText").text, "4");
    EXPECT_EQ(g.get<engine::Text>("coinText").text, "120");
}

TEST(GameShell, RunCoinsGoToTheThreeRunTextsOnly) {
    GameFixture g;
    UIManager::I(*g.world)->GamePlayCoin(7);
    for (auto* name : {"gamePlayCoinText", "yourEarnedCoinText", "yourCollectedCoinText"})
        EXPECT_EQ(g.get<engine::Text>(name).text, "7") << name;
    // Run coins stay apart from the saved total; setting them must not pay them out.
    EXPECT_EQ(UIManager::I(*g.world)->Coin(), 0);
    UIManager::I(*g.world)->RestartGame();
    g.frames(1);
    EXPECT_EQ(UIManager::I(*g.world)->GamePlayCoin(), 0);
}

TEST(GameShell, PlayControlHidesTheCoinPanelAndRaisesGameStart) {
    GameFixture g;
    int started = 0;
    // The counter's address is the key of this subscription, and the remove below has to pass the
    // same one.
    UIManager::I(*g.world)->OnGameStart.add(&started, [&] { ++started; });
    ASSERT_TRUE(g.click("StartGame"));
    EXPECT_FALSE(g.obj("coinPanel").activeSelf());
    EXPECT_TRUE(g.obj("GamePlayPanel").activeInHierarchy());
    EXPECT_FALSE(g.obj("HomePanel").activeInHierarchy());
    EXPECT_EQ(started, 1);
    UIManager::I(*g.world)->OnGameStart.remove(&started);
    UIManager::I(*g.world)->StartGame();  // no subscriber: only the coin panel
    EXPECT_EQ(started, 1);
}

// PanelON hides all panels and then shows one, while OnePanelON and OnePanelOFF touch just the
// panel they are given.
TEST(GameShell, PanelsSwitchAndBadNumbersFailAfterHidingAll) {
    GameFixture g;
    auto ui = UIManager::I(*g.world);
    ui->PanelON(DisplayPanel::GameOverPanel);
    EXPECT_TRUE(g.obj("GameOverPanel").activeSelf());
    EXPECT_FALSE(g.obj("HomePanel").activeSelf());
    ui->OnePanelON(DisplayPanel::ShopPanel);
    EXPECT_TRUE(g.obj("GameOverPanel").activeSelf());
    ui->OnePanelOFF(DisplayPanel::GameOverPanel);
    EXPECT_FALSE(g.obj("GameOverPanel").activeSelf());
    EXPECT_EQ(&ui->GetPanel(DisplayPanel::ShopPanel), &g.obj("ShopPanel"));
    EXPECT_THROW(ui->PanelON(static_cast<DisplayPanel>(7)), std::out_of_range);
    // The shop was on before the failed call. Finding it off shows that PanelON hides first and
    // looks the number up afterwards, so a bad number leaves no panel showing.
    EXPECT_FALSE(g.obj("ShopPanel").activeSelf());
    EXPECT_THROW(ui->PlayerActive(10), std::out_of_range);
}

TEST(GameShell, ShopOpensOnTheSavedCharacterAndBackCloses) {
    GameFixture g;
    // Written after the scene has loaded, so the shop must read the saved character when it opens
    // and not keep one from the start.
    g.store->setInt("CurentPlayer", 3);
    ASSERT_TRUE(g.click("ShopButton"));
    EXPECT_TRUE(g.obj("ShopPanel").activeSelf());
    EXPECT_TRUE(g.obj("HomePanel").activeSelf());  // one panel on, the rest left alone
    EXPECT_TRUE(g.obj("Character3").activeSelf());
    EXPECT_FALSE(g.obj("Character0").activeSelf());
    ASSERT_TRUE(g.click("BackButton"));
    EXPECT_FALSE(g.obj("ShopPanel").activeSelf());
}

TEST(GameShell, SettingsFanOpensDownwardsAndClosesButtonByButton) {
    GameFixture g;
    auto pos = [&](const char* n) { return g.get<engine::UiRect>(n).anchoredPosition; };
    ASSERT_TRUE(g.click("SettingButton"));
    EXPECT_TRUE(g.obj("soundButton").activeSelf());
    g.seconds(0.3);
    // One frame more than the 18 that make 0.3 s, so rounding in the summed frame times cannot
    // leave the move just short of its end.
    g.frames(1);
    EXPECT_NEAR(pos("soundButton").y, -110.0f, 1e-3);
    EXPECT_NEAR(pos("vaibrateButton").y, -220.0f, 1e-3);
    EXPECT_EQ(pos("soundButton").x, 0.0f);

    // Close: hidden at once, and home to the origin over 0.1 s.
    ASSERT_TRUE(g.click("SettingButton"));
    // The buttons are inactive while they are still travelling, so the move home has to go on for
    // hidden objects; otherwise the next opening would start from the wrong place.
    EXPECT_FALSE(g.obj("soundButton").activeSelf());
    EXPECT_FALSE(g.obj("vaibrateButton").activeSelf());
    g.seconds(0.1);
    g.frames(1);
    EXPECT_EQ(pos("soundButton"), glm::vec2(0.0f));
    EXPECT_EQ(pos("vaibrateButton"), glm::vec2(0.0f));

    // A fan whose buttons differ is inverted button by button.
    g.obj("vaibrateButton").setActive(true);
    // Both buttons were off and one was just switched on by hand. Each button flips its own state:
    // sound goes on and vaibrate goes off, instead of both taking one common value.
    UIManager::I(*g.world)->SettingButton();
    EXPECT_TRUE(g.obj("soundButton").activeSelf());
    EXPECT_FALSE(g.obj("vaibrateButton").activeSelf());
}

TEST(GameShell, ColorButtonCallsTheAssignedCallbackOnly) {
    GameFixture g;
    UIManager::I(*g.world)->ColorButton();  // nothing assigned: nothing happens
    int a = 0, b = 0;
    UIManager::I(*g.world)->ChangePlayerColor = [&] { ++a; };
    UIManager::I(*g.world)->ChangePlayerColor = [&] { ++b; };  // assigned, not added
    ASSERT_TRUE(g.click("ColorButton"));
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 1);
}

TEST(GameShell, ASecondShellDestroysItselfAndTheFirstStays) {
    GameFixture g;
    auto first = UIManager::I(*g.world);
    auto& extra = g.world->create("extraShell");
    // Taken before the component is added, because that call already destroys the object and extra
    // must not be used afterwards.
    auto extraHandle = extra.handle();
    extra.add<UIManager>();
    EXPECT_FALSE(extraHandle.alive());
    EXPECT_EQ(UIManager::I(*g.world).get(), first.get());
}

TEST(GameShell, TheShellOfAReloadedSceneRegistersAfresh) {
    GameFixture g;
    auto before = UIManager::I(*g.world);
    UIManager::I(*g.world)->RestartGame();
    g.frames(1);
    // The old shell goes with its scene and must give up its registration; otherwise the new shell
    // would count as a second one and destroy itself, as in the test above.
    EXPECT_FALSE(before.alive());
    auto after = UIManager::I(*g.world);
    ASSERT_TRUE(after.alive());
    EXPECT_NE(after.get(), nullptr);
}

TEST(Toast, StaysUpThenShrinksAwayAndANewMessageRestartsIt) {
    GameFixture g;
    auto& box = g.obj("messageBox");
    auto& text = g.get<engine::Text>("messageText");
    EXPECT_FALSE(box.activeSelf());
    UIManager::I(*g.world)->ShowMessage("first", {0, -100, 0});
    EXPECT_TRUE(box.activeSelf());
    EXPECT_EQ(text.text, "first");
    g.seconds(1.0);
    UIManager::I(*g.world)->ShowMessage("You have not enough coin ", {0, 0, 0});
    EXPECT_EQ(text.text, "You have not enough coin ");
    // This is 2.4 s after the first message, which alone would have been gone at 1.75 s, so the
    // second call must have restarted the full 1.5 s wait.
    g.seconds(1.4);
    EXPECT_TRUE(box.activeSelf());
    EXPECT_NEAR(box.localScale().x, 1.0f, 1e-4);  // still fully up 1.4 s after the second call
    g.seconds(0.2);                                // shrinking now
    EXPECT_LT(box.localScale().x, 1.0f);
    EXPECT_TRUE(box.activeSelf());
    // Now 1.8 s after the second call, past the end of the shrink at 1.75 s.
    g.seconds(0.2);
    EXPECT_FALSE(box.activeSelf());
}

TEST(Toast, AMessageDuringTheShrinkGrowsTheBoxBackAndKeepsItUp) {
    GameFixture g;
    auto& box = g.obj("messageBox");
    UIManager::I(*g.world)->ShowMessage("one", {});
    g.seconds(1.6);  // 0.1 s into the shrink
    float shrunk = box.localScale().x;
    // Makes sure the shrink has really begun; without it the rest could pass without testing the
    // interruption.
    ASSERT_LT(shrunk, 1.0f);
    UIManager::I(*g.world)->ShowMessage("two", {});
    g.seconds(0.3);  // the old shrink's completion would have hidden the box by now
    EXPECT_TRUE(box.activeSelf());
    EXPECT_NEAR(box.localScale().x, 1.0f, 1e-4);
}

// The toast is up for exactly 1.5 + 0.25 s of real time, counted in frames at common display
// rates: frame times added up one by one must not lose a frame.
TEST(Toast, IsUpForExactlyOnePointSevenFiveSecondsAtEveryFrameRate) {
    for (int fps : {30, 50, 60, 90, 120, 144, 240}) {
        SCOPED_TRACE(fps);
        GameFixture g;
        // Starting the toast at an uneven time keeps the count from depending on a clock that
        // begins at zero.
        g.frames(7, 1.0f / static_cast<float>(fps));  // some time has passed since the start
        auto& box = g.obj("messageBox");
        UIManager::I(*g.world)->ShowMessage("hello", {});
        int up = 0;
        // The frame that hides the box is counted too. At 60 frames a second that gives 105; at 30
        // it gives 52.5, rounded up to 53, since 52 frames reach only 1.733 s. The limit of ten
        // seconds makes a box that never hides a failed count instead of an endless loop.
        while (box.activeSelf() && up < 10 * fps) {
            g.frames(1, 1.0f / static_cast<float>(fps));
            ++up;
        }
        // Hidden on the frame that reaches 1.75 s after the show.
        EXPECT_EQ(up, static_cast<int>(1.75 * fps + 0.5));
    }
}
