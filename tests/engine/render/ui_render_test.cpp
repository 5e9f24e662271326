// Widget layout across window sizes and image fills as drawn pixels.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/world.h"
#include "engine/render/ui_painter.h"
#include "engine/ui/ui_rect.h"
#include "engine/ui/widgets.h"
#include "render_fixture.h"

using namespace engine;

// These tests check widgets first as numbers and then as pixels. Rectangles are resolved through
// their parents up to the canvas, which scales from a 1080 x 1920 reference to the window size
// held by the world's input. Fill shapes are measured as triangle areas in a unit square, then
// drawn through a hidden window and counted by colour. In the drawing tests a change to a widget
// shows only after another frame, so each change is followed by frame() before the pixels are
// read.
TEST(UiLayout, RectanglesScaleWithTheWindowFromTheReferenceResolution) {
    World w;
    auto& canvas = w.create("Canvas");
    canvas.add<Canvas>();
    auto& panel = w.create("Panel", &canvas);
    panel.add<UiRect>().stretch({40, 100}, {40, 300});
    auto& button = w.create("Button", &panel);
    // The anchor is the panel's bottom right corner and the offset goes from there to the button's
    // centre.
    auto& br = button.add<UiRect>().anchor({1, 0}).size({200, 80}).at({-120, 60});

    w.input().setScreenSize({1080, 1920});
    Rect big = br.screenRect();
    // The panel's right edge is at 1040, the button's centre 120 left of it at 920, and its left
    // edge at 820; upwards, 100 + 60 - 40 gives 120.
    EXPECT_EQ(big.min, glm::vec2(1080 - 40 - 120 - 100, 100 + 60 - 40));
    EXPECT_EQ(big.size, glm::vec2(200, 80));
    w.input().setScreenSize({540, 960});
    Rect small = br.screenRect();
    EXPECT_EQ(small.min, big.min * 0.5f);
    EXPECT_EQ(small.size, big.size * 0.5f);
    // A landscape window fits the portrait reference by height; the canvas grows wider.
    w.input().setScreenSize({1920, 1080});
    // The scale is 0.5625, so the canvas is still 1920 units high but about 3413 wide.
    float f = 1080.0f / 1920.0f;
    EXPECT_FLOAT_EQ(canvas.require<Canvas>().scaleFactor(), f);
    Rect wide = br.screenRect();
    // The button hangs on the right side, so its right edge stays 60 units from the window's: 1920
    // - 33.75 = 1886.25.
    EXPECT_NEAR(wide.max().x, 1920 - (40 + 120 - 100) * f, 1e-3f);
    EXPECT_NEAR(wide.size.x, 200 * f, 1e-3f);
}

TEST(ImageFill, GeometryCoversTheFilledShareOfTheSquare) {
    // Sums the triangle areas as half the cross product of two sides. The absolute value makes the
    // winding irrelevant, and overlapping triangles would count twice and push the sum above the
    // share.
    auto area = [](FillMethod m, float amount, int origin, bool cw) {
        std::vector<glm::vec2> t;
        appendFillTriangles(m, amount, origin, cw, t);
        EXPECT_EQ(t.size() % 3, 0u);
        float a = 0;
        for (std::size_t i = 0; i + 2 < t.size(); i += 3) {
            glm::vec2 u = t[i + 1] - t[i], v = t[i + 2] - t[i];
            a += std::abs(u.x * v.y - u.y * v.x) * 0.5f;
        }
        return a;
    };
    for (float f : {0.0f, 0.1f, 0.25f, 0.5f, 0.8f, 1.0f}) {
        EXPECT_NEAR(area(FillMethod::Horizontal, f, 0, true), f, 1e-5f);
        EXPECT_NEAR(area(FillMethod::Vertical, f, 1, true), f, 1e-5f);
    }
    // Radial: at every eighth the sweep ends on a corner or a side's middle, where the share
    // of the square equals the amount.
    for (float f : {0.0f, 0.125f, 0.25f, 0.5f, 0.75f, 1.0f})
        for (int origin = 0; origin < 4; ++origin)
            EXPECT_NEAR(area(FillMethod::Radial360, f, origin, origin % 2 == 0), f, 1e-5f) << f << " " << origin;
    // Without a fill method the amount is ignored and the whole square is covered.
    EXPECT_NEAR(area(FillMethod::None, 0.3f, 0, true), 1.0f, 1e-6f);
}

TEST(ImageFill, HalfFilledImagesCoverHalfTheirPixelsOnTheRightSide) {
    RenderFixture f({540, 960});
    auto& canvas = f.world.create("Canvas");
    canvas.add<Canvas>();
    auto& o = f.world.create("Fill", &canvas);
    o.add<UiRect>().anchor({0.5f, 0.5f}).size({400, 400});  // 200 x 200 pixels at (170..370, 380..580)
    auto& img = o.add<Image>();
    img.color = {0, 1, 0, 1};
    img.fillAmount = 0.5f;
    auto green = [](glm::u8vec4 p) { return p.g > 127 && p.r < 128; };
    // For the radial cases, clockwise from origin 0 fills the right half and counter-clockwise the
    // left, so the sweep starts at the middle of the top side.
    struct Case {
        FillMethod m;
        int origin;
        bool clockwise;
        int x0, y0, x1, y1;  // the half that must be full
    } cases[] = {
        {FillMethod::Horizontal, 0, true, 170, 380, 270, 580}, {FillMethod::Horizontal, 1, true, 270, 380, 370, 580},
        {FillMethod::Vertical, 0, true, 170, 380, 370, 480},   {FillMethod::Vertical, 1, true, 170, 480, 370, 580},
        {FillMethod::Radial360, 0, true, 270, 380, 370, 580},  {FillMethod::Radial360, 0, false, 170, 380, 270, 580},
    };
    for (const auto& c : cases) {
        img.fill = c.m;
        img.fillOrigin = c.origin;
        img.fillClockwise = c.clockwise;
        f.frame();
        Pixels p = f.pixels();
        int all = p.count(170, 380, 370, 580, green);
        int inside = p.count(c.x0, c.y0, c.x1, c.y1, green);
        // Half of 40000 pixels is 20000; the tolerance of 200 is one row or column along the cut.
        EXPECT_NEAR(all, 200 * 200 / 2, 200) << static_cast<int>(c.m) << " origin " << c.origin;
        // At most 200 green pixels may lie outside the expected half, so the right amount on the
        // wrong side fails.
        EXPECT_GE(inside, all - 200) << static_cast<int>(c.m) << " origin " << c.origin;
        EXPECT_EQ(p.count(0, 0, 540, 380, green), 0);
    }
    img.fillAmount = 0.0f;
    f.frame();
    EXPECT_EQ(f.pixels().count(170, 380, 370, 580, green), 0);
}

TEST(UiDraw, InactiveWidgetsAndDisabledOutlinesDrawNothing) {
    RenderFixture f({540, 960});
    auto& canvas = f.world.create("Canvas");
    canvas.add<Canvas>();
    auto& o = f.world.create("Panel", &canvas);
    o.add<UiRect>().size({400, 400});
    o.add<Image>().color = {1, 0, 0, 1};
    auto& ol = o.add<Outline>();
    ol.color = {0, 0, 1, 1};
    ol.width = 20;
    auto blue = [](glm::u8vec4 p) { return p.b > 200 && p.r < 50; };
    auto red = [](glm::u8vec4 p) { return p.r > 200 && p.b < 50; };
    f.frame();
    // The counted area reaches 20 pixels beyond the 200 x 200 panel on each side, to take in the
    // outline around it.
    EXPECT_GT(f.pixels().count(150, 360, 390, 600, blue), 1000);
    ol.setEnabled(false);
    f.frame();
    EXPECT_EQ(f.pixels().count(0, 0, 540, 960, blue), 0);
    // The panel covers 40000 pixels, so up to 1000 may be lost to its edges.
    EXPECT_GT(f.pixels().count(0, 0, 540, 960, red), 39000);
    // Only the canvas is switched off; the panel below it must vanish with its parent.
    canvas.setActive(false);
    f.frame();
    EXPECT_EQ(f.pixels().count(0, 0, 540, 960, red), 0);
}
