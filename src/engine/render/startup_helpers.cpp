#include "engine/render/startup_helpers.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>

#include "engine/core/log.h"
#include "engine/render/font.h"
#include "engine/render/sprites.h"

namespace engine {

// Software GL (Mesa's llvmpipe) starts one rasterizer thread per core and splits each frame
// between all of them; at 540 x 960 the split costs more in hand-offs than it gains. Since the
// shading went per vertex and what the UI hides is no longer shaded, one thread draws a frame
// of play in about 6 ms and holds 60 fps through a whole level, castle and fireworks included
// (whole process while playing: 1 thread 0.38-0.40 core, 2 threads 0.42-0.61; earlier, with
// dearer frames: 15 threads 1.5 cores, 2 threads 1.1, 1 thread too slow). One thread per
// 540 x 960 of window, read when the driver starts. Only when the player has not set
// LP_NUM_THREADS; other drivers ignore the variable.
void limitSoftwareRasterizerThreads(glm::ivec2 window) {
    if (std::getenv("LP_NUM_THREADS")) return;
    const double frames = static_cast<double>(window.x) * window.y / (540.0 * 960.0);
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const unsigned threads = std::clamp(static_cast<unsigned>(std::ceil(frames)), 1u, std::max(2u, cores));
    setenv("LP_NUM_THREADS", std::to_string(threads).c_str(), 0);
}

// --- the warm-up

namespace {
#ifdef __EMSCRIPTEN__
constexpr auto kWarmPolicy = std::launch::deferred;
#else
constexpr auto kWarmPolicy = std::launch::async;
#endif

template <class Work>
std::future<void> warmGuarded(const char* what, Work work) {
    return std::async(kWarmPolicy, [what, work] {
        try {
            work();
        } catch (const std::exception& e) {
            logError(std::string("render: warming ") + what + ": " + e.what());
        }
    });
}
}  // namespace

WarmUp::WarmUp() {
    sprites_ = warmGuarded("sprites", [] {
        Font::regular();
        for (const std::string& name : Sprites::names()) Sprites::find(name);
    });
    glyphs_ = warmGuarded("glyphs", [] {
        std::u32string ascii;
        for (char32_t c = 0x21; c < 0x7f; ++c) ascii.push_back(c);
        Font::bold().prebake(ascii, GlyphAtlas::kBakeSize, GlyphAtlas::kPadding);
    });
}

// A deferred future (the browser build) never runs unless asked: its work is left to the
// first frame, which makes what it needs on its own.
WarmUp::~WarmUp() = default;

// --- the program helper

std::unique_ptr<ProgramLinkHelper> ProgramLinkHelper::start(SDL_Window* mainWindow, void* mainContext) {
#ifdef __EMSCRIPTEN__  // one thread and one context
    (void)mainWindow;
    (void)mainContext;
    return nullptr;
#else
    // Creating the context makes it current here, so the window's context is made current
    // again at once.
    SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 1);
    SDL_Window* window = SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    SDL_GLContext context = window ? SDL_GL_CreateContext(window) : nullptr;
    SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 0);
    const std::string why = context ? std::string() : SDL_GetError();
    SDL_GL_MakeCurrent(mainWindow, static_cast<SDL_GLContext>(mainContext));
    if (!context) {
        if (window) SDL_DestroyWindow(window);
        logInfo("render: no helper context (" + why + "); the programs are linked on the main thread");
        return nullptr;
    }
    std::unique_ptr<ProgramLinkHelper> helper(new ProgramLinkHelper());
    helper->mainWindow_ = mainWindow;
    helper->mainContext_ = mainContext;
    try {
        helper->programs_ = std::async(std::launch::async, [window, context] {
                                if (SDL_GL_MakeCurrent(window, context) != 0)
                                    throw std::runtime_error(std::string("helper context: ") + SDL_GetError());
                                struct Release {
                                    SDL_Window* w;
                                    ~Release() {
                                        SDL_GL_MakeCurrent(w, nullptr);
                                        // SDL keeps per-thread state (current window and
                                        // context, error text) that it frees only when asked.
                                        SDL_TLSCleanup();
                                    }
                                } release{window};
                                gl::Programs p = gl::linkPrograms();
                                glFinish();  // done before the window's context uses them
                                return p;
                            }).share();
    } catch (const std::system_error& e) {  // no thread: link on this one
        SDL_GL_DeleteContext(context);
        SDL_DestroyWindow(window);
        logInfo(std::string("render: no helper thread (") + e.what() + "); the programs are linked on the main thread");
        return nullptr;
    }
    helper->window_ = window;
    helper->context_ = context;
    gl::handOverPrograms(helper->programs_);
    return helper;
#endif
}

bool ProgramLinkHelper::done() const { return programs_.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }

ProgramLinkHelper::~ProgramLinkHelper() {
    programs_.wait();  // the helper has released its context
    SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
    SDL_DestroyWindow(window_);
    if (mainContext_ && mainWindow_) SDL_GL_MakeCurrent(mainWindow_, static_cast<SDL_GLContext>(mainContext_));
#ifdef __GLIBC__
    // What the compiler and the helper's context used lies free in the helper thread's malloc
    // arena (about 10 MB), which the allocator keeps for that thread; give it back.
    malloc_trim(0);
#endif
}

}  // namespace engine
