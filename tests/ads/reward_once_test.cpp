// One watched video pays one reward: skipped views never pay, a held callback is used once,
// one whose scene is gone is dropped; and one banner slot shared by the three networks.
#include <gtest/gtest.h>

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
