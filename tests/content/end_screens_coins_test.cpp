// The shell's coin operations that the end screens build on: the rewarded coin button and
// the coin fly effect.
#include <gtest/gtest.h>

#include "ads/ads_manager.h"
#include "audio/audio_manager.h"
#include "game_fixture.h"
#include "shell/ui_manager.h"

using test::GameFixture;
using zavtik::UIManager;

TEST(CoinReward, PaysFiveHundredOnceWhenTheRewardArrives) {
    GameFixture g(false);
    g.store->setInt("Coin", 20);
    g.launch();
    ASSERT_TRUE(g.click("ShopButton"));
    // Settings that name no network: the request is held and nothing is shown.
    zavtik::ADSManager::I(*g.world)->SetCurentADSource(zavtik::ADSource::None, false, zavtik::FirstADShow::Fb);
    ASSERT_TRUE(g.click("GetCoinButton"));
    g.frames(3);
    EXPECT_EQ(UIManager::I(*g.world)->Coin(), 20);  // no reward reported, nothing paid
    EXPECT_FALSE(zavtik::AudioManager::I(*g.world)->sound->isPlaying());
    zavtik::ADSManager::I(*g.world)->isRewarded = true;
    g.frames(1);
    EXPECT_EQ(UIManager::I(*g.world)->Coin(), 520);
    EXPECT_EQ(g.get<engine::Text>("coinText").text, "520");
    EXPECT_TRUE(zavtik::AudioManager::I(*g.world)->sound->isPlaying());  // the coin sound
    g.frames(3);
    EXPECT_EQ(UIManager::I(*g.world)->Coin(), 520);
}

TEST(CoinFlyEffect, TenCoinsOverTenFramesAndACallbackAsEachLands) {
    GameFixture g;
    UIManager& ui = *UIManager::I(*g.world);
    int landed = 0;
    auto count = [&] { return static_cast<int>(g.obj("coinParent").childCount()); };
    ui.startRoutine(ui.CoinEffect(zavtik::Task([&] { ++landed; })));
    EXPECT_EQ(count(), 1);
    for (int f = 1; f <= 12; ++f) {
        g.frames(1);
        EXPECT_EQ(count(), std::min(f + 1, 10)) << f;
    }
    EXPECT_EQ(landed, 0);
    g.seconds(1.5);
    EXPECT_EQ(landed, 10);
    EXPECT_EQ(count(), 10);  // the coins stay at the counter
    const engine::Rect counter = ui.target->canvasRect();
    for (auto* c : g.obj("coinParent").children()) {
        glm::vec2 at = c->require<engine::UiRect>().canvasRect().center();
        EXPECT_NEAR(at.x, counter.center().x, 1.0f);
        EXPECT_NEAR(at.y, counter.center().y, 1.0f);
        EXPECT_FLOAT_EQ(c->localScale().x, 1.0f);
    }
    // Without a callback the coins fly all the same.
    ui.startRoutine(ui.CoinEffect({}));
    g.seconds(1.5);
    EXPECT_EQ(count(), 20);
    EXPECT_EQ(landed, 10);
}
