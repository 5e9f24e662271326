// The sister games' cards scroll by dragging; a drag never opens a card, a tap still does.
#include <gtest/gtest.h>

#include <vector>

#include "core/app_services.h"
#include "game_fixture.h"

using test::GameFixture;

namespace {

const std::string kBase = "https://play.example.invalid/store/apps/details?id=";

struct PromoWorld {
    zavtik::RecordingAppServices app;
    GameFixture g{false};
    PromoWorld() {
        g.app = &app;
        g.launch();
        g.world->input().setScreenSize({540, 960});  // half the reference canvas
        g.obj("moreGamePanel").setActive(true);
        g.frames(1);
    }
    // A stroke from `from` by `dx` pixels sideways, in `steps` moves of a frame each.
    void stroke(glm::vec2 from, float dx, int steps = 6) {
        auto& in = g.world->input();
        in.feedPointerDown(from);
        g.frames(1);
        for (int i = 1; i <= steps; ++i) {
            in.feedPointerMove(from + glm::vec2(dx * float(i) / float(steps), 0));
            g.frames(1);
        }
        in.feedPointerUp(from + glm::vec2(dx, 0));
        g.frames(1);
    }
    float value() { return g.get<engine::Scrollbar>("moreGamesScrollbar").value(); }
    float stripX() { return g.get<engine::UiRect>("gamesStrip").anchoredPosition.x; }
};

constexpr glm::vec2 kCard{270, 500};   // the card in view
constexpr glm::vec2 kTitle{270, 800};  // above the strip

}  // namespace

TEST(PromoDrag, StrokesOnTheStrip) {
    struct Case {
        const char* name;
        glm::vec2 from;
        std::vector<float> strokes;  // sideways pixels, one stroke each
        float value;
        std::vector<std::string> opened;
    };
    const Case cases[] = {
        {"a tap opens the card", kCard, {0}, 0, {kBase + "com.zavtik.mirelund"}},
        {"a shaky tap still opens it", kCard, {8}, 0, {kBase + "com.zavtik.mirelund"}},
        {"a drag to the left scrolls to the second card", kCard, {-200}, 1, {}},
        {"a short drag springs back", kCard, {-60}, 0, {}},
        {"a drag to the right of the first card stays", kCard, {200}, 0, {}},
        {"there and back", kCard, {-200, 200}, 0, {}},
        {"a drag, then a tap on the card now in view", kCard, {-200, 0}, 1, {kBase + "com.zavtik.opsaven"}},
        {"a drag above the strip does nothing", kTitle, {-200}, 0, {}},
    };
    for (const Case& c : cases) {
        PromoWorld p;
        for (float dx : c.strokes) p.stroke(c.from, dx);
        EXPECT_FLOAT_EQ(p.value(), c.value) << c.name;
        EXPECT_FLOAT_EQ(p.stripX(), -760.0f * c.value) << c.name;
        EXPECT_EQ(p.app.openedUrls, c.opened) << c.name;
        EXPECT_TRUE(p.g.get<engine::Button>("MirelundButton").interactable) << c.name;
    }
}

TEST(PromoDrag, TheStripFollowsThePointerWhileDraggingAndTheScrollbarTapStillSnaps) {
    PromoWorld p;
    auto& in = p.g.world->input();
    in.feedPointerDown(kCard);
    p.g.frames(1);
    in.feedPointerMove(kCard + glm::vec2(-100, 0));  // 200 canvas units
    p.g.frames(1);
    EXPECT_FLOAT_EQ(p.stripX(), -200.0f);
    EXPECT_NEAR(p.value(), 200.0f / 760.0f, 1e-4);
    // Closing the panel mid-drag leaves the cards clickable next time.
    p.g.obj("moreGamePanel").setActive(false);
    in.feedPointerUp(kCard);
    p.g.frames(1);
    p.g.obj("moreGamePanel").setActive(true);
    EXPECT_TRUE(p.g.get<engine::Button>("OpsavenButton").interactable);
    ASSERT_TRUE(p.g.click("moreGamesScrollbar"));
    EXPECT_FLOAT_EQ(p.value(), 1.0f);
}
