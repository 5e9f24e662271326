/*
 * Checks the update prompt by calling UIManager directly, without waiting for a remote response.
 * The remote version is compared with the installed one from the recorded app services, and the
 * results are the panel's state, its text and the opened store links.
 */
#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "remote_fixture.h"

using test::RemoteWorld;
using zavtik::UIManager;

TEST(UpdatePrompt, ShowsOnlyWhenTheRemoteVersionDiffersExactly) {
    struct Case {
        const char* installed;
        const char* remote;
        bool shown;
    };
    // The prompt needs at least five characters and any difference at all. "1.1" is too short even
    // against 2.0.0, the older 1.0.2 still prompts, and a trailing space counts as a difference.
    const Case cases[] = {
        {"1.0.3", "1.0.3", false}, {"1.0.3", "1.0.4", true}, {"1.0.3", "1.0.2", true},
        {"1.0.3", "1.1", false},   {"2.0.0", "1.1", false},  {"1.0.3", "", false},
        {"1.0.3", "1.0.3 ", true}, {"1.0.3", "1.0.3b", true}, {"1.0.3", "V1.0.3", true},
    };
    for (const auto& c : cases) {
        // The check must set the panel both ways: a panel already open has to be hidden when no
        // prompt is due.
        for (bool startsShown : {false, true}) {
            SCOPED_TRACE(std::string(c.installed) + " vs '" + c.remote + "', panel shown before: " +
                         (startsShown ? "yes" : "no"));
            RemoteWorld r;
            r.app.versionName = c.installed;
            r.updatePanel().setActive(startsShown);
            engine::LogCapture cap;
            UIManager::I(*r.world)->CheckUpdateAvialable(c.remote);
            EXPECT_EQ(cap.count(engine::LogLevel::Info, std::string("remotVersionData:") + c.remote +
                                                            " Length:" + std::to_string(std::string(c.remote).size())),
                      1);
            EXPECT_EQ(r.updatePanel().activeSelf(), c.shown);
            if (c.shown)
                EXPECT_EQ(r.updateText(),
                          std::string("<color=yellow>New Update !</color>\n <size=60> We've made changes to the game "
                                      "that will improve your experience\nV") +
                              c.remote + "</size>");
            else
                EXPECT_EQ(r.updateText(), "");
        }
    }
}

TEST(UpdatePrompt, LengthCountsCharactersNotBytes) {
    RemoteWorld r;
    engine::LogCapture cap;
    // Counted in bytes, this would reach the five needed and, being different from 1.0.3, open the
    // panel.
    UIManager::I(*r.world)->CheckUpdateAvialable("1.0\xC3\xA9");  // four characters, five bytes: too short
    EXPECT_EQ(cap.count("remotVersionData:1.0\xC3\xA9 Length:4"), 1);
    EXPECT_FALSE(r.updatePanel().activeSelf());
}

TEST(UpdatePrompt, UpdateButtonOpensThisAppsStorePageAsItIsNow) {
    RemoteWorld r;
    r.app.storeBaseUrl = "https://store.example.invalid/details";
    r.app.packageId = "com.zavtik.runner";
    UIManager::I(*r.world)->UpdateButton();
    r.app.packageId = "com.zavtik.other";  // read at the moment of the call
    UIManager::I(*r.world)->UpdateButton();
    // The link is the base address followed by "?id=" and the package id.
    EXPECT_EQ(r.app.openedUrls, (std::vector<std::string>{"https://store.example.invalid/details?id=com.zavtik.runner",
                                                          "https://store.example.invalid/details?id=com.zavtik.other"}));
}
