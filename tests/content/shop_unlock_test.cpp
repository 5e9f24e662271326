#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "engine/core/log.h"
#include "game_fixture.h"
#include "content/shop_ui.h"
#include "progression/item_button.h"
#include "progression/shop_manager.h"
#include "runner/player.h"
#include "shell/ui_manager.h"

using test::GameFixture;
using zavtik::ItemButton;
using zavtik::ShopManager;
using zavtik::UIManager;

namespace {

std::string item(int n) { return "Item" + std::to_string(n); }

ItemButton& itemButton(GameFixture& g, int n) { return g.get<ItemButton>(item(n).c_str()); }

// Looked up afresh on every call, because a restart brings a new scene with its own runner and a
// kept reference would belong to the old one.
zavtik::Player& runner(GameFixture& g) { return *g.world->findComponent<zavtik::Player>(); }

// A launch where only the listed characters are still locked (character 0 always starts unlocked).
void launchWithLocked(GameFixture& g, std::initializer_list<int> locked, int coins) {
    // All nine are marked owned first and the listed ones set back to 0, so the locked set is
    // exact. This has to come before launch().
    for (int n = 1; n < 10; ++n) g.store->setInt(item(n), 1);
    for (int n : locked) g.store->setInt(item(n), 0);
    g.store->setInt("Coin", coins);
    g.launch();
}

// A failed ASSERT in here leaves only this helper; the calling test goes on.
void openShop(GameFixture& g) {
    ASSERT_TRUE(g.click("ShopButton"));
    g.frames(1);  // the item buttons start
}

}  // namespace

TEST(ShopItems, CharacterZeroStartsUnlockedAndSelectedTheOthersLocked) {
    GameFixture g;
    // Character 0 is owned from the first start, before the shop has ever been opened.
    EXPECT_EQ(g.store->getInt("Item0", 0), 1);
    EXPECT_EQ(ShopManager::I(*g.world)->GetLockItems().size(), 9u);
    openShop(g);
    EXPECT_EQ(g.store->getInt("Item0", 0), 1);
    EXPECT_EQ(ShopManager::I(*g.world)->GetLockItems().size(), 9u);
    EXPECT_EQ(g.get<engine::Text>("unlockCoinText").text, "500");
    EXPECT_TRUE(g.obj("UnlockButton").activeSelf());
    ItemButton& first = itemButton(g, 0);
    EXPECT_EQ(first.bgImage->color, first.selectColor);
    EXPECT_TRUE(first.playerIcon->activeSelf());
    EXPECT_FALSE(first.lockImage->activeSelf());
    ItemButton& other = itemButton(g, 5);
    EXPECT_EQ(other.bgImage->color, other.unlockColor);
    EXPECT_FALSE(other.playerIcon->activeSelf());
    EXPECT_TRUE(other.lockImage->activeSelf());
    EXPECT_TRUE(g.obj("Character0").activeSelf());
}

TEST(ShopItems, ALockedItemToastsAndKeepsTheSelection) {
    GameFixture g;
    openShop(g);
    engine::SceneObject* body = runner(g).CurentPlayerPrefab();
    ASSERT_TRUE(g.click("Item3"));
    EXPECT_EQ(g.get<engine::Text>("messageText").text, "This Player is not active ");
    EXPECT_EQ(ShopManager::I(*g.world)->CurentPlayer(), 0);
    EXPECT_EQ(runner(g).CurentPlayerPrefab(), body);
    EXPECT_EQ(itemButton(g, 0).bgImage->color, itemButton(g, 0).selectColor);
}

TEST(ShopItems, SelectingAnUnlockedItemSwapsTheRunnersBodyAndThePreview) {
    GameFixture g(false);
    g.store->setInt("Item4", 1);
    g.launch();
    openShop(g);
    auto oldBody = runner(g).CurentPlayerPrefab()->handle();
    const std::size_t childrenBefore = runner(g).object().childCount();
    ASSERT_TRUE(g.click("Item4"));
    EXPECT_EQ(ShopManager::I(*g.world)->CurentPlayer(), 4);
    ASSERT_NE(runner(g).CurentPlayerPrefab(), nullptr);
    EXPECT_EQ(runner(g).CurentPlayerPrefab()->parent(), &runner(g).object());
    EXPECT_EQ(runner(g).CurentPlayerPrefab()->name(), ShopManager::I(*g.world)->playerPrefab.at(4).name);
    EXPECT_TRUE(g.obj("Character4").activeSelf());
    EXPECT_FALSE(g.obj("Character0").activeSelf());
    EXPECT_EQ(g.get<engine::Image>("shopPreview").sprite, "character_4");
    EXPECT_EQ(itemButton(g, 4).bgImage->color, itemButton(g, 4).selectColor);
    EXPECT_EQ(itemButton(g, 0).bgImage->color, ItemButton::kUnlockedColor);
    EXPECT_EQ(itemButton(g, 7).bgImage->color, itemButton(g, 7).unlockColor);
    g.frames(1);  // the old body goes at the end of the frame
    EXPECT_FALSE(oldBody.alive());
    EXPECT_EQ(runner(g).object().childCount(), childrenBefore);

    // The selection is what the next scene's runner wears and the shop shows.
    UIManager::I(*g.world)->RestartGame();
    g.frames(1);
    EXPECT_EQ(runner(g).CurentPlayerPrefab()->name(), ShopManager::I(*g.world)->playerPrefab.at(4).name);
    openShop(g);
    EXPECT_EQ(itemButton(g, 4).bgImage->color, itemButton(g, 4).selectColor);
    // The selection event outlives scenes; the last scene's listeners have left it.
    EXPECT_EQ(ItemButton::OnSelectItem(*g.world).size(), 11u);  // ten items and the large picture
    ASSERT_TRUE(g.click("BackButton"));
    EXPECT_EQ(ItemButton::OnSelectItem(*g.world).size(), 0u);
}

// Short of the price the control looks switched off, and a tap says why.
TEST(ShopUnlock, NotEnoughCoinsLooksOffToastsAndChangesNothing) {
    GameFixture g(false);
    g.store->setInt("Coin", 499);
    g.launch();
    openShop(g);
    const auto& look = g.get<zavtik::PriceLook>("UnlockButton");
    auto& caption = g.get<engine::Text>("unlockCoinText");
    EXPECT_TRUE(look.lookingOff());
    EXPECT_EQ(g.get<engine::Image>("UnlockButton").color, look.offColor);
    EXPECT_LT(caption.color.a, 0.5f);
    ASSERT_TRUE(g.click("UnlockButton"));
    EXPECT_EQ(g.get<engine::Text>("messageText").text, "You have not enough coin ");
    EXPECT_FALSE(ShopManager::I(*g.world)->Drawing());
    g.seconds(4);
    EXPECT_EQ(UIManager::I(*g.world)->Coin(), 499);
    EXPECT_EQ(ShopManager::I(*g.world)->UnlockCoinValue(), 500);
    EXPECT_EQ(ShopManager::I(*g.world)->GetLockItems().size(), 9u);
    EXPECT_TRUE(look.lookingOff());
    UIManager::I(*g.world)->AddCoins(1);  // the price reached: it looks like a control again
    g.frames(1);
    EXPECT_FALSE(look.lookingOff());
    EXPECT_EQ(g.get<engine::Image>("UnlockButton").color, look.onColor);
    EXPECT_FLOAT_EQ(caption.color.a, 1.0f);
}

TEST(ShopUnlock, TheLastLockedItemUnlocksAtOnceForExactlyThePrice) {
    GameFixture g(false);
    g.store->setInt("UnlockValue", 1500);
    launchWithLocked(g, {6}, 1500);
    openShop(g);
    ASSERT_TRUE(g.click("UnlockButton"));
    // No highlight steps: unlocked, selected, worn and paid for inside the click.
    EXPECT_TRUE(itemButton(g, 6).Status());
    EXPECT_EQ(ShopManager::I(*g.world)->CurentPlayer(), 6);
    EXPECT_EQ(runner(g).CurentPlayerPrefab()->name(), ShopManager::I(*g.world)->playerPrefab.at(6).name);
    EXPECT_EQ(UIManager::I(*g.world)->Coin(), 0);
    EXPECT_EQ(ShopManager::I(*g.world)->UnlockCoinValue(), 2000);
    EXPECT_EQ(g.get<engine::Text>("unlockCoinText").text, "2000");
    EXPECT_FALSE(g.obj("UnlockButton").activeSelf());
    // With nothing locked the next scene's shop keeps the control hidden from the start.
    UIManager::I(*g.world)->RestartGame();
    g.frames(1);
    EXPECT_FALSE(g.obj("UnlockButton").activeSelf());
}

TEST(ShopUnlock, TheDrawHighlightsTheLockedItemsAndTheOneAfterTheLastHighlightWins) {
    engine::LogCapture cap;
    GameFixture g(false);
    launchWithLocked(g, {2, 5, 8}, 1200);
    openShop(g);
    ASSERT_TRUE(g.click("UnlockButton"));
    ASSERT_TRUE(ShopManager::I(*g.world)->Drawing());
    // A second press during the draw is ignored.
    ASSERT_TRUE(g.click("UnlockButton"));
    const int locked[3] = {2, 5, 8};
    int lastLit = -1, steps = 0;
    for (int f = 0; f < 400 && ShopManager::I(*g.world)->Drawing(); ++f) {
        int lit = -1, count = 0;
        for (int i = 0; i < 3; ++i)
            if (itemButton(g, locked[i]).object().get<engine::Outline>()->enabled()) {
                lit = i;
                ++count;
            }
        ASSERT_LE(count, 1);
        // Unlocked items never light up.
        EXPECT_FALSE(itemButton(g, 1).object().get<engine::Outline>()->enabled());
        if (lit != lastLit && lit >= 0) ++steps;
        if (lit >= 0) lastLit = lit;
        EXPECT_EQ(UIManager::I(*g.world)->Coin(), 1200);  // nothing is taken before the end
        g.frames(1);
    }
    ASSERT_FALSE(ShopManager::I(*g.world)->Drawing());
    const int winner = locked[(lastLit + 1) % 3];
    EXPECT_NEAR(steps, 31, 1);  // 0.5 s of frame times at 60 frames per second, one step each (~3.1 s)
    EXPECT_EQ(winner, locked[steps % 3]);
    EXPECT_TRUE(itemButton(g, winner).Status());
    EXPECT_EQ(ShopManager::I(*g.world)->CurentPlayer(), winner);
    EXPECT_EQ(ShopManager::I(*g.world)->GetLockItems().size(), 2u);
    for (int n : locked) EXPECT_FALSE(itemButton(g, n).object().get<engine::Outline>()->enabled());
    EXPECT_EQ(cap.count(engine::LogLevel::Error, "Else GetLockItems:2"), 1);
    EXPECT_EQ(UIManager::I(*g.world)->Coin(), 700);
    EXPECT_EQ(ShopManager::I(*g.world)->UnlockCoinValue(), 1000);
    EXPECT_TRUE(g.obj("UnlockButton").activeSelf());
}

TEST(ShopUnlock, ADrawStoppedByDisablingTheShopUnlocksAndChargesNothing) {
    GameFixture g(false);
    launchWithLocked(g, {3, 4}, 900);
    openShop(g);
    ASSERT_TRUE(g.click("UnlockButton"));
    g.frames(30);
    g.obj("ShopManager").setActive(false);
    g.seconds(4);
    EXPECT_EQ(ShopManager::I(*g.world)->GetLockItems().size(), 2u);
    EXPECT_EQ(g.store->getInt("Coin", 0), 900);
    EXPECT_EQ(g.store->getInt("UnlockValue", 0), 500);
}

// A damaged store's price (negative, zero, absurd) is read as 500 with one line: an unlock never
// pays the player, and the next price is raised from 500.
TEST(ShopUnlock, AnOutOfRangePriceReadsAsTheDefaultAndNeverPaysThePlayer) {
    for (std::int32_t price : {-1000, std::numeric_limits<std::int32_t>::min(), 0, 499, 1'000'001,
                               std::numeric_limits<std::int32_t>::max()}) {
        SCOPED_TRACE(price);
        engine::LogCapture cap;
        GameFixture g(false);
        g.store->setInt("UnlockValue", price);
        launchWithLocked(g, {6}, 600);
        openShop(g);
        EXPECT_EQ(g.get<engine::Text>("unlockCoinText").text, "500");
        EXPECT_EQ(cap.count(engine::LogLevel::Error, "Saved \"UnlockValue\" = " + std::to_string(price) +
                                                         " is outside 500..1000000; reading 500 and saving it"),
                  1);
        ASSERT_TRUE(g.click("UnlockButton"));
        EXPECT_TRUE(itemButton(g, 6).Status());
        EXPECT_EQ(g.store->getInt("Coin", -1), 100);
        EXPECT_EQ(g.store->getInt("UnlockValue", -1), 1000);
    }
}
