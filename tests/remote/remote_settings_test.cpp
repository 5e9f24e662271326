/*
 * Follows a remote response from the fetch to its effects. Launching a world starts the fetch, the
 * next frame delivers the scripted answer, and RemotConfig then saves the ad ids, sets up
 * ADSManager and runs the update check. Tests construct RemoteWorld with false so that the values,
 * the store and the log capture are ready before launch(). Results are read from the store, the
 * mediator, the update panel and the log.
 */
#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "remote_fixture.h"
#include "core/saved_keys.h"

using test::RemoteWorld;
using zavtik::ADSManager;
using zavtik::ConfigOrigin;
using zavtik::RemotConfig;
namespace Saved = zavtik::Saved;

namespace {

// The scripted service returns a value only when its stored type is the one asked for, and the
// caller's fallback otherwise. That is why text is wrapped in std::string and the numbers and
// flags are left plain.
void fullResponse(test::ScriptedRemoteConfig& c) {
    c.values = {{"ADS_BannerID", std::string("admob-banner")},
                {"ADS_InterstitialID", std::string("admob-inter")},
                {"ADS_RewardedID", std::string("admob-reward")},
                {"ADS_FB_BannerID", std::string("fb-banner")},
                {"ADS_FB_InterstitialID", std::string("fb-inter")},
                {"ADS_FB_RewardedID", std::string("fb-reward")},
                {"ADS_Source", 4},
                {"Is_interstital_Alter", true},
                {"FirstADShow", 1},
                {"AdFrequency", 3},
                {"Version", std::string("1.0.4")},
                {"CurentBannerADS", 2}};
}

// The three Admob ids come first, then the three Fb ids, each as banner, interstitial, reward. The
// expected lists below rely on this order.
std::vector<std::string> savedIds(const engine::World& w) {
    return {Saved::AdmobBannerID.get(w), Saved::AdMobInterstitialID.get(w), Saved::AdmobRewardID.get(w),
            Saved::FbBannerID.get(w),    Saved::FbInterstitialID.get(w),    Saved::FbRewardID.get(w)};
}

}  // namespace

TEST(RemotConfig, AFreshResponseSetsTheAdsAndThePromptInOrder) {
    RemoteWorld r(false);
    fullResponse(r.config);
    // Must exist before launch(), or lines logged while the scene loads would be missed.
    engine::LogCapture cap;
    r.launch();
    EXPECT_EQ(r.config.fetches, 1);  // started when enabled
    EXPECT_FALSE(r.config.lastUser.expansionFlag);
    EXPECT_EQ(r.config.lastApp.level, 0);
    EXPECT_EQ(r.config.lastApp.score, 0);
    EXPECT_EQ(r.config.lastApp.appVersion, "");
    r.frames(1);  // the service hands the outcome over in the applier's frame step

    EXPECT_EQ(savedIds(*r.world), (std::vector<std::string>{"admob-banner", "admob-inter", "admob-reward", "fb-banner",
                                                    "fb-inter", "fb-reward"}));
    EXPECT_EQ(ADSManager::I(*r.world)->adFrequency, 3);
    EXPECT_TRUE(ADSManager::I(*r.world)->IsInterAlter());
    // The installed version is 1.0.3 and the response says 1.0.4, so the prompt shows.
    EXPECT_TRUE(r.updatePanel().activeSelf());

    // The steps' own lines, in order: origin, update check, ad requests, banner, end.
    std::vector<std::string> order;
    // Walks the log in the order it was written and keeps only the wanted lines. A step that ran
    // twice would appear twice and fail the comparison, as would one out of order.
    for (auto& l : cap.lines())
        for (const char* want : {"New settings loaded this session; update values accordingly.",
                                 "remotVersionData:1.0.4 Length:5", "ADmanger request is call",
                                 "BannerADSLoad is Call", "Banner_FB", "RemotConfig End"})
            if (l.text == want) order.push_back(l.text);
    EXPECT_EQ(order, (std::vector<std::string>{"New settings loaded this session; update values accordingly.",
                                               "remotVersionData:1.0.4 Length:5", "ADmanger request is call",
                                               "BannerADSLoad is Call", "Banner_FB", "RemotConfig End"}));
}

TEST(RemotConfig, AResponseWithoutKeysStoresEmptyIdsAndTurnsTheAdsOff) {
    RemoteWorld r(false);
    r.config.values = {};
    // Read while the scene is built, so it has to be set before launch().
    r.updatePanelStartsShown = true;
    engine::LogCapture cap;
    r.launch();
    r.frames(1);
    EXPECT_EQ(savedIds(*r.world), std::vector<std::string>(6, ""));
    // Looks for the keys themselves: the ids must have been written as empty strings, not just
    // left unset.
    for (const char* key : {"AdmobBannerID", "AdMobInterstitialID", "AdmobRewardID", "FbBannerID",
                            "FbInterstitialID", "FbRewardID"})
        EXPECT_TRUE(r.store->hasKey(key)) << key;
    EXPECT_EQ(ADSManager::I(*r.world)->adFrequency, 0);
    EXPECT_FALSE(ADSManager::I(*r.world)->IsInterAlter());
    EXPECT_FALSE(r.updatePanel().activeSelf());  // empty version: hidden, whatever the scene had
    EXPECT_EQ(cap.count("remotVersionData: Length:0"), 1);
    EXPECT_EQ(cap.count("BannerADSLoad is Call"), 1);
    EXPECT_FALSE(cap.contains("Banner_"));
    EXPECT_EQ(cap.count("RemotConfig End"), 1);
}

// A missing key is not a reason to keep the old id. The value from the last session is overwritten
// with an empty string, while the ids that did arrive are saved as usual.
TEST(RemotConfig, OneMissingIdReplacesOnlyThatAdaptersSavedId) {
    RemoteWorld r(false);
    fullResponse(r.config);
    r.config.values.erase("ADS_FB_RewardedID");
    r.store->setString("FbRewardID", "fb-reward-from-last-time");
    r.launch();
    r.frames(1);
    EXPECT_EQ(Saved::FbRewardID.get(*r.world), "");
    EXPECT_TRUE(r.store->hasKey("FbRewardID"));
    EXPECT_EQ(Saved::FbInterstitialID.get(*r.world), "fb-inter");
}

TEST(RemotConfig, DefaultsOrCachedValuesApplyNothing) {
    const std::pair<ConfigOrigin, const char*> cases[] = {
        {ConfigOrigin::Default, "No settings loaded this session; using default values."},
        {ConfigOrigin::Cached, "No settings loaded this session; using cached values from a previous session."},
    };
    for (auto& [origin, line] : cases) {
        SCOPED_TRACE(line);
        RemoteWorld r(false);
        // With a Cached origin the service would hand these values out, so only a check of the
        // origin in the applier keeps them from being used.
        fullResponse(r.config);
        r.config.answer = origin;
        r.store->setString("AdmobBannerID", "kept");
        engine::LogCapture cap;
        r.launch();
        // The first frame delivers the outcome; the second would show anything applied late.
        r.frames(2);
        EXPECT_EQ(cap.count(engine::LogLevel::Info, line), 1);
        EXPECT_EQ(Saved::AdmobBannerID.get(*r.world), "kept");
        EXPECT_FALSE(r.store->hasKey("FbRewardID"));
        EXPECT_EQ(ADSManager::I(*r.world)->adFrequency, 1);
        EXPECT_FALSE(r.updatePanel().activeSelf());
        EXPECT_FALSE(cap.contains("remotVersionData:"));
        EXPECT_FALSE(cap.contains("ADmanger request is call"));
        EXPECT_FALSE(cap.contains("BannerADSLoad is Call"));
        EXPECT_EQ(cap.count("RemotConfig End"), 0);
    }
}

TEST(RemotConfig, FetchesOncePerLaunchAndSurvivesReloads) {
    RemoteWorld r(false);
    fullResponse(r.config);
    r.launch();
    // Kept only to compare identity after the reloads. It dangles once launch() below ends this
    // world.
    RemotConfig* first = RemotConfig::I(*r.world).get();
    r.frames(1);
    EXPECT_EQ(ADSManager::I(*r.world)->adFrequency, 3);
    ADSManager::I(*r.world)->adFrequency = 7;  // so a second application would show
    // Each reload builds the scene again with another RemotConfig. The first one must survive, and
    // the newcomer may neither fetch nor apply the response again.
    for (int i = 0; i < 3; ++i) {
        r.world->loadScene(0);
        r.frames(2);
    }
    EXPECT_EQ(r.config.fetches, 1);
    EXPECT_EQ(RemotConfig::I(*r.world).get(), first);
    EXPECT_EQ(ADSManager::I(*r.world)->adFrequency, 7);
    EXPECT_EQ(r.world->findComponents<RemotConfig>().size(), 1u);  // each reload's copy is gone

    // The service is taken out of the old world and put into the new one, so its count goes on
    // from 1 to 2.
    r.launch();  // a new process: a new fetch
    EXPECT_EQ(r.config.fetches, 2);
}

TEST(RemotConfig, NoInstanceLogsItsLine) {
    engine::World w;
    engine::LogCapture cap;
    EXPECT_FALSE(RemotConfig::I(w));
    EXPECT_EQ(cap.count(engine::LogLevel::Error, "RemotConfig is Null"), 1);
}

TEST(RemotConfig, AResponseWithTheShellGoneStillConfiguresTheAds) {
    RemoteWorld r(false);
    fullResponse(r.config);
    r.launch();
    // The fetch has started but no frame has run, so the response arrives when there is no shell
    // left to show a prompt.
    r.world->destroyNow(zavtik::UIManager::I(*r.world)->object());
    engine::LogCapture cap;
    r.frames(1);
    // The failed prompt is logged once and does not stop the steps after it: the run still reaches
    // its last line.
    EXPECT_EQ(cap.count(engine::LogLevel::Error, "UIManager is null"), 1);
    EXPECT_EQ(ADSManager::I(*r.world)->adFrequency, 3);
    EXPECT_EQ(cap.count("RemotConfig End"), 1);
}
