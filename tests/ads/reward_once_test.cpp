// One watched video pays one reward: skipped views never pay, a held callback is used once,
// one whose scene is gone is dropped; and one banner slot shared by the three networks.
#include <gtest/gtest.h>

#include <memory>
#include <random>

#include "ads_fixture.h"

using test::AdsWorld;
using zavtik::ADSource;
using zavtik::FirstADShow;
using zavtik::Task;

namespace {

struct ReadyWorld : AdsWorld {
    ReadyWorld() {
        ads().RequestADS();
        settle();
    }
};

}  // namespace

TEST(RewardOnce, TheRewardedTableSkipAndFullViewOnEveryNetwork) {
    struct Case {
        ADSource source;
        const char* network;
        bool watched;
        int paid;
    };
    const Case cases[] = {
        {ADSource::Admob, "AdMob", false, 0}, {ADSource::Admob, "AdMob", true, 1},
        {ADSource::Fb, "Fb", false, 0},       {ADSource::Fb, "Fb", true, 1},
        {ADSource::Ravlo, "Ravlo", false, 0}, {ADSource::Ravlo, "Ravlo", true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.network) + (c.watched ? " watched" : " skipped"));
        ReadyWorld w;
        w.ads().SetCurentADSource(c.source, false, FirstADShow::Fb);
        int paid = 0;
        w.ads().RewardADShow(Task([&] { ++paid; }));  // the shop's +500
        w.settle();
        ASSERT_EQ(w.screen.lastNetwork(), c.network);
        if (c.watched)
            w.screen.watch();
        else
            w.screen.close(false);
        w.settle();
        w.settle();
        EXPECT_EQ(paid, c.paid);
        EXPECT_FALSE(w.ads().HoldsReward());

        // The end-of-run interstitial, through Ravlo (it presents the rewarded placement),
        // watched to the end: nothing more is paid.
        w.ads().SetCurentADSource(ADSource::Ravlo, false, FirstADShow::Fb);
        w.ads().IntertitialShow();
        w.settle();
        ASSERT_EQ(w.screen.lastNetwork(), "Ravlo");
        w.screen.watch();
        w.settle();
        EXPECT_EQ(paid, c.paid);
    }
}

TEST(RewardOnce, ACallbackWhoseSceneIsGoneIsDroppedWithoutACall) {
    AdsWorld w;
    w.ads().SetCurentADSource(ADSource::None, false, FirstADShow::Fb);
    int paid = 0;
    w.ads().RewardADShow(Task([&] { ++paid; }));
    w.world->loadSceneNow(0);  // the panel that asked is gone with its scene
    w.frames(1);
    engine::LogCapture cap;
    w.ads().isRewarded = true;
    w.frames(1);
    EXPECT_EQ(paid, 0);
    EXPECT_EQ(cap.count("Reward dropped: the scene that asked for it is gone"), 1);
    EXPECT_FALSE(w.ads().HoldsReward());
}

TEST(BannerSlot, OnlyTheChosenNetworkShowsABannerAndThePromoPanelHidesAndRestoresIt) {
    for (int num : {1, 2, 3}) {
        SCOPED_TRACE(num);
        AdsWorld w;
        w.settle();
        ASSERT_TRUE(w.screen.bannerOf("Ravlo"));  // the Ravlo banner of the start
        w.ads().BannerADSLoad(num);
        w.settle();
        w.ravlo().LoadBanner();  // a late Ravlo banner
        w.settle();
        const char* network = num == 1 ? "AdMob" : num == 2 ? "Fb" : "Ravlo";
        EXPECT_EQ(w.screen.bannerIds.size(), 1u);
        EXPECT_TRUE(w.screen.bannerOf(network));

        w.morePanel->setActive(true);
        w.ads().BannerHide();  // the panel opens
        EXPECT_TRUE(w.screen.bannerIds.empty());
        w.morePanel->setActive(false);
        w.ads().BannerShow();  // and closes
        w.settle();
        EXPECT_EQ(w.screen.bannerIds.size(), 1u);
        EXPECT_TRUE(w.screen.bannerOf(network));
    }
}

// Bursts of ad events in a seeded order: fills and failures, views watched, skipped and closed,
// rewards arriving from the networks' threads after their ad closed, reloads and banner choices
// in between. Run under the thread and address sanitizers too. Whatever the order: never more
// payments than reward requests, never two at once for one request, and one banner at most.
TEST(AdsBurst, ASeededStormOfEventsPaysAtMostOncePerRequestAndKeepsOneBanner) {
    zavtik::sandbox::NetworkConfig flaky = test::instant(0.6);
    flaky.networkErrorRate = 0.1;
    flaky.showFailureRate = 0.2;
    AdsWorld w(AdsWorld::all(flaky));
    std::mt19937 rng(20261223);
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    int requests = 0, paid = 0;
    for (int step = 0; step < 400; ++step) {
        switch (pick(9)) {
            case 0: w.ads().SetCurentADSource(pick(6), pick(2) == 0, pick(2)); break;
            case 1: w.ads().RequestADS(); break;
            case 2:
                ++requests;
                w.ads().RewardADShow(Task([&paid, times = std::make_shared<int>(0)] {
                    ++paid;
                    EXPECT_EQ(++*times, 1) << "one request paid twice";
                }));
                break;
            case 3: w.ads().IntertitialShow(); break;
            case 4: w.screen.watch(); break;
            case 5: w.screen.close(pick(2) == 0); break;
            case 6: w.ads().BannerADSLoad(pick(5)); break;
            case 7: w.world->loadScene(0); break;
            default: w.ads().adFrequency = pick(3); break;
        }
        w.settle();
        EXPECT_LE(w.screen.bannerIds.size(), 1u) << "step " << step;
    }
    EXPECT_LE(paid, requests);
}
