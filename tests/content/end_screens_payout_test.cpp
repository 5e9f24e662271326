// The level-complete payout as the player sees it: it waits for the interstitial the run's end
// asked for, the doubled payout always pays, and the coin text only ever counts up.
#include <gtest/gtest.h>

#include <string>

#include "ads/ads_manager.h"
#include "content/ad_overlay.h"
#include "engine/core/log.h"
#include "game_fixture.h"
#include "runner/player_controller.h"
#include "shell/ui_manager.h"

using test::GameFixture;
using zavtik::ADSManager;
using zavtik::ADSource;
using zavtik::DisplayPanel;
using zavtik::UIManager;

namespace {

int flyingCoins(const GameFixture& g) { return g.count("FlyingCoin"); }

int coinText(GameFixture& g) { return std::stoi(g.get<engine::Text>("coinText").text); }

bool adOnScreen(GameFixture& g) {
    auto* overlay = g.world->findComponent<zavtik::AdOverlay>();
    return overlay && overlay->screen && overlay->screen->activeSelf();
}

// The sandbox networks answer at the next hand-over instead of after their latency.
void answerAtOnce(GameFixture& g, double fill = 1.0, double showFailure = 0.0) {
    auto& nets = g.adNetworks();
    for (zavtik::sandbox::SandboxNetwork* n :
         {static_cast<zavtik::sandbox::SandboxNetwork*>(&nets.admob), static_cast<zavtik::sandbox::SandboxNetwork*>(&nets.fb),
          static_cast<zavtik::sandbox::SandboxNetwork*>(&nets.ravlo)}) {
        zavtik::sandbox::NetworkConfig c = n->server().config();
        c.latencySeconds = 0;
        c.fillRate = fill;
        c.showFailureRate = showFailure;
        n->server().setConfig(c);
    }
}

// One frame after the networks' threads have answered.
void frame(GameFixture& g) {
    g.adNetworks().settle();
    g.frames(1);
}

// The run's end as the runner makes it: the interstitial is asked for first, then the coin
// panel comes back and the level-complete panel shows.
void finishRun(GameFixture& g, int runCoins) {
    UIManager& ui = *UIManager::I(*g.world);
    ui.GamePlayCoin(runCoins);
    ADSManager::I(*g.world)->IntertitialShow();
    ui.coinPanel->setActive(true);
    ui.PanelON(DisplayPanel::LevelCompletePanel);
}

// The mediator told its network as this launch's remote settings would, with the full-screen
// ads of AdMob and the second network loaded.
void useNetwork(GameFixture& g, ADSource source, bool preload = true) {
    ADSManager& ads = *ADSManager::I(*g.world);
    ads.SetCurentADSource(source, false, zavtik::FirstADShow::Fb);
    if (!preload) return;
    ads.RequestADS();
    frame(g);
    frame(g);
}

// Frames from the panel showing until its first coin flies (-1: none within `limit`).
int framesToFirstCoin(GameFixture& g, int limit) {
    for (int f = 0; f <= limit; ++f) {
        if (flyingCoins(g) > 0) return f;
        frame(g);
    }
    return -1;
}

}  // namespace

// Level 1 played to the castle with an interstitial due at its end: the ad comes up over the
// panel, the coins are banked all the while, and they fly only once the player closes the ad.
TEST(Payout, TheCoinsOfLevelOneFlyOnlyOnceTheInterstitialHasClosed) {
    engine::LogCapture quiet;
    GameFixture g(false);
    g.physics = true;
    g.store->setInt("Coin", 100);
    g.launch();
    answerAtOnce(g);
    useNetwork(g, ADSource::Ravlo, false);
    ASSERT_TRUE(g.click("StartGame"));
    const float dt = 0.1f;  // the frames of the screenshots' runs
    for (int f = 2; f < 100; ++f) g.frames(1, dt);
    zavtik::PlayerController::MoveDirecation(*g.world).raise(zavtik::Direcation::Right);  // past the crates
    int f = 100;
    while (!g.obj("LevelCompletePanel").activeSelf() && f++ < 300) g.frames(1, dt);
    ASSERT_TRUE(g.obj("LevelCompletePanel").activeSelf());
    const int runCoins = UIManager::I(*g.world)->coin;
    ASSERT_GT(runCoins, 0);
    EXPECT_EQ(g.store->getInt("Coin", 0), 100 + runCoins);  // banked at the finish line
    for (int i = 0; i < 5 && !adOnScreen(g); ++i) frame(g);
    ASSERT_TRUE(adOnScreen(g));
    g.seconds(6);  // the whole video, and a while on its last screen
    EXPECT_TRUE(adOnScreen(g));
    EXPECT_EQ(flyingCoins(g), 0);
    EXPECT_EQ(coinText(g), 100);
    EXPECT_EQ(g.store->getInt("Coin", 0), 100 + runCoins);
    ASSERT_TRUE(g.click("AdClose"));
    EXPECT_GE(framesToFirstCoin(g, 3), 1);
    g.seconds(3);
    EXPECT_EQ(flyingCoins(g), runCoins);
    EXPECT_EQ(coinText(g), 100 + runCoins);
}

// Each network's interstitial holds the coins until it closes.
TEST(Payout, EveryNetworksInterstitialHoldsTheCoinsUntilItCloses) {
    for (ADSource source : {ADSource::Admob, ADSource::Fb, ADSource::Ravlo}) {
        SCOPED_TRACE(static_cast<int>(source));
        engine::LogCapture quiet;
        GameFixture g;
        answerAtOnce(g);
        useNetwork(g, source);
        const int occasion = ADSManager::I(*g.world)->Counter();
        finishRun(g, 5);
        EXPECT_EQ(ADSManager::I(*g.world)->Counter(), occasion + 1);  // one occasion, as before
        EXPECT_EQ(flyingCoins(g), 0);
        for (int i = 0; i < 5 && !adOnScreen(g); ++i) frame(g);
        ASSERT_TRUE(adOnScreen(g));
        for (int i = 0; i < 120; ++i) frame(g);
        EXPECT_EQ(flyingCoins(g), 0);
        ASSERT_TRUE(g.click("AdClose"));
        const int after = framesToFirstCoin(g, 5);
        EXPECT_GE(after, 1);
        EXPECT_LE(after, 3);
        g.seconds(2);
        EXPECT_EQ(flyingCoins(g), 5);
    }
}

// When no ad comes up the coins do not wait for one: at once when none was due or no network
// had one, as soon as the network says no, and at the latest kInterstitialAnswerSeconds after
// the occasion when a network fails without a word.
TEST(Payout, WithoutAnAdTheCoinsStartAtOnceOrWhenTheNetworksHaveSaidNo) {
    struct Case {
        const char* what;
        int source;  // -1: no settings in this launch
        int frequency;
        bool preload;
        double fill, showFailure;
        int earliest, latest;  // frames from the panel to its first coin
    };
    const Case cases[] = {
        {"no settings in this launch", -1, 1, false, 1, 0, 0, 0},
        {"not this occasion (every second)", 3, 2, false, 1, 0, 0, 0},
        {"AdMob with none loaded", 1, 1, false, 1, 0, 0, 1},
        {"the second network with none loaded", 2, 1, false, 1, 0, 0, 1},
        {"Ravlo without fill", 3, 1, false, 0, 0, 1, 3},
        {"all networks, none loaded, Ravlo without fill", 4, 1, false, 0, 0, 1, 3},
        {"AdMob fails to show and says nothing", 1, 1, true, 1, 1, 115, 125},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        engine::LogCapture quiet;
        GameFixture g;
        answerAtOnce(g);
        ADSManager::I(*g.world)->adFrequency = c.frequency;
        if (c.source >= 0) useNetwork(g, static_cast<ADSource>(c.source), c.preload);
        answerAtOnce(g, c.fill, c.showFailure);
        finishRun(g, 3);
        const int first = framesToFirstCoin(g, 200);
        EXPECT_GE(first, c.earliest);
        EXPECT_LE(first, c.latest);
        EXPECT_FALSE(adOnScreen(g));
    }
}

// A watched video always pays: a tenth of twice the run's coins per bonus coin where that is
// something, one coin per bonus coin where it would be nothing.
TEST(Payout, TheDoubledPayoutPaysATenthOfTwiceTheRunAndNeverNothing) {
    const struct {
        int runCoins, bonus;
    } cases[] = {{7, 10}, {15, 30}, {21, 40}, {5, 10}, {4, 10}, {3, 10}, {0, 10}};
    for (auto c : cases) {
        SCOPED_TRACE(c.runCoins);
        GameFixture g;
        finishRun(g, c.runCoins);
        ADSManager::I(*g.world)->SetCurentADSource(ADSource::None, false, zavtik::FirstADShow::Fb);
        ASSERT_TRUE(g.click("Collect2XButton"));
        ADSManager::I(*g.world)->isRewarded = true;
        g.frames(1);
        EXPECT_EQ(UIManager::I(*g.world)->Coin(), c.runCoins + c.bonus);  // banked with the reward
        g.seconds(3);
        EXPECT_EQ(flyingCoins(g), c.runCoins + 10);
        EXPECT_EQ(coinText(g), c.runCoins + c.bonus);
    }
}

// The coin text shows the total arriving: it never steps back and never passes what is banked,
// whenever the doubled payout comes during the show.
TEST(Payout, TheCoinTextOnlyCountsUpWhenTheDoubledPayoutArrives) {
    for (int rewardAt : {0, 30, 80, 150}) {
        SCOPED_TRACE(rewardAt);
        GameFixture g(false);
        g.store->setInt("Coin", 40);
        g.launch();
        finishRun(g, 21);
        ADSManager::I(*g.world)->SetCurentADSource(ADSource::None, false, zavtik::FirstADShow::Fb);
        int shown = coinText(g);
        EXPECT_EQ(shown, 40);
        for (int f = 0; f < 300; ++f) {
            if (f == rewardAt) {
                ASSERT_TRUE(g.click("Collect2XButton"));
                ADSManager::I(*g.world)->isRewarded = true;
            }
            g.frames(1);
            const int now = coinText(g);
            ASSERT_GE(now, shown) << "frame " << f;
            ASSERT_LE(now, UIManager::I(*g.world)->Coin()) << "frame " << f;
            shown = now;
        }
        EXPECT_EQ(shown, 40 + 21 + 40);
    }
}
