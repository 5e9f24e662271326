// The glyph atlas lives on the GPU alone: a glyph first used in a later frame reaches the
// texture already there as a sub-image. Text grown that way must look exactly like the same
// text drawn whole in its first frame, through GL 3.3 and through GLES 3.0 (where the mask
// goes as RGBA).
#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>
#include <string>

#include "engine/render/desktop_backend.h"
#include "engine/render/font.h"
#include "engine/ui/ui_rect.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/widgets.h"
#include "render_fixture.h"

using namespace engine;

namespace {

// The label's frame: "AWQ" from the start, or "A" first and the rest two frames later.
Pixels drawLabel(bool gles, bool grown) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    World world;
    world.addSubsystem<UiSystem>(world);
    std::string error;
    auto backend = DesktopBackend::create(world, {540, 960}, true, &error, gles);
    if (!backend) {
        ADD_FAILURE() << "no " << (gles ? "GLES 3.0" : "GL 3.3") << " context: " << error;
        return {};
    }
    auto& canvas = world.create("Canvas");
    canvas.add<Canvas>();
    auto& label = world.create("Label", &canvas);
    label.add<UiRect>().anchor({0.5f, 0.5f}).size({1000, 300});
    auto& text = label.add<Text>();
    text.fontSize = 200;
    text.color = {0, 0, 0, 1};
    text.text = grown ? "A" : "AWQ";
    auto frames = [&](int n) {
        for (int i = 0; i < n; ++i) {
            backend->pumpEvents(world);
            world.frame(1.0f / 60.0f);
            backend->present();
        }
    };
    frames(2);
    if (grown) {
        text.text = "AWQ";
        frames(2);
    }
    return Pixels{540, 960, backend->readPixels()};
}

class GlyphUpload : public ::testing::TestWithParam<bool> {};

TEST_P(GlyphUpload, GlyphsAddedLaterLookLikeGlyphsDrawnAtOnce) {
    const bool gles = GetParam();
    const Pixels whole = drawLabel(gles, false);
    const Pixels grown = drawLabel(gles, true);
    ASSERT_EQ(whole.rgba.size(), 540u * 960u * 4u);
    ASSERT_EQ(grown.rgba.size(), whole.rgba.size());
    // The text is there (dark ink across the label's middle band) ...
    const int ink = whole.count(0, 330, 540, 630, [](glm::u8vec4 c) { return c.r < 60 && c.g < 60 && c.b < 60; });
    EXPECT_GT(ink, 3000);
    // ... and the same, pixel for pixel, however its glyphs reached the atlas.
    int differ = 0;
    for (std::size_t i = 0; i < whole.rgba.size(); ++i)
        if (std::abs(int(whole.rgba[i]) - int(grown.rgba[i])) > 2) ++differ;
    EXPECT_EQ(differ, 0);
}

INSTANTIATE_TEST_SUITE_P(Dialects, GlyphUpload, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& c) { return std::string(c.param ? "Gles3" : "Gl33"); });

}  // namespace

// The atlas keeps no whole copy on the CPU: each new glyph is one patch waiting for the
// renderer, a glyph asked for again adds none, and starting over drops them and zeroes the texture.
TEST(GlyphAtlas, NewGlyphsGoAsPatchesAndNoCpuCopyIsKept) {
    GlyphAtlas atlas(256);
    const Font& font = Font::bold();
    const TexturePtr& t = atlas.texture();
    EXPECT_EQ(t->storage(), Texture::Storage::GpuOnly);
    EXPECT_TRUE(t->pixels().empty());
    EXPECT_THROW(t->pixel(0, 0), std::logic_error);
    const auto& a = atlas.glyph(font, 'A');
    atlas.glyph(font, 'A');
    atlas.glyph(font, ' ');
    ASSERT_EQ(t->patches().size(), 1u);
    const Texture::Patch& p = t->patches().front();
    EXPECT_EQ(p.pixels.size(), static_cast<std::size_t>(p.width) * static_cast<std::size_t>(p.height));
    EXPECT_FLOAT_EQ(a.uv.x, static_cast<float>(p.x) / 256.0f);
    EXPECT_FLOAT_EQ(a.uv.w, static_cast<float>(p.y + p.height) / 256.0f);
    t->takePatches();
    atlas.glyph(font, 'B');
    EXPECT_EQ(t->patches().size(), 1u);
    for (char32_t c = 'a'; c <= 'z'; ++c) atlas.glyph(font, c);
    for (char32_t c = 0x410; c < 0x450 && atlas.resets() == 0; ++c) atlas.glyph(font, c);
    ASSERT_EQ(atlas.resets(), 1);
    EXPECT_TRUE(t->clearPending());
    EXPECT_EQ(t->patches().size(), 1u);  // the glyph that did not fit, in the fresh atlas
}

// Writing a rectangle: into the CPU copy of a texture that keeps one, refused outside it.
TEST(TextureWrite, RectanglesLandInTheCopyAndOutsideOnesThrow) {
    auto t = makeTexture(4, 3, Texture::Format::R8);
    const std::uint8_t rows[] = {1, 2, 3, 4};  // 2 x 2, bottom row first
    const auto before = t->version();
    t->write(1, 1, 2, 2, rows);
    EXPECT_GT(t->version(), before);
    EXPECT_EQ(t->pixel(1, 1).r, 1);
    EXPECT_EQ(t->pixel(2, 1).r, 2);
    EXPECT_EQ(t->pixel(1, 2).r, 3);
    EXPECT_EQ(t->pixel(2, 2).r, 4);
    EXPECT_EQ(t->pixel(0, 0).r, 0);
    EXPECT_TRUE(t->patches().empty());
    struct Case {
        int x, y, w, h;
    };
    for (Case c : {Case{3, 0, 2, 1}, Case{0, 2, 1, 2}, Case{-1, 0, 1, 1}, Case{0, 0, -1, 1}, Case{0, 0, 5, 1}})
        EXPECT_THROW(t->write(c.x, c.y, c.w, c.h, rows), std::out_of_range) << c.x << "," << c.y << " " << c.w << "x" << c.h;
    t->clear();
    EXPECT_EQ(t->pixel(1, 1).r, 0);
}
