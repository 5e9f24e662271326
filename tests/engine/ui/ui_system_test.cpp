#include <gtest/gtest.h>

#include "engine/core/world.h"
#include "engine/ui/ui_rect.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/widgets.h"

using engine::Button;
using engine::SceneObject;
using engine::UiRect;

namespace {
// A 1080 x 1920 canvas on a 540 x 960 screen: one canvas unit is half a pixel.
struct UiFixture : ::testing::Test {
    engine::World w;
    engine::UiSystem& ui = w.addSubsystem<engine::UiSystem>(w);
    SceneObject* canvas = nullptr;
    UiFixture() {
        w.input().setScreenSize({540, 960});
        canvas = &w.create("Canvas");
        canvas->add<engine::Canvas>();
        canvas->add<UiRect>().stretch();
    }
    Button& button(const char* name, glm::vec2 pos, glm::vec2 size, SceneObject* parent = nullptr) {
        auto& o = w.create(name, parent ? parent : canvas);
        auto& r = o.add<UiRect>();
        r.anchor({0, 0}).size(size).at(pos);
        r.pivot = {0, 0};
        o.add<engine::Image>();
        return o.add<Button>();
    }
    void tap(glm::vec2 p, glm::vec2 releaseAt) {
        w.input().feedPointerDown(p);
        w.frame(1 / 60.f);
        w.input().feedPointerUp(releaseAt);
        w.frame(1 / 60.f);
    }
};
}  // namespace

TEST_F(UiFixture, RectanglesFollowAnchorsPivotAndTheCanvasScale) {
    auto& o = w.create("box", canvas);
    auto& r = o.add<UiRect>();
    r.anchor({1, 1});
    r.pivot = {1, 1};
    r.size({200, 100}).at({-40, -60});
    engine::Rect c = r.canvasRect();
    EXPECT_EQ(c.min, glm::vec2(1080 - 40 - 200, 1920 - 60 - 100));
    EXPECT_EQ(r.screenRect().min, c.min * 0.5f);
    // A parent's scale applies around its pivot and carries to the child.
    auto& child = w.create("child", &o);
    child.add<UiRect>().stretch();
    o.setLocalScale({0.5f, 0.5f, 1});
    engine::Rect cc = child.get<UiRect>()->canvasRect();
    EXPECT_EQ(cc.size, glm::vec2(100, 50));
    EXPECT_EQ(cc.max(), glm::vec2(1080 - 40, 1920 - 60));
}

TEST_F(UiFixture, TheFrontMostActiveButtonWinsAndInactiveOnesNeverDo) {
    int back = 0, front = 0;
    auto& bk = button("back", {0, 0}, {400, 400});
    bk.onClick.add([&] { ++back; });
    auto& f = button("front", {100, 100}, {200, 200});
    f.onClick.add([&] { ++front; });
    tap({100, 100}, {100, 100});  // screen (100,100) is canvas (200,200): both overlap there
    EXPECT_EQ(front, 1);
    EXPECT_EQ(back, 0);
    f.object().setActive(false);
    tap({100, 100}, {100, 100});
    EXPECT_EQ(back, 1);
    EXPECT_EQ(ui.buttonAt({100, 100}), &bk);
    EXPECT_EQ(ui.buttonAt({300, 300}), nullptr);  // outside both
}

TEST_F(UiFixture, AClickNeedsPressAndReleaseOnTheSameButton) {
    int a = 0, b = 0;
    button("a", {0, 0}, {200, 200}).onClick.add([&] { ++a; });
    button("b", {600, 0}, {200, 200}).onClick.add([&] { ++b; });
    tap({50, 50}, {350, 50});  // pressed on a, released on b
    EXPECT_EQ(a + b, 0);
    tap({50, 50}, {60, 60});
    EXPECT_EQ(a, 1);
}

TEST_F(UiFixture, APanelInFrontBlocksWhatIsBehindItAndTheChildsButtonIsFound) {
    int clicks = 0;
    button("under", {0, 0}, {400, 400}).onClick.add([&] { ++clicks; });
    auto& panel = w.create("panel", canvas);
    panel.add<UiRect>().stretch();
    panel.add<engine::Image>();  // a backdrop catches the pointer
    tap({50, 50}, {50, 50});
    EXPECT_EQ(clicks, 0);
    // An icon (a plain image) on a button still presses the button.
    int iconClicks = 0;
    auto& withIcon = button("withIcon", {0, 0}, {400, 400}, &panel);
    withIcon.onClick.add([&] { ++iconClicks; });
    auto& icon = w.create("icon", &withIcon.object());
    icon.add<UiRect>().stretch();
    icon.add<engine::Image>();
    tap({50, 50}, {50, 50});
    EXPECT_EQ(iconClicks, 1);
}

TEST_F(UiFixture, ClickByNameSkipsInactiveAndUninteractableButtons) {
    int clicks = 0;
    auto& b = button("Play", {0, 0}, {100, 100});
    b.onClick.add([&] { ++clicks; });
    EXPECT_TRUE(ui.clickByName("Play"));
    b.interactable = false;
    EXPECT_FALSE(ui.clickByName("Play"));
    b.interactable = true;
    b.object().setActive(false);
    EXPECT_FALSE(ui.clickByName("Play"));
    EXPECT_FALSE(ui.clickByName("Nothing"));
    EXPECT_EQ(clicks, 1);
}

TEST(Scrollbar, ValueClampsAndRaisesOnChangeOnly) {
    engine::World w;
    auto& s = w.create("bar").add<engine::Scrollbar>();
    std::vector<float> seen;
    s.onValueChanged.add([&](float v) { seen.push_back(v); });
    s.setValue(0.5f);
    s.setValue(0.5f);
    s.setValue(3.0f);
    s.setValueSilently(0.2f);
    EXPECT_EQ(seen, (std::vector<float>{0.5f, 1.0f}));
    EXPECT_FLOAT_EQ(s.value(), 0.2f);
}

namespace {
// The draw order comes from the canvases the subsystem keeps: sort order first, then tree order
// (not the order they were made in), inactive and destroyed canvases left out, nested ones
// drawn with their parent and again on their own, as a walk of the whole world would give.
TEST(UiDrawOrder, CanvasesBySortOrderThenTreeOrder) {
    engine::World w;
    auto& ui = w.addSubsystem<engine::UiSystem>(w);
    auto canvas = [&](const char* name, int sort, SceneObject* parent = nullptr) -> SceneObject& {
        auto& o = w.create(name, parent);
        o.add<engine::Canvas>().sortOrder = sort;
        return o;
    };
    auto& late = canvas("Late", 0);
    auto& early = canvas("Early", 0);
    early.setSiblingIndex(0);  // now before Late in the tree
    auto& top = canvas("Top", 5);
    auto& inner = canvas("Inner", 0, &late);
    auto& hidden = canvas("Hidden", 0);
    hidden.setActive(false);
    auto& gone = canvas("Gone", -1);
    w.destroyNow(gone);
    w.create("Label", &early);

    std::vector<std::string> names;
    for (auto* o : ui.drawOrder()) names.push_back(o->name());
    EXPECT_EQ(names, (std::vector<std::string>{"Early", "Label", "Late", "Inner", "Inner", "Top"}));
    (void)top;
    (void)inner;
}
}  // namespace
