// Saved values as a damaged store or an update with fewer characters and colours leaves them:
// each one that picks an entry of a list is read as its default (once logged, and saved back),
// and the run still ends on its panel. Totals saturate instead of wrapping round.
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "ads/ads_manager.h"
#include "content/characters.h"
#include "engine/core/level_choice.h"
#include "engine/core/log.h"
#include "game_fixture.h"
#include "progression/level_complete_panel.h"
#include "progression/shop_manager.h"
#include "shell/saved_checks.h"
#include "shell/ui_manager.h"

namespace {

using zavtik::DisplayPanel;
using zavtik::UIManager;

constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();

bool panelOn(test::GameFixture& g, const char* name) { return g.obj(name).activeSelf(); }

}  // namespace

TEST(SavedValues, AnOutOfRangeIndexReadsAsItsDefaultOnceLoggedAndTheRunEndsOnItsPanel) {
    const auto colours = static_cast<std::int32_t>(zavtik::characterColors().size());
    const auto characters = static_cast<std::int32_t>(zavtik::characterTemplates().size());
    const struct {
        const char* key;
        std::int32_t value, readsAs;
    } cases[] = {
        {"CurentPlayer", characters, 0},  {"CurentPlayer", -1, 0},     {"CurentPlayer", kMax, 0},
        {"CurentColor", colours, 0},      {"CurentColor", -1, 0},      {"CurentColor", kMin, 0},
        {"CurentLevel", 0, 1},            {"CurentLevel", -7, 1},      {"CurentLevel", kMin, 1},
        {"CurentPlayerIndex", 11, 0},     {"CurentPlayerIndex", -1, 0}, {"CurentPlayerIndex", kMax, 0},
        {"Sound", 2, 1},                  {"Sound", -1, 1},            {"Vaibrate", 7, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.key << " = " << c.value);
        engine::LogCapture cap;
        test::GameFixture g(false);
        g.store->setInt(c.key, c.value);
        g.physics = true;
        g.launch();
        UIManager::I(*g.world)->StartGame();
        int frames = 0;
        while (!panelOn(g, "GameOverPanel") && !panelOn(g, "LevelCompletePanel") && frames < 60 * 40) {
            g.frames(1);
            ++frames;
        }
        EXPECT_TRUE(panelOn(g, "GameOverPanel") || panelOn(g, "LevelCompletePanel")) << "no panel after 40 s";
        // The level-complete screen reads the character on offer.
        UIManager::I(*g.world)->PanelON(DisplayPanel::LevelCompletePanel);
        g.frames(30);
        const std::string line = std::string("Saved \"") + c.key + "\" = " + std::to_string(c.value) + " is outside";
        int said = 0;
        for (const auto& l : cap.lines()) said += l.level == engine::LogLevel::Error && l.text.rfind(line, 0) == 0;
        EXPECT_EQ(said, 1);
        if (std::string(c.key) == "CurentPlayerIndex") {
            // Read as 0, which every player owns: the offer moves on to a locked character.
            const int offered = g.store->getInt(c.key, -1);
            EXPECT_TRUE(offered >= 1 && offered < characters) << offered;
        } else {
            EXPECT_EQ(g.store->getInt(c.key, -99), c.readsAs);
        }
        for (const auto& l : cap.lines())
            EXPECT_TRUE(l.level != engine::LogLevel::Error || l.text.find("Saved \"") == 0 ||
                        l.text.find("Remote") != std::string::npos)
                << l.text;
    }
}

TEST(SavedValues, CoinTotalsSaturateInsteadOfWrappingRound) {
    const struct {
        std::int32_t total;
        int runCoins;
        bool doubled;
        std::int32_t expected;
    } cases[] = {
        {kMax - 10, 26, false, kMax}, {kMax, 1, false, kMax}, {kMax - 50, 26, true, kMax},
        {kMax - 76, 26, true, kMax},  {1000, 26, true, 1076},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.total << " + " << c.runCoins << (c.doubled ? " doubled" : ""));
        test::GameFixture g(false);
        g.store->setInt("Coin", c.total);
        g.launch();
        UIManager::I(*g.world)->GamePlayCoin(c.runCoins);
        UIManager::I(*g.world)->coinPanel->setActive(true);
        UIManager::I(*g.world)->PanelON(DisplayPanel::LevelCompletePanel);
        if (c.doubled) {
            // Settings of this launch that name no network: the request is held until the reward.
            zavtik::ADSManager::I(*g.world)->SetCurentADSource(zavtik::ADSource::None, false, zavtik::FirstADShow::Fb);
            ASSERT_TRUE(g.click("Collect2XButton"));
            zavtik::ADSManager::I(*g.world)->isRewarded = true;
        }
        g.seconds(3);
        EXPECT_EQ(g.store->getInt("Coin", 0), c.expected);
        EXPECT_EQ(g.get<engine::Text>("coinText").text, std::to_string(c.expected));
    }
    // The coin reward of the home screen, and the unlock price.
    EXPECT_EQ(zavtik::SaturatingAdd(kMax - 499, 500), kMax);
    EXPECT_EQ(zavtik::SaturatingAdd(kMin + 10, -500), kMin);
    EXPECT_EQ(zavtik::SaturatingAdd(7, std::numeric_limits<std::int64_t>::max()), kMax);
}

// A session opened on a chosen level (--level) banks its coins but moves on to the next level
// in memory: the saved level stays the player's.
TEST(SavedValues, AChosenLevelGoesOnInMemoryAndLeavesTheSavedLevel) {
    test::GameFixture g(false);
    g.store->setInt("CurentLevel", 3);
    g.store->setInt("Coin", 100);
    g.launch();
    auto& chosen = g.world->provide(std::make_unique<engine::LevelChoice>(engine::LevelChoice{6}));
    auto ui = UIManager::I(*g.world);
    EXPECT_EQ(ui->Level(), 6);
    ui->GamePlayCoin(26);
    EXPECT_EQ(ui->BankRunCoins(true), 26);
    EXPECT_EQ(chosen.level, 7);
    EXPECT_EQ(ui->Level(), 7);
    ui->Level(2);
    EXPECT_EQ(chosen.level, 2);
    EXPECT_EQ(g.store->getInt("CurentLevel", 0), 3);
    EXPECT_EQ(g.store->getInt("Coin", 0), 126);
}

TEST(SavedValues, TheFirstOfferNeverAimsAtCharacterZero) {
    for (int run = 0; run < 20; ++run) {
        test::GameFixture g;  // a first start: nothing saved yet
        UIManager::I(*g.world)->GamePlayCoin(0);
        UIManager::I(*g.world)->PanelON(DisplayPanel::LevelCompletePanel);
        g.frames(1);
        const int offered = g.store->getInt("CurentPlayerIndex", -1);
        EXPECT_GE(offered, 1);
        EXPECT_LE(offered, 9);
    }
}
