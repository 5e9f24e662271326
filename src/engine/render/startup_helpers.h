#pragma once
// The desktop backend's start-up work off the main thread: the fonts, sprites and glyphs made
// while SDL opens the window (WarmUp), and the renderer's programs linked in a second context
// while the main thread builds the world and the scene (ProgramLinkHelper). The browser build
// has one thread: there the warm-up is left to the first frame and nothing is linked aside.
#include <future>
#include <memory>

#include <glm/glm.hpp>

#include "engine/render/gl_programs.h"

struct SDL_Window;

namespace engine {

// Software GL's rasterizer threads (LP_NUM_THREADS), when the player has not set them: two per
// 540 x 960 of window, read when the video driver starts.
void limitSoftwareRasterizerThreads(glm::ivec2 window);

// What needs no GL context, made on two helper threads: the fonts and the built-in sprites
// (which the first frame would otherwise rasterize on its own time), and the bold face's
// printable ASCII distance fields (what widget labels use, about 0.33 ms a glyph). A failure is
// logged and left to the first frame. Joined when the WarmUp ends.
class WarmUp {
public:
    WarmUp();
    ~WarmUp();
    WarmUp(const WarmUp&) = delete;
    WarmUp& operator=(const WarmUp&) = delete;

private:
    std::future<void> sprites_, glyphs_;
};

// The renderer's programs (15-20 ms to compile and link on software GL) linked on a helper
// thread in a second context shared with the window's, on a hidden 1 x 1 window of its own
// (a window's surface may be current on one thread only). The programs are handed over to the
// next gl::Device (gl::handOverPrograms), which waits for them at its first draw.
class ProgramLinkHelper {
public:
    // nullptr, with a line logged, when no second context or no thread can be had (the
    // programs are then linked on the main thread). The window's context is current again
    // when it returns.
    static std::unique_ptr<ProgramLinkHelper> start(SDL_Window* window, void* context);
    // Waits for the helper, deletes its context and window, makes the window's context current
    // again and gives the helper's free memory back.
    ~ProgramLinkHelper();
    ProgramLinkHelper(const ProgramLinkHelper&) = delete;
    ProgramLinkHelper& operator=(const ProgramLinkHelper&) = delete;

    bool done() const;

private:
    ProgramLinkHelper() = default;
    SDL_Window* mainWindow_ = nullptr;
    void* mainContext_ = nullptr;
    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;
    std::shared_future<gl::Programs> programs_;
};

}  // namespace engine
