#include <gtest/gtest.h>

#include <string>

#include "ads/ads_manager.h"
#include "engine/core/log.h"
#include "game_fixture.h"
#include "progression/item_button.h"
#include "progression/level_complete_panel.h"
#include "progression/shop_manager.h"
#include "shell/ui_manager.h"

using test::GameFixture;
using zavtik::DisplayPanel;
using zavtik::ShopManager;
using zavtik::UIManager;

namespace {

int flyingCoins(const GameFixture& g) { return g.count("FlyingCoin"); }

zavtik::LevelCompletePanel& panel(const GameFixture& g) { return g.get<zavtik::LevelCompletePanel>("LevelCompletePanel"); }

// The end of a run as the runner leaves it: run coins counted, the coin panel back, the panel shown.
void complete(GameFixture& g, int runCoins) {
    UIManager::I(*g.world)->GamePlayCoin(runCoins);
    UIManager::I(*g.world)->coinPanel->setActive(true);
    UIManager::I(*g.world)->PanelON(DisplayPanel::LevelCompletePanel);
}

void grantReward(GameFixture& g) {
    zavtik::ADSManager::I(*g.world)->isRewarded = true;
}

// Settings of this launch that name no network: a reward request is held, nothing is shown.
void settingsWithNoSource(GameFixture& g) {
    zavtik::ADSManager::I(*g.world)->SetCurentADSource(zavtik::ADSource::None, false, zavtik::FirstADShow::Fb);
}

// Characters 1 to 3 locked, character 2 on offer at 80 %: a level complete finishes the offer.
void reachTheOffer(GameFixture& g) {
    for (int n = 0; n < 10; ++n) g.store->setInt("Item" + std::to_string(n), n == 0 || n > 3 ? 1 : 0);
    g.store->setInt("CurentPlayerIndex", 2);
    g.store->setInt("CurentOpenPercentage", 80);
    g.launch();
    complete(g, 0);
    g.frames(25);
}

}  // namespace

// The whole payout is in the store the moment the panel shows; the coin text counts up to it,
// one landing coin at a time.
TEST(LevelComplete, ThePayoutIsBankedAtOnceAndTheTextCountsUpOneLandingCoinAtATime) {
    GameFixture g(false);
    g.store->setInt("Coin", 100);
    g.launch();
    complete(g, 5);
    EXPECT_EQ(g.store->getInt("Coin", 0), 105);
    EXPECT_EQ(g.get<engine::Text>("coinText").text, "100");
    EXPECT_EQ(g.get<engine::Text>("yourEarnedCoinText").text, "5");
    EXPECT_EQ(flyingCoins(g), 1);  // one coin starts per frame
    g.frames(2);
    EXPECT_EQ(flyingCoins(g), 3);
    // Every coin lands 1.25 s after it starts and adds one to the text as it lands.
    int frame = 2, firstLanding = -1, landings = 0;
    for (int total = 100; frame < 200; ++frame) {
        g.frames(1);
        const int now = std::stoi(g.get<engine::Text>("coinText").text);
        ASSERT_LE(now - total, 1) << frame;
        ASSERT_EQ(g.store->getInt("Coin", 0), 105) << frame;
        if (now > total) {
            ++landings;
            if (firstLanding < 0) firstLanding = frame;
        }
        total = now;
    }
    EXPECT_EQ(flyingCoins(g), 5);
    EXPECT_EQ(landings, 5);
    EXPECT_GE(firstLanding, 74);
    EXPECT_LE(firstLanding, 78);
    EXPECT_EQ(UIManager::I(*g.world)->Coin(), 105);
    EXPECT_EQ(g.get<engine::Text>("coinText").text, "105");
    // The coins stay where they landed, on the counter.
    engine::Rect counter = UIManager::I(*g.world)->target->canvasRect();
    for (auto* img : g.obj("coinSpawn").getAllInChildren<engine::Image>()) {
        glm::vec2 c = img->object().require<engine::UiRect>().canvasRect().center();
        EXPECT_NEAR(c.x, counter.center().x, 1.0f);
        EXPECT_NEAR(c.y, counter.center().y, 1.0f);
    }
}

TEST(LevelComplete, ARunWithoutCoinsFliesNone) {
    GameFixture g;
    complete(g, 0);
    g.seconds(2);
    EXPECT_EQ(flyingCoins(g), 0);
    EXPECT_EQ(UIManager::I(*g.world)->Coin(), 0);
}

// The fill and the label under it (the character's name, the progress) move together.
TEST(LevelComplete, ProgressGrowsTwentyPointsAPointPerFrameThenShowsTheWayOn) {
    GameFixture g(false);
    g.store->setInt("CurentPlayerIndex", 3);
    g.store->setInt("CurentOpenPercentage", 40);
    g.launch();
    complete(g, 0);
    auto& fill = g.obj("character3").child(0).require<engine::Image>();
    EXPECT_TRUE(g.obj("character3").activeSelf());
    EXPECT_FALSE(g.obj("character2").activeSelf());
    EXPECT_EQ(panel(g).fileImage.get(), &fill);
    EXPECT_EQ(panel(g).itemButton->Num(), 3);
    auto progress = [&] { return g.get<engine::Text>("offerProgress").text; };
    EXPECT_TRUE(g.obj("offerLabel").activeInHierarchy());
    EXPECT_EQ(g.get<engine::Text>("offerName").text, "Wizard");
    EXPECT_FLOAT_EQ(fill.fillAmount, 0.41f);
    EXPECT_EQ(progress(), "41%");
    g.frames(10);
    EXPECT_FLOAT_EQ(fill.fillAmount, 0.51f);
    EXPECT_EQ(progress(), "51%");
    EXPECT_FALSE(g.obj("nextLevelButtons").activeSelf());
    g.frames(10);
    EXPECT_FLOAT_EQ(fill.fillAmount, 0.60f);
    EXPECT_EQ(progress(), "60%");
    EXPECT_TRUE(g.obj("nextLevelButtons").activeSelf());
    EXPECT_FALSE(g.obj("getPlayerButtons").activeSelf());
    EXPECT_EQ(g.store->getInt("CurentOpenPercentage", -1), 60);
    EXPECT_EQ(g.store->getInt("CurentPlayerIndex", -1), 3);
    panel(g).characterNames.clear();  // a scene that names none
    panel(g).SetActivePlayer(3);
    EXPECT_EQ(g.get<engine::Text>("offerName").text, "New character");
}

// At 100 the offer shows; the progress and the character on offer stay saved until the offer is
// settled, and "no, thanks" moves it on to the character drawn when it finished.
TEST(LevelComplete, AtHundredTheOfferShowsAndLeavingItMovesOnToTheNextCharacter) {
    engine::LogCapture cap;
    GameFixture g(false);
    reachTheOffer(g);
    EXPECT_TRUE(g.obj("getPlayerButtons").activeSelf());
    EXPECT_FALSE(g.obj("nextLevelButtons").activeSelf());
    EXPECT_EQ(cap.count(engine::LogLevel::Error, "OPEN"), 1);
    EXPECT_EQ(cap.count(engine::LogLevel::Error, "LockPlayer:3"), 1);
    EXPECT_EQ(g.store->getInt("CurentOpenPercentage", -1), 100);
    EXPECT_EQ(g.store->getInt("CurentPlayerIndex", -1), 2);
    EXPECT_EQ(panel(g).itemButton->Num(), 2);  // the reward unlocks the one shown
    EXPECT_EQ(g.get<engine::Text>("offerName").text, "Bot");
    EXPECT_EQ(g.get<engine::Text>("offerProgress").text, "100%");
    ASSERT_TRUE(g.click("NoThanksButton"));
    EXPECT_EQ(g.store->getInt("CurentOpenPercentage", -1), 0);
    const int next = g.store->getInt("CurentPlayerIndex", -1);
    EXPECT_TRUE(next >= 1 && next <= 3) << next;  // the one just offered may come again
    EXPECT_EQ(g.store->getInt("Item2", -1), 0);
}

// A session that ends while the offer waits (a kill during the video) keeps it: the next level
// complete offers the same character at once, and the reward settles it in one write.
TEST(LevelComplete, AFinishedOfferOutlivesASessionThatEndsBeforeTheReward) {
    GameFixture g(false);
    reachTheOffer(g);
    settingsWithNoSource(g);
    ASSERT_TRUE(g.click("GetPlayerButton"));  // the video plays; the session ends before its reward
    g.frames(5);
    g.launch();
    EXPECT_EQ(g.store->getInt("CurentOpenPercentage", -1), 100);
    EXPECT_EQ(g.store->getInt("CurentPlayerIndex", -1), 2);
    complete(g, 0);
    g.frames(1);
    EXPECT_TRUE(g.obj("getPlayerButtons").activeSelf());
    EXPECT_FALSE(g.obj("nextLevelButtons").activeSelf());
    EXPECT_FLOAT_EQ(g.obj("character2").child(0).require<engine::Image>().fillAmount, 1.0f);
    settingsWithNoSource(g);
    ASSERT_TRUE(g.click("GetPlayerButton"));
    grantReward(g);
    g.frames(1);
    EXPECT_EQ(g.store->getInt("Item2", 0), 1);
    EXPECT_EQ(g.store->getInt("CurentPlayer", -1), 2);
    EXPECT_EQ(g.store->getInt("CurentOpenPercentage", -1), 0);
    const int next = g.store->getInt("CurentPlayerIndex", -1);
    EXPECT_TRUE(next >= 1 && next <= 3) << next;
}

TEST(LevelComplete, TheOfferIsChosenAmongLockedCharactersOrNoneIsLeft) {
    struct Case {
        const char* what;
        bool indexKnown;
        int index;
        int percent;
        bool allUnlocked;
        int expectIndex;        // -1: any locked one
        int expectPercent;      // after the fill
        bool expectNextAtOnce;  // nothing on offer
        const char* line;       // a diagnostic line expected once
    };
    const Case cases[] = {
        {"first completion ever", false, 0, 0, false, -1, 20, false, nullptr},
        {"first completion, all unlocked", false, 0, 0, true, 10, 0, true, nullptr},
        {"none left", true, 10, 40, false, 10, 40, true, nullptr},
        {"offered one bought meanwhile", true, 1, 60, false, -1, 20, false, "Else_If_1"},
        {"offered one bought, none left", true, 1, 60, true, 10, 60, true, "Else_If_Else_1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        engine::LogCapture cap;
        GameFixture g(false);
        g.store->setInt("Item1", 1);
        if (c.allUnlocked)
            for (int n = 0; n < 10; ++n) g.store->setInt("Item" + std::to_string(n), 1);
        if (c.indexKnown) g.store->setInt("CurentPlayerIndex", c.index);
        g.store->setInt("CurentOpenPercentage", c.percent);
        g.launch();
        complete(g, 0);
        if (c.expectNextAtOnce) {
            EXPECT_TRUE(g.obj("nextLevelButtons").activeSelf());
            EXPECT_FALSE(g.obj("rayImage").activeSelf());
        }
        EXPECT_EQ(g.obj("offerLabel").activeSelf(), !c.expectNextAtOnce);  // no offer, no label
        g.frames(25);
        const int index = g.store->getInt("CurentPlayerIndex", -1);
        if (c.expectIndex >= 0) {
            EXPECT_EQ(index, c.expectIndex);
        } else {
            ASSERT_TRUE(index >= 0 && index < 10) << index;
            EXPECT_FALSE(ShopManager::I(*g.world)->GetItem(index).Status());
            EXPECT_TRUE(g.obj(("character" + std::to_string(index)).c_str()).activeSelf());
        }
        EXPECT_EQ(g.store->getInt("CurentOpenPercentage", -1), c.expectPercent);
        EXPECT_TRUE(g.obj("nextLevelButtons").activeSelf());
        if (c.line) {
            EXPECT_EQ(cap.count(engine::LogLevel::Info, "Else_1"), 1);
            EXPECT_EQ(cap.count(engine::LogLevel::Info, c.line), 1);
        }
    }
}

TEST(LevelComplete, TheRewardedUnlockUnlocksSelectsAndReloadsWithoutTouchingCoinsOrPrice) {
    GameFixture g(false);
    g.store->setInt("CurentPlayerIndex", 7);
    g.store->setInt("CurentOpenPercentage", 80);
    g.store->setInt("Coin", 300);
    g.launch();
    complete(g, 0);
    g.frames(25);
    const auto loads = g.world->sceneLoads();
    settingsWithNoSource(g);
    ASSERT_TRUE(g.click("GetPlayerButton"));
    g.frames(2);
    EXPECT_EQ(g.world->sceneLoads(), loads);  // no reward, no unlock: the player stays
    EXPECT_EQ(g.store->getInt("Item7", 0), 0);
    grantReward(g);
    g.frames(1);
    EXPECT_EQ(g.world->sceneLoads(), loads + 1);
    EXPECT_EQ(g.store->getInt("Item7", 0), 1);
    EXPECT_EQ(ShopManager::I(*g.world)->CurentPlayer(), 7);
    EXPECT_EQ(UIManager::I(*g.world)->Coin(), 300);
    EXPECT_EQ(ShopManager::I(*g.world)->UnlockCoinValue(), 500);
    EXPECT_FALSE(g.obj("LevelCompletePanel").activeSelf());
}

// A quick player: NextLevel on the first frame it shows, or at any frame of the count-up, with or
// without the doubled payout. Nothing is lost and nothing is paid twice.
TEST(LevelComplete, LeavingAtAnyFrameOfTheCountUpKeepsTheWholePayout) {
    const struct {
        int leaveAtFrame;  // after the way on shows
        bool doubled;
    } cases[] = {{0, false}, {1, false}, {30, false}, {60, false}, {0, true}, {45, true}};
    for (auto c : cases) {
        SCOPED_TRACE(testing::Message() << "frame " << c.leaveAtFrame << (c.doubled ? " doubled" : ""));
        GameFixture g(false);
        g.store->setInt("Coin", 40);
        g.store->setInt("CurentPlayerIndex", 3);
        g.launch();
        complete(g, 26);
        settingsWithNoSource(g);
        if (c.doubled) {
            ASSERT_TRUE(g.click("Collect2XButton"));
            grantReward(g);
        }
        int shown = 0;
        while (!g.obj("nextLevelButtons").activeInHierarchy() && shown < 100) {
            g.frames(1);
            ++shown;
        }
        ASSERT_TRUE(g.obj("nextLevelButtons").activeInHierarchy());
        g.frames(c.leaveAtFrame);
        ASSERT_TRUE(g.click("NextLevel"));
        g.frames(1);  // the reload comes at the end of this frame
        const int expected = 40 + 26 + (c.doubled ? 50 : 0);
        EXPECT_EQ(UIManager::I(*g.world)->Coin(), expected);
        g.seconds(3);
        EXPECT_EQ(UIManager::I(*g.world)->Coin(), expected);
        g.launch();  // and after a restart
        EXPECT_EQ(UIManager::I(*g.world)->Coin(), expected);
    }
}

// One doubled payout per level complete: the control goes once it is granted, and a reward
// for a second tap made while the first video was pending pays nothing.
TEST(LevelComplete, TheDoubledPayoutIsGrantedOnceAndItsControlGoes) {
    GameFixture g;
    complete(g, 26);
    settingsWithNoSource(g);
    ASSERT_TRUE(g.click("Collect2XButton"));
    ASSERT_TRUE(g.click("Collect2XButton"));  // a second tap while the first video is pending
    grantReward(g);
    g.frames(1);
    EXPECT_EQ(UIManager::I(*g.world)->Coin(), 26 + 50);  // banked at once, in the store
    EXPECT_FALSE(g.obj("Collect2XButton").activeSelf());
    EXPECT_FALSE(g.click("Collect2XButton"));
    panel(g).Collect2XButton();  // even called directly: nothing more
    grantReward(g);
    g.seconds(3);
    EXPECT_EQ(UIManager::I(*g.world)->Coin(), 26 + 50);
    EXPECT_EQ(g.get<engine::Text>("coinText").text, "76");
}

TEST(GameOver, TheRunsCoinsAreShownButNotBanked) {
    GameFixture g(false);
    g.store->setInt("Coin", 40);
    g.launch();
    UIManager::I(*g.world)->GamePlayCoin(6);
    UIManager::I(*g.world)->PanelON(DisplayPanel::GameOverPanel);
    g.seconds(2);
    EXPECT_EQ(g.get<engine::Text>("yourCollectedCoinText").text, "6");
    EXPECT_EQ(flyingCoins(g), 0);
    EXPECT_EQ(UIManager::I(*g.world)->Coin(), 40);
    const auto loads = g.world->sceneLoads();
    ASSERT_TRUE(g.click("RestartGame"));
    g.frames(1);
    EXPECT_EQ(g.world->sceneLoads(), loads + 1);
    EXPECT_EQ(UIManager::I(*g.world)->Coin(), 40);
}
