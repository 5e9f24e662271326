#include "engine/render/desktop_backend.h"

#include <SDL.h>
#include <epoxy/gl.h>
#include <stb_image_write.h>
#ifdef __EMSCRIPTEN__
#include <emscripten/html5.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/render/gl_device.h"
#include "engine/render/gl_dialect.h"
#include "engine/render/render_world.h"
#include "engine/render/renderer.h"
#include "engine/render/startup_helpers.h"
#include "engine/render/window_swap.h"
#include "engine/render/x_window.h"

namespace engine {

std::string keyName(int sdlKeycode) {
    const char* n = SDL_GetKeyName(static_cast<SDL_Keycode>(sdlKeycode));
    return n ? std::string(n) : std::string();
}

bool asksForFullscreenToggle(const Input& in) {
    // Alt down at any time in the frame: a quick Alt+Return may go down and up within one.
    auto down = [&](std::string_view key) { return in.keyHeld(key) || in.keyPressed(key) || in.keyReleased(key); };
    const bool alt = down("Left Alt") || down("Right Alt");
    return in.keyPressed("F11") || (alt && (in.keyPressed("Return") || in.keyPressed("Keypad Enter")));
}

std::unique_ptr<DesktopBackend> DesktopBackend::create(World& world, glm::ivec2 size, bool hidden, std::string* error,
                                                       bool gles) {
    auto fail = [&](std::string text) -> std::unique_ptr<DesktopBackend> {
        if (error) *error = std::move(text);
        return nullptr;
    };
    if (size.x <= 0 || size.y <= 0) return fail("window size must be positive");
    if (world.subsystem<Renderer>()) return fail("the world already has a renderer");
#ifdef __EMSCRIPTEN__
    gles = true;  // WebGL 2
#endif
    std::unique_ptr<DesktopBackend> b(new DesktopBackend());
    limitSoftwareRasterizerThreads(size);
    // The fonts, sprites and glyphs are made on helper threads while SDL opens the window and
    // the driver builds the context (about 60 ms); joined when create() returns.
    WarmUp warmUp;
    if (std::string why = b->openWindow(size, hidden, gles); !why.empty()) return fail(why);
    b->refreshSize(world);
    // The programs are linked on a helper thread while this one goes on with the world and the
    // scene; the renderer waits for them at its first draw.
    b->programHelper_ = ProgramLinkHelper::start(b->window_, b->context_);
    if (std::string why = b->addRenderer(world); !why.empty()) return fail(why);
    logInfo(std::string("render: ") + reinterpret_cast<const char*>(glGetString(GL_RENDERER)) + ", " +
            (gles ? std::string(gl::dialectName(gl::Dialect::Es30)) + ", " : std::string()) +
            std::to_string(b->drawable_.x) + "x" + std::to_string(b->drawable_.y) + (b->vsync_ ? ", vsync" : ""));
    return b;
}

std::string DesktopBackend::openWindow(glm::ivec2 size, bool hidden, bool gles) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return std::string("SDL video: ") + SDL_GetError();
    ownsVideo_ = true;
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0)
        ownsPads_ = true;
    else
        logInfo(std::string("render: no gamepad support: ") + SDL_GetError());

    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, gles ? 0 : 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, gles ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    // A shown window is drawn into directly (see Renderer::setDrawIntoWindow) and needs depth;
    // a hidden one may have no usable pixels, so the renderer keeps its own buffers there.
    drawIntoWindow_ = !hidden;
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, drawIntoWindow_ ? 24 : 0);
    shown_ = !hidden;
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    flags |= hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;
    window_ = SDL_CreateWindow("Zavtik", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.x, size.y, flags);
    if (!window_) return std::string("window: ") + SDL_GetError();
    context_ = SDL_GL_CreateContext(window_);
    const gl::Dialect dialect = gles ? gl::Dialect::Es30 : gl::Dialect::Core33;
    if (!context_) return std::string(gl::dialectName(dialect)) + " context: " + SDL_GetError();
    SDL_GL_MakeCurrent(window_, static_cast<SDL_GLContext>(context_));
    if (gles ? epoxy_is_desktop_gl() || epoxy_gl_version() < 30 : epoxy_gl_version() < 33)
        return std::string(gl::dialectName(dialect)) + " is not available";
    gl::setDialect(dialect);
    int depthBits = 0;
    if (drawIntoWindow_ && (SDL_GL_GetAttribute(SDL_GL_DEPTH_SIZE, &depthBits) != 0 || depthBits < 16))
        drawIntoWindow_ = false;  // no depth in the window: draw offscreen and copy

    const char* driver = SDL_GetCurrentVideoDriver();
    bool offscreen = driver && std::strcmp(driver, "offscreen") == 0;
    if (driver && std::strcmp(driver, "x11") == 0) watchXEvents();  // the window's size, as the server has it
#ifdef __EMSCRIPTEN__
    vsync_ = true;  // the page's animation frames pace the loop
    (void)offscreen;
#else
    vsync_ = SDL_GL_SetSwapInterval(1) == 0 && !offscreen && !hidden;
#endif
    return {};
}

std::string DesktopBackend::addRenderer(World& world) {
    try {
        ensureRenderWorld(world);
        renderer_ = &world.addSubsystem<Renderer>(world);
        gl::handOverPrograms({});
        renderer_->setDrawIntoWindow(drawIntoWindow_);
        swap_ = learnWindowSwap(SDL_GetCurrentVideoDriver());
        if (swap_ != WindowSwap::Lost) renderer_->windowBufferAge = [swap = swap_] { return windowBufferAge(swap); };
        rendererAlive_ = renderer_->aliveToken();
    } catch (const std::exception& e) {
        gl::handOverPrograms({});
        return std::string("renderer: ") + e.what();
    }
    return {};
}

DesktopBackend::~DesktopBackend() {
    programHelper_.reset();
    if (context_ && window_) SDL_GL_MakeCurrent(window_, static_cast<SDL_GLContext>(context_));
    if (inFlight_ && context_) glDeleteSync(static_cast<GLsync>(inFlight_));
    if (auto alive = rendererAlive_.lock(); alive && renderer_) {
        renderer_->windowBufferAge = nullptr;
        renderer_->releaseGpu();
    }
    pads_.closeAll();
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
    if (const std::optional<glm::ivec2> x = xWindowSize(window_)) {  // SDL's may be one asked for, not had
        w = x->x;
        h = x->y;
    }
    drawable_ = {std::max(1, w), std::max(1, h)};
    world.input().setScreenSize(glm::vec2(drawable_));
}

void DesktopBackend::resize(World& world) {
    const glm::ivec2 before = drawable_;
    refreshSize(world);
    if (drawable_ == before) return;  // moved, or SDL's report of a size the window does not have
    if (Renderer* r = renderer()) r->invalidate();
    // A window that is copied into is never swapped, and the GL makes its back buffer again at
    // the window's new size only after a swap: one now shows what the buffer holds (the frame
    // on screen), and the next frame is drawn into a buffer of the window's size.
    if (swap_ == WindowSwap::GlxCopy) SDL_GL_SwapWindow(window_);
}

bool DesktopBackend::handleEvent(const SDL_Event& e, World& world) {
    Input& in = world.input();
    switch (e.type) {
        case SDL_QUIT: return false;
        case SDL_WINDOWEVENT: return handleWindowEvent(e.window, world);
        case SDL_KEYDOWN:
        case SDL_KEYUP: handleKey(e.key, in); return true;
        case SDL_SYSWMEVENT:
            if (isXConfigure(e, window_)) resize(world);
            return true;
        default: break;
    }
    if (!pointer_.handle(e, in, window_, drawable_)) pads_.handle(e, in);
    return true;
}

bool DesktopBackend::handleWindowEvent(const SDL_WindowEvent& e, World& world) {
    switch (e.event) {
        case SDL_WINDOWEVENT_CLOSE: return false;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_RESIZED: resize(world); [[fallthrough]];
        case SDL_WINDOWEVENT_EXPOSED:  // the window's pixels may be gone: draw it whole
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_RESTORED:
            if (Renderer* r = renderer()) r->invalidate();
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            pointer_.focusLost(world.input());
            world.setFocus(false);
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED: world.setFocus(true); break;
        default: break;
    }
    return true;
}

void DesktopBackend::handleKey(const SDL_KeyboardEvent& e, Input& in) {
    if (e.repeat) return;
    const bool down = e.type == SDL_KEYDOWN;
    std::string name = keyName(e.keysym.sym);
    if (!name.empty()) in.feedKey(name, down);
}

bool DesktopBackend::pumpEvents(World& world) {
    bool running = true;
#ifdef __EMSCRIPTEN__
    refreshSize(world);  // the page may have changed the canvas without a window event
#endif
    if (programHelper_ && programHelper_->done()) programHelper_.reset();
    toggleOnKeys(world);
    if (std::exchange(sizeUnsure_, false)) resize(world);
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
        // The back buffer was made for the drawable's size. The X server refuses a copy that
        // reaches past it, with an error that ends the process: a window found of another size
        // (resized since the events were read) is swapped instead, and takes its size at the
        // next pumpEvents.
        const std::optional<glm::ivec2> window = xWindowSize(window_);
        sizeUnsure_ = window && *window != drawable_;
        if (!sizeUnsure_) {
            // Only what the renderer drew this frame goes to the window; the rest is there already.
            PixelRect rect{0, 0, drawable_.x, drawable_.y};
            if (r && !fromFrame && r->lastOutput() == Renderer::Output::Window) rect = r->lastDrawnRect();
            shown = copyToWindow(rect.x, rect.y, rect.width, rect.height);
        }
    }
    if (!shown) SDL_GL_SwapWindow(window_);
    if (sizeUnsure_ && r) r->invalidate();  // the swap leaves a new back buffer: the next frame is drawn whole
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

void DesktopBackend::toggleOnKeys(World& world) {
    // A hidden window (screenshots) keeps its size whatever a script's keys say.
    const std::uint64_t frame = world.time().frameCount;
    if (!shown_ || frame == toggledInFrame_ || !asksForFullscreenToggle(world.input())) return;
    toggledInFrame_ = frame;
    setFullscreen(!fullscreen());
}

void DesktopBackend::setFullscreen(bool on) {
    if (on == fullscreen()) return;
    // With no window manager on an X server, SDL's request goes unanswered (while SDL reports
    // the display's size as the window's): the window covers the display itself.
    if (coversDisplay_ || (on && xWindowSize(window_) && !xWindowManagerRuns(window_))) {
        coverDisplay(on);
        return;
    }
    if (SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0)
        logError(std::string("render: fullscreen: ") + SDL_GetError());
}

void DesktopBackend::coverDisplay(bool on) {
    if (!on) {
        SDL_SetWindowSize(window_, windowed_.w, windowed_.h);
        SDL_SetWindowPosition(window_, windowed_.x, windowed_.y);
        coversDisplay_ = false;
        return;
    }
    SDL_Rect bounds;
    const int display = SDL_GetWindowDisplayIndex(window_);
    if (display < 0 || SDL_GetDisplayBounds(display, &bounds) != 0) {
        logError(std::string("render: fullscreen: ") + SDL_GetError());
        return;
    }
    SDL_GetWindowPosition(window_, &windowed_.x, &windowed_.y);
    SDL_GetWindowSize(window_, &windowed_.w, &windowed_.h);
    SDL_SetWindowPosition(window_, bounds.x, bounds.y);
    SDL_SetWindowSize(window_, bounds.w, bounds.h);
    SDL_RaiseWindow(window_);
    coversDisplay_ = true;
}

bool DesktopBackend::fullscreen() const {
    return coversDisplay_ || (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
}

std::unique_ptr<Backend> makeDesktopBackend(World& world, glm::ivec2 size, bool hidden, std::string* error,
                                            bool gles) {
    return DesktopBackend::create(world, size, hidden, error, gles);
}

}  // namespace engine
