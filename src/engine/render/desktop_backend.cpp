#include "engine/render/desktop_backend.h"

#include <SDL.h>
#include <epoxy/gl.h>
#include <stb_image_write.h>
#ifdef __EMSCRIPTEN__
#include <emscripten/html5.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <future>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <stdexcept>
#include <system_error>
#include <thread>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/render/font.h"
#include "engine/render/gl_device.h"
#include "engine/render/gl_dialect.h"
#include "engine/render/render_world.h"
#include "engine/render/renderer.h"
#include "engine/render/sprites.h"
#include "engine/render/window_swap.h"

namespace engine {
namespace {
constexpr float kStickOn = 0.5f, kStickOff = 0.3f;
const char* const kPadDirs[4] = {"PadLeft", "PadRight", "PadUp", "PadDown"};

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
}  // namespace

struct DesktopBackend::ProgramHelper {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    std::shared_future<gl::Programs> programs;
};

void DesktopBackend::startProgramHelper() {
#ifndef __EMSCRIPTEN__  // the browser build has one thread and one context
    // The helper's context gets a surface of its own, a hidden 1 x 1 window: the window's
    // surface may be current on one thread only. Creating the context makes it current here,
    // so the window's context is made current again at once.
    SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 1);
    SDL_Window* window = SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    SDL_GLContext context = window ? SDL_GL_CreateContext(window) : nullptr;
    SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 0);
    const std::string why = context ? std::string() : SDL_GetError();
    SDL_GL_MakeCurrent(window_, static_cast<SDL_GLContext>(context_));
    if (!context) {
        if (window) SDL_DestroyWindow(window);
        logInfo("render: no helper context (" + why + "); the programs are linked on the main thread");
        return;
    }
    auto helper = std::make_unique<ProgramHelper>();
    helper->window = window;
    helper->context = context;
    try {
        helper->programs = std::async(std::launch::async, [window, context] {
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
        return;
    }
    gl::handOverPrograms(helper->programs);
    helper_ = std::move(helper);
#endif
}

void DesktopBackend::endProgramHelper(bool wait) {
    if (!helper_) return;
    if (!wait && helper_->programs.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return;
    helper_->programs.wait();  // the helper has released its context
    SDL_GL_DeleteContext(helper_->context);
    SDL_DestroyWindow(helper_->window);
    helper_.reset();
    if (context_ && window_) SDL_GL_MakeCurrent(window_, static_cast<SDL_GLContext>(context_));
#ifdef __GLIBC__
    // What the compiler and the helper's context used lies free in the helper thread's malloc
    // arena (about 10 MB), which the allocator keeps for that thread; give it back.
    malloc_trim(0);
#endif
}

std::string keyName(int sdlKeycode) {
    const char* n = SDL_GetKeyName(static_cast<SDL_Keycode>(sdlKeycode));
    return n ? std::string(n) : std::string();
}

std::string padButtonName(int b) {
    switch (b) {
        case SDL_CONTROLLER_BUTTON_A: return "PadA";
        case SDL_CONTROLLER_BUTTON_B: return "PadB";
        case SDL_CONTROLLER_BUTTON_X: return "PadX";
        case SDL_CONTROLLER_BUTTON_Y: return "PadY";
        case SDL_CONTROLLER_BUTTON_BACK: return "PadBack";
        case SDL_CONTROLLER_BUTTON_GUIDE: return "PadGuide";
        case SDL_CONTROLLER_BUTTON_START: return "PadStart";
        case SDL_CONTROLLER_BUTTON_LEFTSTICK: return "PadLeftStick";
        case SDL_CONTROLLER_BUTTON_RIGHTSTICK: return "PadRightStick";
        case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: return "PadLB";
        case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: return "PadRB";
        case SDL_CONTROLLER_BUTTON_DPAD_UP: return "PadUp";
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return "PadDown";
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return "PadLeft";
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return "PadRight";
        default: return {};
    }
}

std::unique_ptr<DesktopBackend> DesktopBackend::create(World& world, glm::ivec2 size, bool hidden, std::string* error,
                                                       bool gles) {
    auto fail = [&](std::string text) -> std::unique_ptr<DesktopBackend> {
        if (error) *error = std::move(text);
        return nullptr;
    };
    if (size.x <= 0 || size.y <= 0) return fail("window size must be positive");
    if (world.subsystem<Renderer>()) return fail("the world already has a renderer");
    std::unique_ptr<DesktopBackend> b(new DesktopBackend());
    limitSoftwareRasterizerThreads(size);
    // What needs no GL context is made on helper threads while SDL opens the window and the
    // driver builds the context (about 60 ms): the fonts and the built-in sprites, which the
    // first frame would otherwise rasterize on its own time. Joined when create() returns.
    // The bold face's printable ASCII (what widget labels use) gets its distance fields made
    // on a second helper, about 0.33 ms per glyph.
    // The browser build has no threads: there the work is left to the first frame.
#ifdef __EMSCRIPTEN__
    constexpr auto kWarmPolicy = std::launch::deferred;
    gles = true;  // WebGL 2
#else
    constexpr auto kWarmPolicy = std::launch::async;
#endif
    auto warmGuarded = [kWarmPolicy](const char* what, auto work) {
        return std::async(kWarmPolicy, [what, work] {
            try {
                work();
            } catch (const std::exception& e) {
                logError(std::string("render: warming ") + what + ": " + e.what());
            }
        });
    };
    auto warmSprites = warmGuarded("sprites", [] {
        Font::regular();
        for (const std::string& name : Sprites::names()) Sprites::find(name);
    });
    auto warmGlyphs = warmGuarded("glyphs", [] {
        std::u32string ascii;
        for (char32_t c = 0x21; c < 0x7f; ++c) ascii.push_back(c);
        Font::bold().prebake(ascii, GlyphAtlas::kBakeSize, GlyphAtlas::kPadding);
    });
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return fail(std::string("SDL video: ") + SDL_GetError());
    b->ownsVideo_ = true;
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0)
        b->ownsPads_ = true;
    else
        logInfo(std::string("render: no gamepad support: ") + SDL_GetError());

    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, gles ? 0 : 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, gles ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    // A shown window is drawn into directly (see Renderer::setDrawIntoWindow) and needs depth;
    // a hidden one may have no usable pixels, so the renderer keeps its own buffers there.
    bool drawIntoWindow = !hidden;
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, drawIntoWindow ? 24 : 0);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    flags |= hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;
    b->window_ = SDL_CreateWindow("Zavtik", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.x, size.y, flags);
    if (!b->window_) return fail(std::string("window: ") + SDL_GetError());
    b->context_ = SDL_GL_CreateContext(b->window_);
    const gl::Dialect dialect = gles ? gl::Dialect::Es30 : gl::Dialect::Core33;
    if (!b->context_) return fail(std::string(gl::dialectName(dialect)) + " context: " + SDL_GetError());
    SDL_GL_MakeCurrent(b->window_, static_cast<SDL_GLContext>(b->context_));
    if (gles ? epoxy_is_desktop_gl() || epoxy_gl_version() < 30 : epoxy_gl_version() < 33)
        return fail(std::string(gl::dialectName(dialect)) + " is not available");
    gl::setDialect(dialect);
    int depthBits = 0;
    if (drawIntoWindow && (SDL_GL_GetAttribute(SDL_GL_DEPTH_SIZE, &depthBits) != 0 || depthBits < 16))
        drawIntoWindow = false;  // no depth in the window: draw offscreen and copy

    const char* driver = SDL_GetCurrentVideoDriver();
    bool offscreen = driver && std::strcmp(driver, "offscreen") == 0;
#ifdef __EMSCRIPTEN__
    b->vsync_ = true;  // the page's animation frames pace the loop
    (void)offscreen;
#else
    b->vsync_ = SDL_GL_SetSwapInterval(1) == 0 && !offscreen && !hidden;
#endif

    b->refreshSize(world);
    // The programs take 15-20 ms to compile and link on software GL; a helper thread does that
    // with its own context while this thread goes on with the world and the scene. The renderer
    // waits for them at its first draw (see gl::handOverPrograms).
    b->startProgramHelper();
    try {
        ensureRenderWorld(world);
        b->renderer_ = &world.addSubsystem<Renderer>(world);
        gl::handOverPrograms({});
        b->renderer_->setDrawIntoWindow(drawIntoWindow);
        b->swap_ = learnWindowSwap(SDL_GetCurrentVideoDriver());
        if (b->swap_ != WindowSwap::Lost)
            b->renderer_->windowBufferAge = [swap = b->swap_] { return windowBufferAge(swap); };
        b->rendererAlive_ = b->renderer_->aliveToken();
    } catch (const std::exception& e) {
        gl::handOverPrograms({});
        return fail(std::string("renderer: ") + e.what());
    }
    logInfo(std::string("render: ") + reinterpret_cast<const char*>(glGetString(GL_RENDERER)) + ", " +
            (gles ? std::string(gl::dialectName(dialect)) + ", " : std::string()) +
            std::to_string(b->drawable_.x) + "x" + std::to_string(b->drawable_.y) + (b->vsync_ ? ", vsync" : ""));
    return b;
}

DesktopBackend::~DesktopBackend() {
    endProgramHelper(true);
    if (context_ && window_) SDL_GL_MakeCurrent(window_, static_cast<SDL_GLContext>(context_));
    if (inFlight_ && context_) glDeleteSync(static_cast<GLsync>(inFlight_));
    if (auto alive = rendererAlive_.lock(); alive && renderer_) {
        renderer_->windowBufferAge = nullptr;
        renderer_->releaseGpu();
    }
    for (auto* p : pads_) SDL_GameControllerClose(p);
    if (context_) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
    if (window_) SDL_DestroyWindow(window_);
    if (ownsPads_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    if (ownsVideo_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

Renderer* DesktopBackend::renderer() const { return rendererAlive_.expired() ? nullptr : renderer_; }

void DesktopBackend::refreshSize(World& world) {
    int w = 0, h = 0;
#ifdef __EMSCRIPTEN__
    // The page sizes the canvas (CSS pixels); the drawing buffer follows it in device pixels.
    double cssW = 0, cssH = 0;
    if (emscripten_get_element_css_size("#canvas", &cssW, &cssH) == EMSCRIPTEN_RESULT_SUCCESS && cssW > 0 && cssH > 0) {
        const double ratio = emscripten_get_device_pixel_ratio();
        w = static_cast<int>(std::lround(cssW * ratio));
        h = static_cast<int>(std::lround(cssH * ratio));
        int cw = 0, ch = 0;
        emscripten_get_canvas_element_size("#canvas", &cw, &ch);
        if (cw != w || ch != h) emscripten_set_canvas_element_size("#canvas", w, h);
        drawable_ = {w, h};
        world.input().setScreenSize(glm::vec2(drawable_));
        return;
    }
#endif
    SDL_GL_GetDrawableSize(window_, &w, &h);
    if (w <= 0 || h <= 0) SDL_GetWindowSize(window_, &w, &h);
    drawable_ = {std::max(1, w), std::max(1, h)};
    world.input().setScreenSize(glm::vec2(drawable_));
}

glm::vec2 DesktopBackend::pointerFromWindow(int x, int y) const {
    int ww = 0, wh = 0;
    SDL_GetWindowSize(window_, &ww, &wh);
    float sx = ww > 0 ? static_cast<float>(drawable_.x) / static_cast<float>(ww) : 1.0f;
    float sy = wh > 0 ? static_cast<float>(drawable_.y) / static_cast<float>(wh) : 1.0f;
    return {(static_cast<float>(x) + 0.5f) * sx, static_cast<float>(drawable_.y) - (static_cast<float>(y) + 0.5f) * sy};
}

void DesktopBackend::padKey(World& world, int dir, int source, bool down) {
    int before = padDirs_[dir];
    padDirs_[dir] = down ? (before | source) : (before & ~source);
    if ((before != 0) != (padDirs_[dir] != 0)) world.input().feedKey(kPadDirs[dir], padDirs_[dir] != 0);
}

bool DesktopBackend::handleEvent(const SDL_Event& e, World& world) {
    Input& in = world.input();
    switch (e.type) {
        case SDL_QUIT: return false;
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
                case SDL_WINDOWEVENT_CLOSE: return false;
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                case SDL_WINDOWEVENT_RESIZED:
                    refreshSize(world);
                    if (Renderer* r = renderer()) r->invalidate();
                    break;
                case SDL_WINDOWEVENT_EXPOSED:  // the window's pixels may be gone: draw it whole
                case SDL_WINDOWEVENT_SHOWN:
                case SDL_WINDOWEVENT_RESTORED:
                    if (Renderer* r = renderer()) r->invalidate();
                    break;
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    if (pointerDown_) {  // the release would never come
                        pointerDown_ = touchActive_ = false;
                        in.feedPointerUp(lastPointer_);
                    }
                    world.setFocus(false);
                    break;
                case SDL_WINDOWEVENT_FOCUS_GAINED: world.setFocus(true); break;
                default: break;
            }
            break;
        case SDL_MOUSEBUTTONDOWN:
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT || touchActive_) break;
            lastPointer_ = pointerFromWindow(e.button.x, e.button.y);
            pointerDown_ = true;
            in.feedPointerDown(lastPointer_);
            break;
        case SDL_MOUSEBUTTONUP:
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT || touchActive_) break;
            lastPointer_ = pointerFromWindow(e.button.x, e.button.y);
            if (pointerDown_) in.feedPointerUp(lastPointer_);
            pointerDown_ = false;
            break;
        case SDL_MOUSEMOTION:
            if (e.motion.which == SDL_TOUCH_MOUSEID || touchActive_) break;
            lastPointer_ = pointerFromWindow(e.motion.x, e.motion.y);
            in.feedPointerMove(lastPointer_);
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            glm::vec2 p{e.tfinger.x * static_cast<float>(drawable_.x), (1.0f - e.tfinger.y) * static_cast<float>(drawable_.y)};
            if (e.type == SDL_FINGERDOWN) {
                if (touchActive_ || pointerDown_) break;  // only the first touch is the pointer
                touchActive_ = pointerDown_ = true;
                touchFinger_ = static_cast<long long>(e.tfinger.fingerId);
                lastPointer_ = p;
                in.feedPointerDown(p);
            } else if (touchActive_ && static_cast<long long>(e.tfinger.fingerId) == touchFinger_) {
                lastPointer_ = p;
                if (e.type == SDL_FINGERMOTION) {
                    in.feedPointerMove(p);
                } else {
                    in.feedPointerUp(p);
                    touchActive_ = pointerDown_ = false;
                }
            }
            break;
        }
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            if (e.key.repeat) break;
            bool down = e.type == SDL_KEYDOWN;
            SDL_Keycode k = e.key.keysym.sym;
            if (down && (k == SDLK_F11 || ((k == SDLK_RETURN || k == SDLK_KP_ENTER) && (e.key.keysym.mod & KMOD_ALT))))
                setFullscreen(!fullscreen());
            std::string name = keyName(k);
            if (!name.empty()) in.feedKey(name, down);
            break;
        }
        case SDL_CONTROLLERDEVICEADDED:
            if (SDL_GameController* pad = SDL_GameControllerOpen(e.cdevice.which)) pads_.push_back(pad);
            break;
        case SDL_CONTROLLERDEVICEREMOVED:
            for (auto it = pads_.begin(); it != pads_.end(); ++it) {
                if (SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(*it)) == e.cdevice.which) {
                    SDL_GameControllerClose(*it);
                    pads_.erase(it);
                    break;
                }
            }
            break;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP: {
            bool down = e.type == SDL_CONTROLLERBUTTONDOWN;
            int dir = -1;
            switch (e.cbutton.button) {
                case SDL_CONTROLLER_BUTTON_DPAD_LEFT: dir = 0; break;
                case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: dir = 1; break;
                case SDL_CONTROLLER_BUTTON_DPAD_UP: dir = 2; break;
                case SDL_CONTROLLER_BUTTON_DPAD_DOWN: dir = 3; break;
                default: break;
            }
            if (dir >= 0) {
                padKey(world, dir, 1, down);
            } else if (auto name = padButtonName(e.cbutton.button); !name.empty()) {
                in.feedKey(name, down);
            }
            break;
        }
        case SDL_CONTROLLERAXISMOTION: {
            float v = static_cast<float>(e.caxis.value) / 32767.0f;
            auto axis = [&](int negDir, int posDir) {
                bool negHeld = padDirs_[negDir] & 2, posHeld = padDirs_[posDir] & 2;
                padKey(world, negDir, 2, negHeld ? v < -kStickOff : v < -kStickOn);
                padKey(world, posDir, 2, posHeld ? v > kStickOff : v > kStickOn);
            };
            if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX) axis(0, 1);
            if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY) axis(2, 3);  // stick y grows downwards
            break;
        }
        default: break;
    }
    return true;
}

bool DesktopBackend::pumpEvents(World& world) {
    bool running = true;
#ifdef __EMSCRIPTEN__
    refreshSize(world);  // the page may have changed the canvas without a window event
#endif
    endProgramHelper(false);
    SDL_Event e;
    while (SDL_PollEvent(&e))
        if (!handleEvent(e, world)) running = false;
    return running;
}

void DesktopBackend::present() {
    Renderer* r = renderer();
    // A frame that looks like the one on screen was not drawn: the window keeps showing it.
    presented_ = !(r && r->lastOutput() == Renderer::Output::Unchanged);
    if (!presented_) return;
    const bool fromFrame = r && r->frameBuffer();
    if (fromFrame) {
        glm::ivec2 f = r->frameSize();
        glBindFramebuffer(GL_READ_FRAMEBUFFER, r->frameBuffer());
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        glBlitFramebuffer(0, 0, f.x, f.y, 0, 0, drawable_.x, drawable_.y, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }
    bool shown = false;
    if (swap_ == WindowSwap::GlxCopy) {
        // Only what the renderer drew this frame goes to the window; the rest is there already.
        PixelRect rect{0, 0, drawable_.x, drawable_.y};
        if (r && !fromFrame && r->lastOutput() == Renderer::Output::Window) rect = r->lastDrawnRect();
        shown = copyToWindow(rect.x, rect.y, rect.width, rect.height);
    }
    if (!shown) SDL_GL_SwapWindow(window_);
#ifndef __EMSCRIPTEN__  // the browser shows the frame when the frame callback returns
    // At most one frame in flight: wait until the previous one is drawn (it nearly always is).
    // Without this the main thread runs ahead of the software rasterizer and llvmpipe keeps
    // a second frame's worth of buffers (about 50 MB) alive.
    if (inFlight_) {
        glClientWaitSync(static_cast<GLsync>(inFlight_), GL_SYNC_FLUSH_COMMANDS_BIT, 1'000'000'000);
        glDeleteSync(static_cast<GLsync>(inFlight_));
    }
    inFlight_ = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
#endif
}

std::vector<std::uint8_t> DesktopBackend::readPixels() const {
    Renderer* r = renderer();
    return r ? r->readPixels() : std::vector<std::uint8_t>{};
}

bool DesktopBackend::screenshot(const std::string& path) {
    Renderer* r = renderer();
    std::vector<std::uint8_t> px = readPixels();
    if (!r || px.empty()) {
        logError("screenshot: no frame has been drawn");
        return false;
    }
    for (std::size_t i = 3; i < px.size(); i += 4) px[i] = 255;
    glm::ivec2 s = r->frameSize();
    if (!stbi_write_png(path.c_str(), s.x, s.y, 4, px.data(), s.x * 4)) {
        logError("screenshot: cannot write " + path);
        return false;
    }
    return true;
}

void DesktopBackend::setFullscreen(bool on) {
    if (SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0)
        logError(std::string("render: fullscreen: ") + SDL_GetError());
}

bool DesktopBackend::fullscreen() const {
    return (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
}

std::unique_ptr<Backend> makeDesktopBackend(World& world, glm::ivec2 size, bool hidden, std::string* error,
                                            bool gles) {
    return DesktopBackend::create(world, size, hidden, error, gles);
}

}  // namespace engine
