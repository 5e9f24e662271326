// Every screen at every window shape: each control the player can press lies inside the
// screen with a margin, clear of the banner strip, and no two controls of one screen overlap.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/render/font.h"
#include "engine/render/text_layout.h"
#include "engine/ui/ui_rect.h"
#include "engine/ui/widgets.h"
#include "content/ui_kit.h"
#include "game_fixture.h"
#include "shell/ui_manager.h"

using test::GameFixture;

namespace {

// Window size in pixels. The tests hand it to the input's screen size, and the canvas scale factor
// converts canvas units to these pixels.
struct Shape {
    int w, h;
};
const Shape kShapes[] = {{540, 960}, {720, 1280}, {1080, 2340}, {1536, 2048}, {1280, 720}};

struct Screen {
    const char* name;
    const char* root;  // whose controls belong to the screen
    // Drives a freshly made game from its home screen to this one. It runs after the window size
    // is set, so the screen opens at the shape under test.
    std::function<void(GameFixture&)> open;
};

void showPanel(GameFixture& g, zavtik::DisplayPanel p) { zavtik::UIManager::I(*g.world)->PanelON(p); }

// Built once and reused for every shape. That works because the lambdas capture nothing and act on
// whichever fixture they are given.
const std::vector<Screen>& screens() {
    static const std::vector<Screen> s = {
        {"home", "Canvas/HomePanel", [](GameFixture&) {}},
        {"settings", "Canvas/HomePanel", [](GameFixture& g) { g.click("SettingButton"); g.frames(30); }},
        {"shop", "Canvas/ShopPanel", [](GameFixture& g) { g.click("ShopButton"); g.frames(2); }},
        {"more games", "Canvas/moreGamePanel",
         [](GameFixture& g) { g.click("SettingButton"); g.frames(30); g.click("MoreGames"); g.frames(2); }},
        {"more games, second card", "Canvas/moreGamePanel",
         [](GameFixture& g) {
             g.click("SettingButton"); g.frames(30); g.click("MoreGames"); g.frames(2);
             // The second card comes into view by pressing the scrollbar, and the 30 frames let
             // the strip move before anything is measured.
             g.click("moreGamesScrollbar"); g.frames(30);
         }},
        {"play", "Canvas/GamePlayPanel", [](GameFixture& g) { g.click("StartGame"); g.frames(2); }},
        {"pause", "Canvas/GamePlayPanel/PausePanel",
         [](GameFixture& g) { g.click("StartGame"); g.frames(2); g.click("PauseButton"); g.frames(2); }},
        {"level complete", "Canvas/LevelCompletePanel",
         [](GameFixture& g) { showPanel(g, zavtik::DisplayPanel::LevelCompletePanel); g.frames(2); }},
        {"game over", "Canvas/GameOverPanel",
         [](GameFixture& g) { showPanel(g, zavtik::DisplayPanel::GameOverPanel); g.frames(2); }},
        {"update prompt", "Canvas/UpdatePanel",
         [](GameFixture& g) { g.world->find("Canvas/UpdatePanel")->setActive(true); g.frames(1); }},
        {"test ad", "AdOverlay/AdScreen",
         [](GameFixture& g) { g.world->find("AdOverlay/AdScreen")->setActive(true); g.frames(1); }},
    };
    return s;
}

// Compares object identity, not names, while climbing the parents. The root counts as being under
// itself.
bool under(const engine::SceneObject& o, const engine::SceneObject& root) {
    for (const engine::SceneObject* p = &o; p; p = p->parent())
        if (p == &root) return true;
    return false;
}

// The rectangles must share more than half a pixel on both axes, so touching edges and rounding
// don't count. If a ends at x = 100, a b starting at 99.6 is clear (99.6 is not below 99.5), while
// one starting at 99 overlaps, provided the y ranges do too.
bool overlap(const engine::Rect& a, const engine::Rect& b) {
    const glm::vec2 lo = glm::max(a.min, b.min), hi = glm::min(a.max(), b.max());
    return lo.x < hi.x - 0.5f && lo.y < hi.y - 0.5f;
}

std::string describe(const engine::Rect& r) {
    std::ostringstream s;
    s << "[" << int(r.min.x) << "," << int(r.min.y) << " - " << int(r.max().x) << "," << int(r.max().y) << "]";
    return s.str();
}

}  // namespace

TEST(ScreenLayout, EveryControlOfEveryScreenFitsEveryShapeWithoutOverlapping) {
    constexpr float kMargin = 16.0f;   // canvas units from every edge
    constexpr float kBanner = 120.0f;  // the banner strip along the bottom
    for (const Shape& shape : kShapes) {
        for (const Screen& screen : screens()) {
            // A new game for each screen and shape, so panels opened for one case can't leave
            // controls active in the next.
            GameFixture g;
            g.world->input().setScreenSize({float(shape.w), float(shape.h)});
            g.frames(2);
            screen.open(g);
            const std::string where = std::to_string(shape.w) + "x" + std::to_string(shape.h) + " " + screen.name;
            engine::SceneObject* root = g.world->find(screen.root);
            // An ASSERT leaves the whole test: with no active root, no control would be collected
            // and the overlap check would pass without comparing anything.
            ASSERT_TRUE(root && root->activeInHierarchy()) << where;
            std::vector<std::pair<std::string, engine::Rect>> controls;
            for (auto* b : g.world->findComponents<engine::Button>()) {
                const engine::SceneObject& o = b->object();
                if (!o.activeInHierarchy()) continue;
                auto* rect = o.get<engine::UiRect>();
                auto* canvas = rect ? rect->canvas() : nullptr;
                ASSERT_TRUE(canvas) << o.path();
                // Margins are in canvas units and screenRect is in pixels, so each limit is
                // multiplied by this factor. At a factor of 2 the 16-unit margin is 32 pixels.
                const float f = canvas->scaleFactor();
                const engine::Rect r = rect->screenRect();
                // The sister games' strip scrolls: the card not in view waits beside the screen.
                const glm::vec2 c = r.center();
                // Judged by the centre: a card that is half visible with its centre on screen
                // still has to keep the margins. The exemption covers direct children of
                // gamesStrip; any other active button off screen fails.
                const bool inView = c.x >= 0 && c.x <= shape.w && c.y >= 0 && c.y <= shape.h;
                if (o.parent() && o.parent()->name() == "gamesStrip" && !inView) continue;
                const std::string what = where + ": " + o.path() + " " + describe(r);
                EXPECT_GE(r.min.x, kMargin * f - 0.5f) << what;
                EXPECT_LE(r.max().x, shape.w - kMargin * f + 0.5f) << what;
                EXPECT_LE(r.max().y, shape.h - kMargin * f + 0.5f) << what;
                // A tall phone's notch or status bar may cover the top.
                if (float(shape.h) / float(shape.w) > zavtik::ui::TopInset::kTallAspect) {
                    EXPECT_LE(r.max().y, shape.h - zavtik::ui::TopInset::kTopInset * f + 0.5f) << what;
                }
                // y grows upwards, so min.y is the lower edge. At a factor of 1 it must be at
                // least 136, less the half pixel of tolerance.
                EXPECT_GE(r.min.y, (kBanner + kMargin) * f - 0.5f) << what;
                // Every active button is held to the margins, but overlaps are looked for among
                // this screen's own. A panel such as pause may therefore cover buttons of the
                // screen behind it.
                if (under(o, *root)) controls.emplace_back(o.path(), r);
            }
            // Starting j at i + 1 takes each pair once and never sets a control against itself.
            for (std::size_t i = 0; i < controls.size(); ++i)
                for (std::size_t j = i + 1; j < controls.size(); ++j)
                    EXPECT_FALSE(overlap(controls[i].second, controls[j].second))
                        << where << ": " << controls[i].first << " and " << controls[j].first;
        }
    }
}

TEST(ScreenLayout, ATallScreenMovesTheTopRowDownAndAResizeBackPutsItBack) {
    GameFixture g;
    auto& coins = g.get<engine::UiRect>("coinPanel");
    // Copied before the resize, while coins stays a reference, so the later checks compare the
    // live position with this starting one.
    const float y = coins.anchoredPosition.y;
    const float fan = g.get<engine::UiRect>("soundButton").anchoredPosition.y;
    g.world->input().setScreenSize({1080, 2340});
    g.frames(1);
    // anchoredPosition is in canvas units, so the inset is subtracted without the scale factor.
    EXPECT_FLOAT_EQ(coins.anchoredPosition.y, y - zavtik::ui::TopInset::kTopInset);
    EXPECT_FLOAT_EQ(g.get<engine::UiRect>("soundButton").anchoredPosition.y, fan);  // moves with its parent only
    // More frames at the same size must not add the inset again: an inset applied per frame would
    // have lowered the row four times by now.
    g.frames(3);
    EXPECT_FLOAT_EQ(coins.anchoredPosition.y, y - zavtik::ui::TopInset::kTopInset);  // once
    g.world->input().setScreenSize({540, 960});
    g.frames(1);
    EXPECT_FLOAT_EQ(coins.anchoredPosition.y, y);
}

// The update prompt is an opaque card at every shape, on screen and clear of the banner, and
// its message, with the longest version the remote settings take, fits inside it.
TEST(ScreenLayout, TheUpdatePromptIsACardItsWholeMessageFitsOnAtEveryShape) {
    constexpr float kBanner = 120.0f;
    for (const Shape& shape : kShapes) {
        const std::string where = std::to_string(shape.w) + "x" + std::to_string(shape.h);
        GameFixture g;
        g.world->input().setScreenSize({float(shape.w), float(shape.h)});
        g.frames(2);
        // Goes through the manager's own version check rather than just activating the panel, so
        // the message measured below is the one a player would get.
        zavtik::UIManager::I(*g.world)->CheckUpdateAvialable("1.0.4-release-candidate-20240101");  // 32 characters
        g.frames(1);
        ASSERT_TRUE(g.obj("UpdatePanel").activeInHierarchy()) << where;
        const auto& card = g.get<engine::UiRect>("updateCard");
        EXPECT_FLOAT_EQ(g.get<engine::Image>("updateCard").color.a, 1.0f) << where;
        const engine::Rect c = card.screenRect();
        const float f = card.canvas()->scaleFactor();
        EXPECT_GE(c.min.x, 0.0f) << where;
        EXPECT_LE(c.max().x, float(shape.w)) << where;
        EXPECT_GE(c.min.y, kBanner * f) << where;
        // The top inset is kept clear at every shape here, not just on tall screens.
        EXPECT_LE(c.max().y, float(shape.h) - zavtik::ui::TopInset::kTopInset * f) << where;
        const auto& message = g.get<engine::Text>("updateMessageText");
        const engine::Rect m = message.object().require<engine::UiRect>().screenRect();
        EXPECT_TRUE(m.min.x >= c.min.x && m.min.y >= c.min.y && m.max().x <= c.max().x && m.max().y <= c.max().y)
            << where << ": the message " << describe(m) << " leaves the card " << describe(c);
        // Dividing by the scale factor matters for wrapping: the font size is in canvas units, so
        // a pixel width would break the lines in different places.
        const glm::vec2 box = m.size / f;  // laid out in canvas units, as drawn
        engine::TextStyle style{message.fontSize, message.color, message.align, message.wrap, message.richText, 1.0f};
        // The rectangle check above says nothing of text spilling out of its box, so the message
        // is laid out again with the widget's own settings and the resulting size is compared with
        // the box.
        const engine::TextLayout laid = engine::layoutText(engine::Font::bold(), message.text, style, box);
        EXPECT_LE(laid.size.y, box.y) << where << ": " << laid.lines.size() << " lines";
        EXPECT_LE(laid.size.x, box.x) << where;
        for (const char* control : {"UpdateButton", "UpdateCloseButton"}) {
            // The buttons share the card with the message, so a long text must not reach them and
            // they must stay within the card's height.
            const engine::Rect b = g.get<engine::UiRect>(control).screenRect();
            EXPECT_FALSE(overlap(b, m)) << where << ": " << control;
            EXPECT_TRUE(b.min.y >= c.min.y && b.max().y <= c.max().y) << where << ": " << control << " off the card";
        }
    }
}
