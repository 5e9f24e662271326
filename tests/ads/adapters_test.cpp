// The network adapters against the sandbox networks: ids, load/show/reload cycles, failures,
// and the Ravlo continuation slots.
#include <gtest/gtest.h>

#include "ads_fixture.h"
#include "core/saved_keys.h"

using test::AdsWorld;
using zavtik::ADSource;
using zavtik::FirstADShow;
using zavtik::Task;

// The two AdMob adapters that announce their chooser say which id they ask with, not a C++ type.
TEST(AdUnitIds, TheStartLogNamesTheChosenIdForBothChoices) {
    for (bool isTest : {false, true}) {
        engine::LogCapture cap;
        AdsWorld w(AdsWorld::all(test::instant()), true, isTest);
        EXPECT_EQ(cap.count(isTest ? "GetID:TestId" : "GetID:OriginalID"), 2) << isTest;
        EXPECT_FALSE(cap.contains("GetID:std::")) << isTest;
    }
}

// Ids are stored before anything is requested, and CurrentUnitId() must still answer kTestId on
// all six adapters. The second block runs without the flag, where an adapter that was never given
// an id falls back to its production one.
TEST(AdUnitIds, TheTestFlagWinsOverStoredIdsAndAStoredEmptyIdIsUsedAsItIs) {
    {
        AdsWorld w(AdsWorld::all(test::instant()), true, /*isTest=*/true);
        auto& a = w.ads();
        a.admobInterADS->ADUnitID("ca-app-pub-1/1");
        a.fbRewardADS->ADUnitID("1_1");
        EXPECT_EQ(a.admobInterADS->CurrentUnitId(), zavtik::AdMobInterstitialADS::kTestId);
        EXPECT_EQ(a.admobRewardADS->CurrentUnitId(), zavtik::AdMobRewardADS::kTestId);
        EXPECT_EQ(a.admobBannerADS->CurrentUnitId(), zavtik::AdmobBannerADS::kTestId);
        EXPECT_EQ(a.fbInterADS->CurrentUnitId(), zavtik::FBInterstitiialADS::kTestId);
        EXPECT_EQ(a.fbRewardADS->CurrentUnitId(), zavtik::FBRewardADS::kTestId);
        EXPECT_EQ(a.fBBanerADS->CurrentUnitId(), zavtik::FBBanerADS::kTestId);
        // Clearing the flag here must not change the ids of the requests that follow.
        a.isTestGame = false;  // read once, at creation
        a.RequestADS();
        w.settle();
        EXPECT_TRUE(a.admobInterADS->HasAd());
        EXPECT_TRUE(a.fbRewardADS->IsLoaded());
        EXPECT_EQ(w.nets.admob.lastUnitId(), zavtik::AdMobRewardADS::kTestId);  // the last one RequestADS made
        EXPECT_EQ(w.nets.fb.lastPlacementId(), zavtik::FBRewardADS::kTestId);
    }
    {
        AdsWorld w;
        auto& a = w.ads();
        EXPECT_EQ(a.admobInterADS->CurrentUnitId(), zavtik::ProductionAdUnits::AdmobInterstitial);  // never stored
        a.admobInterADS->ADUnitID("");
        a.fbInterADS->ADUnitID("");
        EXPECT_EQ(a.admobInterADS->ADUnitID(), "");
        engine::LogCapture cap;
        a.RequestADS();
        w.settle();
        EXPECT_TRUE(cap.contains("IN_HandleFailedToReceiveAd event received with message: Invalid ad unit id"));
        EXPECT_TRUE(cap.contains("In_Interstitial ad failed to load with error: Invalid placement id"));
        EXPECT_FALSE(a.admobInterADS->HasAd());
        EXPECT_TRUE(a.admobRewardADS->HasAd());  // its own id was untouched
    }
}

TEST(AdmobAdapters, AnInterstitialShowsClosesAndLoadsTheNextAtOnce) {
    AdsWorld w;
    auto& inter = *w.ads().admobInterADS;
    // No settle() comes before the first Show, so that call meets a load still in progress.
    inter.RequestInterstitial();
    int failed = 0;
    inter.Show(Task([&] { ++failed; }));  // still loading: the continuation runs, no second ad
    EXPECT_EQ(failed, 1);
    EXPECT_EQ(w.nets.admob.adsCreated(), 1);
    w.settle();
    // The capture starts after the first load has been answered, so the single loaded line counted
    // at the end belongs to the second ad.
    engine::LogCapture cap;
    inter.Show(Task([&] { ++failed; }));
    EXPECT_EQ(cap.count("IN_show iscalled"), 1);
    EXPECT_EQ(w.screen.lastNetwork(), "AdMob");
    w.settle();
    EXPECT_EQ(cap.count("IN_HandleAdOpened event received"), 1);
    w.screen.close(true);
    w.settle();
    EXPECT_EQ(cap.count("IN_HandleAdClosed event received"), 1);
    // One ad came from RequestInterstitial and one from the close; neither Show created any.
    EXPECT_EQ(w.nets.admob.adsCreated(), 2);
    EXPECT_EQ(cap.count("IN_HandleAdLoaded event received"), 1);  // the next one is ready
    EXPECT_EQ(failed, 1);
}

// An error rate of 1.0 makes every AdMob load fail. One ad is created by RequestRewardADS and the
// second by Show, which runs its continuation once because it has nothing to present.
TEST(AdmobAdapters, AfterAFailedLoadTheNextShowRunsTheContinuationAndAsksAgain) {
    auto config = AdsWorld::all(test::instant());
    config.admob.networkErrorRate = 1.0;
    AdsWorld w(config);
    auto& reward = *w.ads().admobRewardADS;
    reward.RequestRewardADS();
    w.settle();
    EXPECT_FALSE(reward.HasAd());
    int failed = 0;
    reward.Show(Task([&] { ++failed; }));
    EXPECT_EQ(failed, 1);
    EXPECT_EQ(w.nets.admob.adsCreated(), 2);
}

// showFailureRate spoils the show and not the load, so RewardADShow finds a loaded ad and does not
// fall back to anything. The failure then leaves only a log line: no payment, no toast and no
// other network's ad.
TEST(AdmobAdapters, ARewardedAdThatFailsToShowPaysNothingAndRunsNoContinuation) {
    auto config = AdsWorld::all(test::instant());
    config.admob.showFailureRate = 1.0;
    AdsWorld w(config);
    w.ads().RequestADS();
    w.settle();
    w.ads().SetCurentADSource(ADSource::Admob, false, FirstADShow::Fb);
    int paid = 0;
    engine::LogCapture cap;
    w.ads().RewardADShow(Task([&] { ++paid; }));
    w.settle();
    EXPECT_TRUE(cap.contains("Rw_HandleRewardedAdFailedToShow event received with message: Show failure"));
    EXPECT_TRUE(w.screen.shown.empty());
    EXPECT_EQ(paid, 0);
    EXPECT_EQ(w.toast(), "");
    EXPECT_TRUE(w.ads().admobRewardADS->HasAd());  // kept
}

TEST(AdmobAdapters, Show2HandsItsCallbackOverOnlyWhenItShows) {
    AdsWorld w;
    auto& reward = *w.ads().admobRewardADS;
    int first = 0, second = 0;
    w.ads().SetCurentADSource(ADSource::None, false, FirstADShow::Fb);
    w.ads().RewardADShow(Task([&] { ++first; }));  // held: no network is asked
    reward.Show2(Task([&] { ++second; }));  // nothing loaded: asks for one, keeps the held request
    w.settle();
    reward.Show2(Task([&] { ++second; }));
    w.screen.watch();
    w.settle();
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
}

TEST(FbAdapters, AnInterstitialWithNothingLoadedLogsInOrderAndLoads) {
    // A fill rate of 0 leaves every network without ads, so Show has to take its not-loaded path.
    AdsWorld w(AdsWorld::all(test::instant(0.0)));
    auto& inter = *w.ads().fbInterADS;
    engine::LogCapture cap;
    inter.Show(Task([] { engine::logInfo("continuation"); }));
    std::vector<std::string> lines;
    for (auto& l : cap.lines()) lines.push_back(l.text);
    // The exact list fixes the order: the continuation runs before the new load is asked for, so
    // whatever it does comes ahead of the reload.
    EXPECT_EQ(lines, (std::vector<std::string>{"FB_In_Show start", "Fb->Ravlo_show", "continuation", "In_Load is call",
                                               "FB_In_is not loaded"}));
    // The load begun by Show has not been answered yet, so this second request creates no ad and
    // the count stays at 1.
    cap.clear();
    inter.LoadInterstitial();  // held while loading
    EXPECT_EQ(cap.count("In_interstitialAd not null "), 1);
    EXPECT_EQ(w.nets.fb.adsCreated(), 1);
    w.settle();
    EXPECT_TRUE(cap.contains("In_Interstitial ad failed to load with error: No fill"));
    EXPECT_FALSE(inter.HasAd());
}

TEST(FbAdapters, ARewardedVideoThatCompletesPaysAtTheNextFrameAndTheNextLoadsOnClose) {
    AdsWorld w;
    auto& reward = *w.ads().fbRewardADS;
    reward.LoadRewardedVideo();
    w.settle();
    ASSERT_TRUE(reward.IsLoaded());
    int paid = 0;
    reward.Show2(Task([&] { ++paid; }));
    engine::LogCapture cap;
    w.screen.complete();
    w.nets.fb.server().waitIdle();
    EXPECT_EQ(cap.count("FB_Rewarded"), 1);
    EXPECT_EQ(paid, 0);  // handed over by the mediator's step only
    w.screen.close(true);
    w.settle();
    EXPECT_EQ(paid, 1);
    EXPECT_EQ(cap.count("Rewarded video ad did close."), 1);
    EXPECT_EQ(cap.count("RewardedVideo ad loaded."), 1);
    EXPECT_EQ(w.nets.fb.adsCreated(), 2);
}

TEST(FbAdapters, EveryBannerLoadReplacesTheViewAndShowingAfterAHideLoadsANewOne) {
    AdsWorld w;
    // Lets the Ravlo banner requested at the start reach the screen, so that the size check below
    // shows it was removed.
    w.settle();
    w.ads().BannerADSLoad(2);
    w.ads().BannerADSLoad(2);
    w.settle();
    // Each call creates a view of its own, even with the first still loading: 2 here, and 3 after
    // the hide and show.
    EXPECT_EQ(w.nets.fb.adsCreated(), 2);
    EXPECT_EQ(w.ads().curentBannerADS, static_cast<zavtik::IStatus*>(w.ads().fBBanerADS.get()));
    EXPECT_TRUE(w.screen.bannerOf("Fb"));
    EXPECT_EQ(w.screen.bannerIds.size(), 1u);  // one slot: the Ravlo banner of the start went
    w.ads().BannerHide();
    EXPECT_FALSE(w.screen.bannerOf("Fb"));
    w.ads().BannerShow();  // the hidden view was disposed: a new one is asked for
    w.settle();
    EXPECT_EQ(w.nets.fb.adsCreated(), 3);
    EXPECT_TRUE(w.screen.bannerOf("Fb"));
    EXPECT_EQ(w.screen.bannerIds.size(), 1u);
}

TEST(RavloAdapter, OnlyAViewOfTheRewardedPlacementWatchedToTheEndPays) {
    AdsWorld w;
    auto& r = w.ravlo();
    w.ads().SetCurentADSource(ADSource::Ravlo, false, FirstADShow::Fb);
    int paid = 0;
    w.ads().RewardADShow(Task([&] { ++paid; }));
    w.settle();
    engine::LogCapture cap;
    w.screen.close(false);  // skipped
    w.settle();
    EXPECT_EQ(paid, 0);
    EXPECT_EQ(cap.count(engine::LogLevel::Error, "Get The Reward"), 0);
    EXPECT_TRUE(cap.contains("Ravlo rewarded view not completed (SKIPPED): no reward"));
    EXPECT_FALSE(w.ads().HoldsReward());  // closed without a reward

    // A show of the interstitial placement, and one of the rewarded placement for no request,
    // watched to the end: nothing is owed for either.
    r.DisplayInterstitialAd();
    w.settle();
    EXPECT_EQ(w.nets.ravlo.lastShown(), "Interstitial_Android");
    w.screen.watch();
    w.settle();
    r.DisplayRewardedVideoAd();
    w.settle();
    w.screen.watch();
    w.settle();
    EXPECT_EQ(paid, 0);
    EXPECT_EQ(cap.count(engine::LogLevel::Error, "Get The Reward"), 1);
}

TEST(RavloAdapter, ContinuationSlotsRunOncePerArmingForTheirOwnPlacement) {
    AdsWorld w(AdsWorld::all(test::instant(0.0)));  // every Ravlo show fails
    auto& r = w.ravlo();
    int inter = 0;
    r.DisplayInterstitialAd(Task([&] { ++inter; }));  // arms the interstitial slot, shows Rewarded_Android
    w.settle();
    EXPECT_EQ(inter, 0);  // a failure of the rewarded placement with the rewarded slot idle does nothing
    EXPECT_TRUE(w.ravlo().InterstitialSlotArmed());
    r.ShowAd("Interstitial_Android");
    w.settle();
    EXPECT_EQ(inter, 1);
    EXPECT_FALSE(w.ravlo().InterstitialSlotArmed());
    r.ShowAd("Interstitial_Android");
    w.settle();
    EXPECT_EQ(inter, 1);
}

TEST(RavloAdapter, ARewardedShowThatStartsDisarmsItsSlotSoALaterInterstitialFailureToastsNothing) {
    auto config = AdsWorld::all(test::instant(0.0));
    config.ravlo = test::instant(1.0);
    AdsWorld w(config);
    w.ads().SetCurentADSource(ADSource::Allads, false, FirstADShow::Fb);
    w.ads().RewardADShow(Task([] {}));  // AdMob and Fb have nothing: Ravlo shows
    w.settle();
    ASSERT_EQ(w.screen.lastNetwork(), "Ravlo");
    EXPECT_FALSE(w.ravlo().RewardedSlotArmed());  // the show started: nothing left to fail
    w.screen.watch();
    w.settle();
    EXPECT_EQ(w.toast(), "");

    w.nets.ravlo.server().setConfig(test::instant(0.0));
    w.ads().IntertitialShow();  // second network, AdMob, then Ravlo, which now fails
    w.settle();
    EXPECT_EQ(w.toast(), "");  // the player asked for nothing
    EXPECT_FALSE(w.ravlo().RewardedSlotArmed());
}

// The continuation slots are the world's: a second game world in the process neither sees
// nor runs what the first one armed, and a fresh world starts idle.
TEST(RavloAdapter, TwoWorldsInOneProcessKeepTheirOwnContinuationSlots) {
    struct RavloWorld {
        engine::World world;
        zavtik::sandbox::SandboxNetworks& nets =
            zavtik::sandbox::installSandboxAdNetworks(world, AdsWorld::all(test::instant(0.0)));  // every show fails
        zavtik::RavloADS& ravlo = world.create("Ravlo").add<zavtik::RavloADS>();  // no mediator needed
    };
    RavloWorld a, b;
    int ranA = 0, ranB = 0;
    a.ravlo.DisplayInterstitialAd(Task([&] { ++ranA; }));
    EXPECT_TRUE(a.ravlo.InterstitialSlotArmed());
    EXPECT_FALSE(b.ravlo.InterstitialSlotArmed());
    b.ravlo.DisplayRewardedVideoAd(Task([&] { ++ranB; }));
    b.ravlo.ShowAd("Interstitial_Android");  // fails in b, whose interstitial slot is idle
    b.nets.settle();
    a.nets.settle();
    EXPECT_EQ(ranA, 0);
    EXPECT_EQ(ranB, 1);  // b's own rewarded continuation, at the failure of its rewarded placement
    EXPECT_FALSE(a.ravlo.RewardedSlotArmed());
    a.ravlo.ShowAd("Interstitial_Android");
    a.nets.settle();
    EXPECT_EQ(ranA, 1);
    EXPECT_EQ(ranB, 1);
}
