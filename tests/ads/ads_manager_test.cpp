// The mediator: occasions and frequency, routing by source through the order lists with
// fallback, the reward hand-over across threads, the not-ready toasts and the banners.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "ads_fixture.h"

using test::AdsWorld;
using zavtik::ADSource;
using zavtik::FirstADShow;
using zavtik::Task;

namespace {

// Every network filled and its full-screen ads loaded.
struct LoadedWorld : AdsWorld {
    // The base constructor has already loaded the scene and run a frame, so the mediator exists
    // here; settling after the request lets a test show an ad straight away.
    LoadedWorld() {
        ads().RequestADS();
        settle();
    }
};

}  // namespace

TEST(AdsFrequency, OccasionsAreCountedAcrossReloadsWhateverTheFrequency) {
    AdsWorld w;
    w.ads().SetCurentADSource(ADSource::Ravlo, false, FirstADShow::Fb);
    w.ads().adFrequency = 2;
    // Reports whether one IntertitialShow call led to a Ravlo show. The ad is watched to its end
    // because the recording screen refuses a second one while the first is up; with nothing up,
    // watch() does nothing.
    auto occasion = [&] {
        const int before = w.nets.ravlo.showsAsked();
        w.ads().IntertitialShow();
        w.settle();
        w.screen.watch();
        w.settle();
        return w.nets.ravlo.showsAsked() > before;
    };
    EXPECT_FALSE(occasion());  // 1st
    EXPECT_TRUE(occasion());   // 2nd
    EXPECT_FALSE(occasion());  // 3rd, just before the reload
    w.world->loadScene(0);
    w.frames(2);
    // The reload runs the scene's build again, which creates an ADSManager; exactly one may be
    // left afterwards.
    EXPECT_EQ(w.world->findComponents<zavtik::ADSManager>().size(), 1u);
    EXPECT_TRUE(occasion());  // 4th: the count went on
    // The sign does not matter: 5 is no multiple of 3, so nothing shows, while 6 is.
    w.ads().adFrequency = -3;  // like 3
    EXPECT_FALSE(occasion());  // 5th
    EXPECT_TRUE(occasion());   // 6th
    w.ads().adFrequency = 0;
    EXPECT_FALSE(occasion());
    EXPECT_FALSE(occasion());
    // Eight calls were made (3 before the reload, then 1, 2 and 2), and the counter reads one
    // above that. The two calls at frequency 0 showed nothing but were counted.
    EXPECT_EQ(w.ads().Counter(), 9);
}

TEST(AdsRouting, EachSourceShowsItsOwnNetwork) {
    struct Case {
        int source;
        const char* network;  // "" for none
        const char* kind;
    } cases[] = {{0, "", ""}, {1, "AdMob", "Interstitial"}, {2, "Fb", "Interstitial"}, {3, "Ravlo", "Rewarded"},
                 {7, "Ravlo", "Rewarded"}, {-1, "Ravlo", "Rewarded"}};
    // Each case gets a fresh world, so an ad shown for one source cannot pass for the next one's.
    // The values 7 and -1 expect the same result as 3.
    for (const auto& c : cases) {
        LoadedWorld w;
        w.ads().SetCurentADSource(c.source, false, 0);
        w.ads().IntertitialShow();
        w.settle();
        ASSERT_EQ(w.screen.lastNetwork(), c.network) << c.source;
        // For source 0 nothing was shown, and back() on an empty vector is undefined.
        if (*c.network) {
            EXPECT_EQ(w.screen.shown.back().kind, c.kind) << c.source;
        }
        // Even an interstitial occasion uses Ravlo's rewarded placement, which is why the table
        // expects the kind "Rewarded".
        if (c.source == 3) {
            EXPECT_EQ(w.nets.ravlo.lastShown(), "Rewarded_Android");
        }
    }
}

TEST(AdsRouting, SecondNetworkFirstFallsThroughToRavloAndReloadsTheEmptyOnes) {
    auto config = AdsWorld::all(test::instant(0.0));  // nothing fills
    config.ravlo = test::instant(1.0);
    AdsWorld w(config);
    w.ads().SetCurentADSource(ADSource::Allads, false, FirstADShow::Fb);
    engine::LogCapture cap;
    w.ads().IntertitialShow();
    // These counts are taken before settle(), so the whole walk from Fb to AdMob to Ravlo has to
    // happen inside the one call; only the answers come later.
    EXPECT_EQ(cap.count("FB_In_Show start"), 1);
    EXPECT_EQ(cap.count("Fb->Ravlo_show"), 1);
    EXPECT_EQ(cap.count("Admob->FB_show"), 1);
    EXPECT_EQ(cap.count("In_Load is call"), 1);
    EXPECT_EQ(cap.count("IN_Request"), 1);
    EXPECT_EQ(cap.count("2_interConter:2"), 1);
    // Each empty network was asked for exactly one new ad on the way past.
    EXPECT_EQ(w.nets.admob.adsCreated(), 1);
    EXPECT_EQ(w.nets.fb.adsCreated(), 1);
    w.settle();
    EXPECT_EQ(w.screen.lastNetwork(), "Ravlo");
    EXPECT_EQ(w.nets.ravlo.lastShown(), "Rewarded_Android");
}

TEST(AdsRouting, ARavloInterstitialFailureWithNoArmedRewardSlotShowsNoToast) {
    AdsWorld w(AdsWorld::all(test::instant(0.0)));
    w.ads().SetCurentADSource(ADSource::Allads, false, FirstADShow::Fb);
    w.ads().IntertitialShow();
    w.settle();
    EXPECT_TRUE(w.screen.shown.empty());
    // The interstitial call shows Rewarded_Android, so its failure concerns the rewarded slot,
    // which is idle, and nothing runs.
    EXPECT_EQ(w.toast(), "");
    EXPECT_TRUE(w.ravlo().InterstitialSlotArmed());  // armed, but for the other placement
}

TEST(AdsRouting, AlternatingTriesAdmobThenRavloAndStartsOverAtTheNextOccasion) {
    auto config = AdsWorld::all(test::instant(0.0));
    config.ravlo = test::instant(1.0);
    AdsWorld w(config);
    w.ads().SetCurentADSource(ADSource::Allads, true, FirstADShow::Fb);
    EXPECT_TRUE(w.ads().IsInterAlter());
    for (int occasion = 0; occasion < 2; ++occasion) {
        // A new capture per pass makes the counts below those of one occasion. The same "-1" line
        // in both passes shows that the position in the order is reset.
        engine::LogCapture cap;
        w.ads().IntertitialShow();
        EXPECT_EQ(cap.count("IN_Start"), 1);
        EXPECT_EQ(cap.count("1_interConter:-1"), 1);
        EXPECT_EQ(cap.count("FB_In_Show start"), 0);  // the second entry is never reached
        w.settle();
        EXPECT_EQ(w.screen.lastNetwork(), "Ravlo");
        // Closing the ad frees the screen; otherwise it would refuse the second occasion's ad.
        w.screen.watch();
        w.settle();
    }
}

TEST(AdsRouting, RavloFirstNeverAsksTheOtherNetworks) {
    // AdMob and Fb have ads loaded here, so their silence in the log comes from the order and not
    // from having nothing to show.
    LoadedWorld w;
    w.ads().SetCurentADSource(4, false, 5);  // any value but 0: Ravlo first
    engine::LogCapture cap;
    w.ads().IntertitialShow();
    w.settle();
    EXPECT_EQ(w.screen.lastNetwork(), "Ravlo");
    EXPECT_FALSE(cap.contains("IN_Start"));
    EXPECT_FALSE(cap.contains("FB_In_Show"));
    EXPECT_FALSE(cap.contains("Rw_show"));
}

TEST(AdsRouting, AllNetworksChosenBeforeTheStartStepCopiesAnEmptyOrder) {
    AdsWorld w(AdsWorld::all(test::instant()), /*load=*/false);
    w.world->loadSceneNow(0);  // created, first frame not yet run
    // The order is copied during this call, so lists filled a frame later do not reach it.
    w.ads().SetCurentADSource(ADSource::Allads, false, FirstADShow::Fb);
    w.frames(1);  // the order lists fill now; the copy stays empty
    engine::LogCapture cap;
    w.ads().IntertitialShow();
    w.settle();
    EXPECT_EQ(cap.count("CurentShowIntertitial is call length:0"), 1);
    // The networks would all fill in this world; the empty order alone keeps the screen empty.
    EXPECT_TRUE(w.screen.shown.empty());
}

TEST(AdsReward, TheRewardCrossesFromTheNetworkThreadAndRunsOnTheMainThreadOnce) {
    LoadedWorld w;
    w.ads().SetCurentADSource(ADSource::Admob, false, FirstADShow::Fb);
    const auto mainThread = std::this_thread::get_id();
    int paid = 0;
    // onMain is only and-ed, so a single run on another thread leaves it false for the final
    // check.
    bool onMain = true;
    w.ads().RewardADShow(Task([&] {
        ++paid;
        onMain = onMain && std::this_thread::get_id() == mainThread;
    }));
    ASSERT_EQ(w.screen.lastNetwork(), "AdMob");
    // The countdown ends but the ad stays open, which separates the reward from what closing does.
    w.screen.complete();
    // waitIdle() is used instead of settle() because settle() also runs a frame, and that frame
    // would pay before the check that nothing is paid yet.
    w.nets.admob.server().waitIdle();  // the network's thread marked the view; no frame yet
    EXPECT_EQ(paid, 0);
    w.frames(1);
    EXPECT_EQ(paid, 1);
    w.frames(3);
    EXPECT_EQ(paid, 1);  // once per reward event
    w.screen.close(true);
    w.settle();
    EXPECT_TRUE(w.ads().admobRewardADS->HasAd());  // the next one is asked for on close

    // The end-of-run interstitial (the Ravlo rewarded placement) watched to the end pays nothing.
    EXPECT_FALSE(w.ads().HoldsReward());
    // The reward request was used up above, so watching the same kind of view again has no
    // continuation left to run, and paid stays at 1.
    w.ads().SetCurentADSource(ADSource::Ravlo, false, FirstADShow::Fb);
    w.ads().IntertitialShow();
    w.settle();
    w.screen.watch();
    w.settle();
    EXPECT_EQ(paid, 1);
    EXPECT_TRUE(onMain);
}

TEST(AdsReward, RavloOnlyPaysThroughItsInterstitialCall) {
    AdsWorld w;
    w.ads().SetCurentADSource(ADSource::Ravlo, false, FirstADShow::Fb);
    int paid = 0;
    w.ads().RewardADShow(Task([&] { ++paid; }));
    // The slots tell which Ravlo call the reward request went through: the interstitial one is
    // armed although the placement shown is the rewarded one.
    EXPECT_TRUE(w.ravlo().InterstitialSlotArmed());
    EXPECT_FALSE(w.ravlo().RewardedSlotArmed());
    w.settle();
    EXPECT_EQ(w.nets.ravlo.lastShown(), "Rewarded_Android");
    w.screen.watch();
    w.settle();
    EXPECT_EQ(paid, 1);
}

TEST(AdsReward, WithoutRemoteSettingsThePlayerIsToldAndWithSourceNoneNothingIsSaid) {
    for (bool network : {true, false}) {
        // SetCurentADSource is not called in this loop, which is what leaves the mediator without
        // a source even though the networks have ads loaded.
        LoadedWorld w;
        w.app.networkReachable = network;
        engine::LogCapture cap;
        int paid = 0;
        w.ads().RewardADShow(Task([&] { ++paid; }));
        w.settle();
        EXPECT_TRUE(w.screen.shown.empty());
        EXPECT_EQ(w.toast(), network ? "ADS is Not Ready To show Please Try again" : "Network not available");
        EXPECT_EQ(cap.count("Rewarded ad not shown: no remote settings in this launch, so no ad source"), 1);
        // Setting the flag by hand imitates a reward event; the refused request must have been
        // dropped, or the next frame would pay for it.
        w.ads().isRewarded = true;  // a stray reward event later pays nothing
        w.frames(1);
        EXPECT_EQ(paid, 0);
    }
    // None is a source that was chosen, unlike no choice at all, so the same request ends without
    // a toast.
    LoadedWorld w;
    w.ads().SetCurentADSource(ADSource::None, false, FirstADShow::Fb);
    w.ads().RewardADShow(Task([] {}));
    w.settle();
    EXPECT_TRUE(w.screen.shown.empty());
    EXPECT_EQ(w.toast(), "");
}

TEST(AdsReward, EveryNetworkFailingEndsInTheToastThatFitsTheDevice) {
    for (bool network : {true, false}) {
        AdsWorld w(AdsWorld::all(test::instant(0.0)));
        w.app.networkReachable = network;
        w.ads().SetCurentADSource(ADSource::Allads, false, FirstADShow::Fb);
        engine::LogCapture cap;
        w.ads().RewardADShow(Task([] {}));
        // AdMob and Fb are both tried within the call itself, before any network has answered.
        EXPECT_EQ(cap.count("Rw_show Funciton call"), 1);
        EXPECT_EQ(cap.count("FB_RW_Show start"), 1);
        EXPECT_EQ(w.toast(), "");  // the Ravlo answer comes later
        w.settle();
        EXPECT_EQ(w.toast(), network ? "ADS is Not Ready To show Please Try again" : "Network not available");
        // The log line goes with the not-ready toast: once when the device is online, absent when
        // it is offline.
        EXPECT_EQ(cap.count("Ravlo ads not  is show"), network ? 1 : 0);
    }
}

TEST(AdsBanners, RavloLoadsAtStartAndTheCurrentBannerHidesAndShows) {
    AdsWorld w;
    w.settle();
    ASSERT_EQ(w.ads().curentBannerADS, static_cast<zavtik::IStatus*>(&w.ravlo()));
    EXPECT_TRUE(w.screen.bannerOf("Ravlo"));
    w.ads().BannerHide();
    EXPECT_FALSE(w.screen.bannerOf("Ravlo"));
    w.ads().BannerShow();
    // There is no settle() before this check, so the banner has to be back by the time BannerShow
    // returns.
    EXPECT_TRUE(w.screen.bannerOf("Ravlo"));

    engine::LogCapture cap;
    // None of these numbers selects AdMob (1) or Fb (2): the calls are logged, but neither network
    // is asked for an ad.
    for (int num : {0, 4, -1}) w.ads().BannerADSLoad(num);
    w.settle();
    EXPECT_EQ(cap.count("BannerADSLoad is Call"), 3);
    EXPECT_EQ(w.nets.admob.adsCreated() + w.nets.fb.adsCreated(), 0);
}

TEST(AdsBanners, NoBannerYetOnlyLogs) {
    AdsWorld w(AdsWorld::all(test::instant(0.0)));  // the Ravlo banner gets no fill
    w.settle();
    engine::LogCapture cap;
    w.ads().BannerShow();
    w.ads().BannerHide();
    // One line for each of the two calls; neither may touch the missing banner.
    EXPECT_EQ(cap.count("Banner:curentBannderAds=Null"), 2);
}

TEST(AdsBanners, ABannerLoadingWhileThePromoPanelIsOpenHidesAtOnce) {
    // Loading is left to the test so that the panel can be opened before the first frame, in which
    // the mediator starts the Ravlo banner.
    AdsWorld w(AdsWorld::all(test::instant()), /*load=*/false);
    w.world->loadSceneNow(0);
    w.morePanel->setActive(true);
    w.frames(1);
    w.settle();
    // The banner becomes the current one although it is hidden, and that is what lets BannerShow
    // bring it back later.
    EXPECT_EQ(w.ads().curentBannerADS, static_cast<zavtik::IStatus*>(&w.ravlo()));
    EXPECT_FALSE(w.screen.bannerOf("Ravlo"));
    w.morePanel->setActive(false);
    w.ads().BannerShow();  // what the panel does when it closes
    EXPECT_TRUE(w.screen.bannerOf("Ravlo"));
}

TEST(AdsBanners, AnAdmobBannerThatFailsClearsWhicheverBannerWasCurrent) {
    auto config = AdsWorld::all(test::instant());
    config.admob = test::instant(0.0);
    AdsWorld w(config);
    w.settle();
    // Without a current banner at this point, the null check after the failed load would prove
    // nothing.
    ASSERT_NE(w.ads().curentBannerADS, nullptr);  // Ravlo's
    w.ads().BannerADSLoad(1);
    w.settle();
    EXPECT_EQ(w.ads().curentBannerADS, nullptr);
    engine::LogCapture cap;
    // With no current banner left, hiding only logs.
    w.ads().BannerHide();
    EXPECT_EQ(cap.count("Banner:curentBannderAds=Null"), 1);
    EXPECT_FALSE(w.screen.bannerOf("Ravlo"));  // AdMob was chosen: the Ravlo banner went at once
}
