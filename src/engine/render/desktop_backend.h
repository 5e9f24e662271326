#pragma once
// The desktop platform: an SDL2 window with an OpenGL 3.3 core context (through libepoxy),
// input from mouse, touch, keyboard and gamepads, and the renderer. Portrait by default,
// resizable, high-DPI aware (everything is in drawable pixels), F11 or Alt+Enter toggles
// fullscreen (asksForFullscreenToggle). Under SDL_VIDEODRIVER=offscreen it runs with no display at all.
#include <SDL_events.h>
#include <SDL_rect.h>

#include <glm/glm.hpp>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/backend.h"
#include "engine/render/gamepad_input.h"
#include "engine/render/pointer_input.h"
#include "engine/render/window_swap.h"

struct SDL_Window;

namespace engine {

class Input;
class ProgramLinkHelper;
class Renderer;
class World;

class DesktopBackend : public Backend {
public:
    // The window (hidden: never shown, for offscreen screenshots) and its context; adds a
    // RenderWorld and a Renderer to the world. nullptr with *error set on failure. gles asks
    // for an OpenGL ES 3.0 context instead of 3.3 core (the browser build always uses ES).
    static std::unique_ptr<DesktopBackend> create(World& world, glm::ivec2 size, bool hidden, std::string* error,
                                                  bool gles = false);
    ~DesktopBackend() override;
    DesktopBackend(const DesktopBackend&) = delete;
    DesktopBackend& operator=(const DesktopBackend&) = delete;

    bool pumpEvents(World& world) override;
    void present() override;
    bool screenshot(const std::string& path) override;
    glm::ivec2 screenSize() const override { return drawable_; }
    bool waitsForVsync() const override { return vsync_; }
    bool presentedLastFrame() const override { return presented_; }

    // One SDL event; false when it asks to quit. pumpEvents runs it for each pending event.
    bool handleEvent(const SDL_Event& event, World& world);
    // The gamepads open now (each attached one, once).
    std::size_t gamepadCount() const { return pads_.count(); }

    // Where no window manager would carry a fullscreen request out (an X server with none
    // running), the window itself is moved and sized to cover its display, and put back after.
    void setFullscreen(bool on);
    bool fullscreen() const;
    // The renderer this backend added (nullptr once the world dropped it).
    Renderer* renderer() const;
    // The last drawn frame, RGBA, rows from the top down; empty before the first frame.
    std::vector<std::uint8_t> readPixels() const;
    SDL_Window* window() const { return window_; }

private:
    DesktopBackend() = default;
    // SDL's video and gamepads, the window and its context; empty, or what failed.
    std::string openWindow(glm::ivec2 size, bool hidden, bool gles);
    // The render world and the renderer, in the world; empty, or what failed.
    std::string addRenderer(World& world);
    void refreshSize(World& world);
    // The drawable takes the window's size; what was made for the old size is made again.
    void resize(World& world);
    // Toggles fullscreen when the last frame's keys asked for it (asksForFullscreenToggle).
    void toggleOnKeys(World& world);
    void coverDisplay(bool on);
    // false when the window asks to close.
    bool handleWindowEvent(const SDL_WindowEvent& e, World& world);
    void handleKey(const SDL_KeyboardEvent& e, Input& in);

    // Linking the renderer's programs aside while the world is built (startup_helpers.h);
    // dropped by the first pumpEvents after it is done.
    std::unique_ptr<ProgramLinkHelper> programHelper_;

    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;
    void* inFlight_ = nullptr;  // GLsync of the last presented frame
    bool ownsVideo_ = false, ownsPads_ = false;
    bool gles_ = false;
    bool drawIntoWindow_ = false;
    bool vsync_ = false;
    bool presented_ = true;
    bool shown_ = false;
    bool coversDisplay_ = false;  // fullscreen by coverDisplay
    SDL_Rect windowed_{};         // where the window was before it covered the display
    bool sizeUnsure_ = false;     // a present found the window of another size than the drawable
    std::uint64_t toggledInFrame_ = ~std::uint64_t{0};
    WindowSwap swap_ = WindowSwap::Lost;
    glm::ivec2 drawable_{0};
    Renderer* renderer_ = nullptr;
    std::weak_ptr<bool> rendererAlive_;
    PointerInput pointer_;
    GamepadInput pads_;
};

// The runtime's entry point: the desktop backend as a plain Backend.
std::unique_ptr<Backend> makeDesktopBackend(World& world, glm::ivec2 size, bool hidden, std::string* error,
                                            bool gles = false);

// Whether the last frame's keys ask for fullscreen on or off: F11 went down, or Return (or the
// keypad's Enter) while an Alt key was down. Read from the world's input, so that a script's keys and a
// replayed session's toggle it as the player's do.
bool asksForFullscreenToggle(const Input& in);

// The input name of an SDL key ("Left", "A", "Space", "Return", "F11"...).
std::string keyName(int sdlKeycode);

}  // namespace engine
