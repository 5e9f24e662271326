// Under an X server: what the window shows, read back from the server itself, is what the
// renderer drew, frame after frame, whether the frame was drawn whole, in part or not at all.
// Runs where SDL_VIDEODRIVER is x11 (the build's ctest runs it under a virtual X server when
// one is installed); skipped elsewhere.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <cstring>
#include <functional>

#include "engine/core/world.h"
#include "engine/render/camera.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/renderer.h"
#include "engine/ui/ui_rect.h"
#include "engine/ui/widgets.h"
#include "redraw_scene.h"
#include "x_server_pixels.h"

using namespace engine;
using redraw_test::RedrawScene;

namespace {
// The window's back buffer, top row first.
Pixels backBuffer(glm::ivec2 size) {
    Pixels p{size.x, size.y, std::vector<std::uint8_t>(static_cast<std::size_t>(size.x) * size.y * 4)};
    std::vector<std::uint8_t> raw(p.rgba.size());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, size.x, size.y, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
    const std::size_t row = static_cast<std::size_t>(size.x) * 4;
    for (int y = 0; y < size.y; ++y)
        std::copy_n(raw.begin() + static_cast<std::ptrdiff_t>((size.y - 1 - y) * row), row,
                    p.rgba.begin() + static_cast<std::ptrdiff_t>(y * row));
    return p;
}

int differingRgb(const Pixels& a, const Pixels& b) {
    if (a.width != b.width || a.height != b.height) return -1;
    int n = 0;
    for (std::size_t i = 0; i < a.rgba.size(); i += 4)
        if (std::memcmp(&a.rgba[i], &b.rgba[i], 3) != 0) ++n;
    return n;
}
}  // namespace

TEST(XWindow, TheWindowShowsWhatWasDrawnFrameAfterFrame) {
    const char* driver = SDL_getenv("SDL_VIDEODRIVER");
    if (!driver || std::strcmp(driver, "x11") != 0) GTEST_SKIP() << "not under an X server";
    RedrawScene s(false);
    if (!s.backend) return;
    // A software rasterizer never swaps this window: each frame's drawn part is copied to it,
    // and the back buffer keeps the whole picture, to be compared with the server's.
    if (!s.renderer().windowBufferAge || s.renderer().windowBufferAge() != 1)
        GTEST_SKIP() << "this X server's GL swaps the window's buffers";
    struct Step {
        const char* name;
        std::function<void(RedrawScene&)> apply;
    };
    const Step steps[] = {
        {"the first frame", [](RedrawScene&) {}},
        {"nothing changes", [](RedrawScene&) {}},
        {"a box moves", [](RedrawScene& x) { x.box->setPosition({-1.6f, 0.5f, 4}); }},
        {"it moves back at once", [](RedrawScene& x) { x.box->setPosition({-2, 0.5f, 4}); }},
        {"a label near the top changes", [](RedrawScene& x) { x.label->text = "Level 4"; }},
        {"a widget near the bottom changes", [](RedrawScene& x) { x.badge->color = {0.9f, 0.2f, 0.2f, 1}; }},
        {"two far-apart changes in one frame", [](RedrawScene& x) {
             x.ball->setPosition({2.4f, 0.5f, 8});
             x.badge->color = {0.2f, 0.2f, 0.9f, 1};
         }},
        {"the camera moves (a whole frame)", [](RedrawScene& x) { x.camera->setPosition({0, 4.2f, -10}); }},
        {"nothing changes again", [](RedrawScene&) {}},
        {"a mesh goes away", [](RedrawScene& x) { x.ball->setActive(false); }},
    };
    int partial = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.apply(s);
        s.frame();
        const PixelRect r = s.renderer().lastDrawnRect();
        if (s.renderer().lastOutput() == Renderer::Output::Window && r.width * r.height < 540 * 960) ++partial;
        const Pixels server = serverPixels();
        ASSERT_FALSE(server.rgba.empty()) << "the X server gave no image of the window";
        EXPECT_EQ(differingRgb(backBuffer(s.backend->screenSize()), server), 0);
    }
    EXPECT_GE(partial, 4) << "small changes are drawn and shown in part";
}
