// The cross-promotion panel, opened from the settings fan of the home screen.
#include <gtest/gtest.h>

#include "core/app_services.h"
#include "engine/core/log.h"
#include "game_fixture.h"

using test::GameFixture;

TEST(CrossPromotion, TheFanOpensThePanelWhoseCardsOpenTheSisterGamesPages) {
    engine::LogCapture cap;
    zavtik::RecordingAppServices app;
    GameFixture g(false);
    g.app = &app;
    g.launch();
    ASSERT_TRUE(g.click("SettingButton"));
    g.seconds(0.5);
    EXPECT_FLOAT_EQ(g.get<engine::UiRect>("MoreGames").anchoredPosition.y, -330.0f);  // third in the fan
    ASSERT_TRUE(g.click("MoreGames"));
    EXPECT_TRUE(g.obj("moreGamePanel").activeInHierarchy());
    // No banner has loaded: the mediator only says so, once on opening and once on closing.
    EXPECT_EQ(cap.count("Banner:curentBannderAds=Null"), 1);
    ASSERT_TRUE(g.click("MirelundButton"));
    ASSERT_TRUE(g.click("OpsavenButton"));
    const std::string base = "https://play.example.invalid/store/apps/details";
    EXPECT_EQ(app.openedUrls,
              (std::vector<std::string>{base + "?id=com.zavtik.mirelund", base + "?id=com.zavtik.opsaven"}));
    ASSERT_TRUE(g.click("CloseMoreGames"));
    EXPECT_FALSE(g.obj("moreGamePanel").activeSelf());
    EXPECT_EQ(cap.count("Banner:curentBannderAds=Null"), 2);
}

TEST(CrossPromotion, ATapOnTheScrollbarSnapsItToTheSecondGameAndBack) {
    engine::LogCapture cap;
    GameFixture g;
    g.obj("moreGamePanel").setActive(true);
    auto& bar = g.get<engine::Scrollbar>("moreGamesScrollbar");
    ASSERT_TRUE(g.click("moreGamesScrollbar"));
    EXPECT_FLOAT_EQ(bar.value(), 1.0f);
    EXPECT_EQ(cap.count("Onslider is call:0.01"), 1);
    EXPECT_EQ(cap.count("Onslider is call:1"), 1);  // the snap's own change event finds nothing to do
    EXPECT_LT(g.get<engine::UiRect>("gamesStrip").anchoredPosition.x, -700.0f);
    ASSERT_TRUE(g.click("moreGamesScrollbar"));
    EXPECT_FLOAT_EQ(bar.value(), 0.0f);
    EXPECT_EQ(cap.count("Onslider is call:0"), 1);
    EXPECT_FLOAT_EQ(g.get<engine::UiRect>("gamesStrip").anchoredPosition.x, 0.0f);
}
