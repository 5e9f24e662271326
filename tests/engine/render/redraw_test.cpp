// Drawing only what changed: after every kind of change, the frame drawn in part (or skipped)
// must be the very frame a whole redraw makes of the same state, pixel for pixel.
#include <gtest/gtest.h>

#include <epoxy/gl.h>

#include <functional>
#include <memory>

#include "engine/core/world.h"
#include "engine/render/camera.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/renderer.h"
#include "engine/render/texture.h"
#include "engine/ui/ui_rect.h"
#include "engine/ui/widgets.h"
#include "redraw_scene.h"

using namespace engine;
using Output = Renderer::Output;
using redraw_test::RedrawScene;

namespace {
// One row of the table below: apply edits a scene, and the next frame must then report this
// output. The whole flag is compared only when something was drawn, so its value in an Unchanged
// row has no effect.
struct Change {
    const char* name;
    std::function<void(RedrawScene&)> apply;
    Output output;
    bool whole;  // the whole frame is drawn
};

// The window's own pixels (the offscreen driver's window keeps them after a swap).
Pixels windowPixels() {
    // The buffer is sized by hand because glReadPixels writes straight into it: 540 * 4 = 2160
    // bytes a row, 960 rows, with the pack alignment of 1 ruling out padding between them.
    Pixels p{540, 960, std::vector<std::uint8_t>(540 * 960 * 4)};
    // Framebuffer 0 is the window itself. Its back buffer is read because a render() that has not
    // been presented yet is found only there.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, 540, 960, GL_RGBA, GL_UNSIGNED_BYTE, p.rgba.data());
    return p;  // rows from the bottom up: only compared with each other
}

// Counts pixels, not channels: a pixel off in red and blue adds one. Alpha is ignored. A size
// mismatch gives -1, which fails both the "equals 0" and the "greater than 0" checks of the
// callers.
int differing(const Pixels& a, const Pixels& b) {
    if (a.rgba.size() != b.rgba.size()) return -1;
    int n = 0;
    for (std::size_t i = 0; i < a.rgba.size(); i += 4)
        if (a.rgba[i] != b.rgba[i] || a.rgba[i + 1] != b.rgba[i + 1] || a.rgba[i + 2] != b.rgba[i + 2]) ++n;
    return n;
}
}  // namespace

// Each change gets a scene of its own, so no case depends on the one before. The partial frame is
// checked first for how it was drawn, then against a full redraw of the same state.
TEST(Redraw, AFrameDrawnInPartIsTheFrameAWholeRedrawMakes) {
    // Both directions matter: rows with true must fall back to a full redraw, and rows with false
    // must stay partial, so a renderer that simply redrew everything would fail here even though
    // its pixels were right.
    const Change changes[] = {
        {"nothing", [](RedrawScene&) {}, Output::Unchanged, false},
        {"a box moves a little", [](RedrawScene& s) { s.box->setPosition({-0.4f, 0.5f, 4}); }, Output::Offscreen, false},
        {"a colour edited in place", [](RedrawScene& s) { s.ball->require<MeshRenderer>().material->color = {0.9f, 0.1f, 0.9f, 1}; },
         Output::Offscreen, false},
        {"a mesh appears", [](RedrawScene& s) { s.mesh("New", Primitive::Cone, {0.1f, 0.1f, 0.1f, 1}, {-1, 0.5f, 10}); },
         Output::Offscreen, false},
        {"a mesh is switched off", [](RedrawScene& s) { s.ball->setActive(false); }, Output::Offscreen, false},
        {"a renderer is disabled", [](RedrawScene& s) { s.box->require<MeshRenderer>().setEnabled(false); }, Output::Offscreen, false},
        {"a mesh is destroyed", [](RedrawScene& s) { s.world.destroyNow(*s.box); }, Output::Offscreen, false},
        {"a shadow caster rises", [](RedrawScene& s) { s.caster->setPosition({0, 2.5f, 2}); }, Output::Offscreen, false},
        {"transparent meshes swap depth order", [](RedrawScene& s) { s.glassA->setPosition({-0.6f, 1.5f, 7.5f}); },
         Output::Offscreen, false},
        {"texture pixels change", [](RedrawScene& s) { s.texture->setPixel(0, 0, {255, 0, 0, 255}); }, Output::Offscreen, false},
        {"a label's text changes", [](RedrawScene& s) { s.label->text = "Level 4"; }, Output::Offscreen, false},
        {"a widget's colour changes", [](RedrawScene& s) { s.badge->color = {0.9f, 0.2f, 0.2f, 1}; }, Output::Offscreen, false},
        {"a panel is hidden", [](RedrawScene& s) { s.panel->setActive(false); }, Output::Offscreen, false},
        {"the camera moves", [](RedrawScene& s) { s.camera->setPosition({0, 4, -9.9f}); }, Output::Offscreen, true},
        {"the light changes", [](RedrawScene& s) { s.renderer().lighting.ambient = {0.3f, 0.3f, 0.3f}; }, Output::Offscreen, true},
        {"most of the screen changes", [](RedrawScene& s) { s.ground->require<MeshRenderer>().material->color = {0.6f, 0.5f, 0.3f, 1}; },
         Output::Offscreen, true},
        {"a mesh goes out of sight", [](RedrawScene& s) { s.ball->setPosition({0, 4, -10.5f}); }, Output::Offscreen, false},
        {"a mesh reaches past the camera", [](RedrawScene& s) { s.ball->setPosition({0, 3.6f, -9.8f}); }, Output::Offscreen, true},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.name);
        RedrawScene s;
        // This leaves the whole test, not just the current case, as every later case would need a
        // backend too.
        if (!s.backend) return;
        const Pixels before = s.pixels();
        c.apply(s);
        s.frame();
        EXPECT_EQ(s.renderer().lastOutput(), c.output);
        // An unchanged frame must also skip the present, not only the drawing.
        EXPECT_EQ(s.backend->presentedLastFrame(), c.output != Output::Unchanged);
        const PixelRect r = s.renderer().lastDrawnRect();
        const bool whole = r == PixelRect{0, 0, 540, 960};
        // With nothing drawn, there is no new rectangle to judge, so an Unchanged frame is held
        // only to its output and its pixels.
        if (c.output != Output::Unchanged) {
            EXPECT_EQ(whole, c.whole) << r.x << "," << r.y << " " << r.width << "x" << r.height;
        }
        const Pixels part = s.pixels();
        if (c.output != Output::Unchanged) {
            // Without this, a change that is hidden or too small to see would pass the comparison
            // below while proving nothing about partial drawing.
            EXPECT_GT(differing(before, part), 0) << "the change shows";
        }

        // render() is called directly, without another world frame, so the reference shows exactly
        // the state that the partial frame showed. The partial pixels have to be read before this,
        // since the redraw replaces them.
        s.renderer().invalidate();
        s.renderer().render();
        // Confirms that the reference really was a full redraw; otherwise a partial frame might be
        // compared with another partial one.
        EXPECT_EQ(s.renderer().lastDrawnRect(), (PixelRect{0, 0, 540, 960}));
        EXPECT_EQ(differing(part, s.pixels()), 0);
    }
}

TEST(Redraw, SeveralChangesInARowStayExact) {
    RedrawScene s;
    if (!s.backend) return;
    // Quick small changes frame after frame, some undoing the last: each partial frame builds
    // on the one before, so an error would pile up.
    for (int i = 0; i < 12; ++i) {
        // x runs through -2.0, -1.9, -1.8, -1.7 and then jumps back to -2.0, so both small steps
        // and a longer return are covered.
        s.box->setPosition({-2.0f + 0.1f * static_cast<float>(i % 4), 0.5f, 4});
        // Runs at i = 0, 3, 6, 9 and gives "Level 30", "Level 3", "Level 30", "Level 3": when the
        // text gets shorter, the old last digit has to be erased.
        if (i % 3 == 0) s.label->text = i % 2 ? "Level 3" : "Level 30";
        if (i % 5 == 0) s.glassB->setPosition({0.6f, 1.5f + 0.05f * static_cast<float>(i), 7});
        s.frame();
    }
    // Compared only once, after the loop: a full redraw inside it would wipe out any error that
    // had built up.
    const Pixels part = s.pixels();
    s.renderer().invalidate();
    s.renderer().render();
    EXPECT_EQ(differing(part, s.pixels()), 0);
}

TEST(Redraw, SwitchedOffEveryFrameIsDrawnWhole) {
    RedrawScene s;
    if (!s.backend) return;
    // Nothing is edited in the loop below, so with the setting left on these frames could be
    // skipped as unchanged; with it off, each must be drawn in full.
    s.renderer().setRedrawOnlyChanges(false);
    for (int i = 0; i < 3; ++i) {
        s.frame();
        EXPECT_EQ(s.renderer().lastOutput(), Output::Offscreen);
        EXPECT_EQ(s.renderer().lastDrawnRect(), (PixelRect{0, 0, 540, 960}));
    }
}

TEST(Redraw, ChangesAreDrawnInPlaceIntoAWindowThatKeepsItsPixels) {
    RedrawScene s(false);
    if (!s.backend) return;
    ASSERT_TRUE(s.renderer().drawsIntoWindow());
    // windowBufferAge is a callable that may be empty, hence the test before the call. Age 1 means
    // the back buffer still holds the previous frame, which drawing in place depends on.
    if (!s.renderer().windowBufferAge || s.renderer().windowBufferAge() != 1)
        GTEST_SKIP() << "this window system does not keep the window's pixels";
    struct Step {
        const char* name;
        std::function<void(RedrawScene&)> apply;
        bool whole;
    };
    const Step steps[] = {
        {"a box moves", [](RedrawScene& scene) { scene.box->setPosition({-0.4f, 0.5f, 4}); }, false},
        {"a label changes", [](RedrawScene& scene) { scene.label->text = "Level 9"; }, false},
        {"transparent meshes swap depth order", [](RedrawScene& scene) { scene.glassA->setPosition({-0.6f, 1.5f, 7.5f}); }, false},
        {"nothing", [](RedrawScene&) {}, false},
        {"the camera moves", [](RedrawScene& scene) { scene.camera->setPosition({0, 4.1f, -10}); }, true},
        {"a shadow caster rises", [](RedrawScene& scene) { scene.caster->setPosition({0, 2.0f, 2}); }, false},
    };
    // Steps build on each other in the one window, as frames do.
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.apply(s);
        s.frame();
        // Must be read before invalidate() and render(), which draw over the same back buffer.
        const Pixels part = windowPixels();
        // The "nothing" step may draw nothing at all, so for it only the pixels are compared.
        if (s.renderer().lastOutput() != Output::Unchanged) {
            EXPECT_EQ(s.renderer().lastOutput(), Output::Window);
            EXPECT_EQ(s.renderer().lastDrawnRect() == (PixelRect{0, 0, 540, 960}), step.whole);
        }
        s.renderer().invalidate();
        s.renderer().render();
        EXPECT_EQ(differing(part, windowPixels()), 0);
        // The reference redraw is still only in the back buffer. Presenting it makes it the frame
        // that the next step's partial drawing starts from.
        s.backend->present();
    }
}

TEST(Redraw, AnOlderWindowBufferIsGivenTheChangesItMissed) {
    RedrawScene s(false);
    if (!s.backend) return;
    if (!s.renderer().windowBufferAge || s.renderer().windowBufferAge() != 1)
        GTEST_SKIP() << "this window system does not keep the window's pixels";
    s.box->setPosition({-0.4f, 0.5f, 4});
    s.frame();
    const PixelRect first = s.renderer().lastDrawnRect();
    // The first change has to be a partial one, or the bounds below would merely ask for a second
    // full frame.
    ASSERT_LT(first.width, 540);
    // As with two buffers taking turns: each frame also redraws what changed in the frame before.
    s.renderer().windowBufferAge = [] { return 2; };
    s.badge->color = {0.9f, 0.1f, 0.1f, 1};
    s.frame();
    const PixelRect both = s.renderer().lastDrawnRect();
    // At age 2 the buffer lacks the box's move as well as the badge's new colour, so the drawn
    // rectangle must enclose the earlier one on all four sides. The real window still has age 1,
    // so these bounds, rather than the pixel comparison, show that the missed change was included.
    EXPECT_LE(both.x, first.x);
    EXPECT_LE(both.y, first.y);
    EXPECT_GE(both.x + both.width, first.x + first.width);
    EXPECT_GE(both.y + both.height, first.y + first.height);
    const Pixels part = windowPixels();
    s.renderer().invalidate();
    s.renderer().render();
    EXPECT_EQ(differing(part, windowPixels()), 0);
}

TEST(Redraw, OpaqueWidgetsHideTheSceneWithoutChangingThePicture) {
    RedrawScene s;
    if (!s.backend) return;
    // Full redraws make the occluded pixel counts of different frames comparable; a partial frame
    // need not cover the same area.
    s.renderer().setRedrawOnlyChanges(false);
    s.frame();
    // Widgets already in the scene may hide pixels too, so the bar's share is measured as the
    // difference from this count.
    const int before = s.renderer().stats().occludedPixels;
    // An opaque rounded bar over the ground and the box, and a translucent one that hides nothing.
    auto& canvas = *s.world.find("Canvas");
    auto& bar = s.world.create("Bar", &canvas);
    auto& rect = bar.add<UiRect>().anchor({0.5f, 0.3f}).size({500, 140});
    auto& plate = bar.add<Image>();
    plate.cornerRadius = 40;
    plate.color = {0.9f, 0.6f, 0.1f, 1};
    auto& veil = s.world.create("Veil", &canvas);
    veil.add<UiRect>().anchor({0.5f, 0.5f}).size({300, 100});
    veil.add<Image>().color = {0, 0, 0, 0.5f};
    s.frame();
    // Taken after the frame, once the layout has had a chance to place the new bar; abs keeps the
    // area positive whichever way the rectangle's axes run.
    const glm::vec2 size = glm::abs(rect.screenRect().size);
    const int hidden = s.renderer().stats().occludedPixels - before;
    const Pixels with = s.pixels();
    // In canvas units the bar covers 500 * 140 = 70000, and rounding its corners at radius 40
    // removes about (4 - pi) * 1600 = 1373, or 2%. The 0.7 leaves room for a coarser estimate of
    // the hidden area, while the upper limit rejects counting the corners as hidden.
    EXPECT_GT(hidden, 0.7f * size.x * size.y) << "the opaque bar, less its corners";
    EXPECT_LT(hidden, size.x * size.y);
    // Skipping hidden pixels may only save work: with it off, the count must be exactly zero, the
    // older widgets' share included, and the picture must stay the same.
    s.renderer().occludeUnderWidgets = false;
    s.frame();
    EXPECT_EQ(s.renderer().stats().occludedPixels, 0);
    EXPECT_EQ(differing(with, s.pixels()), 0);
}
