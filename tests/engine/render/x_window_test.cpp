// Under an X server: what the window shows, read back from the server itself, is what the
// renderer drew, frame after frame, whether the frame was drawn whole, in part or not at all.
// Runs where SDL_VIDEODRIVER is x11 (the build's ctest runs it under a virtual X server when
// one is installed); skipped elsewhere.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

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

bool underAnXServer() {
    const char* driver = SDL_getenv("SDL_VIDEODRIVER");
    return driver && std::strcmp(driver, "x11") == 0;
}

// Frames until the drawable has the size (the X server answers in its own time); false after 3 s.
bool frameUntilSize(RedrawScene& s, glm::ivec2 size) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (s.backend->screenSize() != size) {
        if (std::chrono::steady_clock::now() > until) return false;
        s.frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// A change drawn, and what the window then shows is what was drawn: the back buffer of a window
// that is copied into keeps the whole picture; a swapped one keeps none, and then only the
// window's size is checked.
void expectTheWindowShowsTheFrame(RedrawScene& s, float boxX) {
    s.box->setPosition({boxX, 0.5f, 4});
    s.frame(2);
    const Pixels server = serverPixels();
    ASSERT_EQ(glm::ivec2(server.width, server.height), s.backend->screenSize());
    if (s.renderer().windowBufferAge && s.renderer().windowBufferAge() == 1) {
        EXPECT_EQ(differingRgb(backBuffer(s.backend->screenSize()), server), 0);
    }
}
}  // namespace

TEST(XWindow, TheWindowShowsWhatWasDrawnFrameAfterFrame) {
    if (!underAnXServer()) GTEST_SKIP() << "not under an X server";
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

// F11 and Alt+Return, sent to the window as a keyboard's, toggle fullscreen: the window covers
// the display (by itself where no window manager runs, as under the test's X server) and comes
// back, the drawable follows the window's real size, and every frame is still shown.
TEST(XWindow, FullscreenTogglesOnItsKeysAndTheWindowKeepsShowingTheFrames) {
    if (!underAnXServer()) GTEST_SKIP() << "not under an X server";
    RedrawScene s(false);
    if (!s.backend) return;
    const glm::ivec2 windowed = s.backend->screenSize();
    SDL_Rect bounds;
    ASSERT_EQ(SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(s.backend->window()), &bounds), 0);
    const glm::ivec2 display(bounds.w, bounds.h);
    ASSERT_NE(display, windowed) << "the test's screen must not have the window's size";
    struct Step {
        const char* name;
        std::vector<const char*> keys;  // down in this order, up in the other
        bool fullscreen;
    };
    const Step steps[] = {
        {"F11", {"F11"}, true},
        {"Alt+Return", {"Alt_L", "Return"}, false},
        {"Alt+keypad Enter", {"Alt_L", "KP_Enter"}, true},
        {"F11 again", {"F11"}, false},
    };
    float boxX = -1.6f;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        for (const char* key : step.keys) ASSERT_TRUE(sendKey(key, true));
        for (auto k = step.keys.rbegin(); k != step.keys.rend(); ++k) ASSERT_TRUE(sendKey(*k, false));
        ASSERT_TRUE(frameUntilSize(s, step.fullscreen ? display : windowed));
        EXPECT_EQ(s.backend->fullscreen(), step.fullscreen);
        expectTheWindowShowsTheFrame(s, boxX += 0.3f);
    }
    // A lone Return is a key for the game, not the toggle.
    ASSERT_TRUE(sendKey("Return", true));
    ASSERT_TRUE(sendKey("Return", false));
    s.frame(3);
    EXPECT_FALSE(s.backend->fullscreen());
    EXPECT_EQ(s.backend->screenSize(), windowed);
}

// The window is resized by someone else (a window manager) after the backend read its events and
// before the frame is drawn: the frame is drawn for the old size into a back buffer the GL made
// at the new one. Copying the old size out of it would be refused by the X server, which ends the
// process; the backend shows that frame whole and takes the new size with the next events.
TEST(XWindow, AWindowResizedWhileAFrameIsDrawnIsShownWholeAndTakesItsNewSize) {
    if (!underAnXServer()) GTEST_SKIP() << "not under an X server";
    RedrawScene s(false);
    if (!s.backend) return;
    // The backend hears of a new size and swaps: the next draw makes the back buffer again, at
    // the size the window has then.
    SDL_SetWindowSize(s.backend->window(), 700, 1000);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (s.backend->screenSize() != glm::ivec2(700, 1000) && std::chrono::steady_clock::now() < until) {
        s.backend->pumpEvents(s.world);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_EQ(s.backend->screenSize(), glm::ivec2(700, 1000));
    ASSERT_TRUE(resizeWindow(500, 800));
    s.world.frame(1.0f / 60.0f);
    s.backend->present();
    ASSERT_TRUE(frameUntilSize(s, {500, 800}));
    expectTheWindowShowsTheFrame(s, -1.6f);
}
