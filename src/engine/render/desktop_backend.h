#pragma once
// The desktop platform: an SDL2 window with an OpenGL 3.3 core context (through libepoxy),
// input from mouse, touch, keyboard and gamepads, and the renderer. Portrait by default,
// resizable, high-DPI aware (everything is in drawable pixels), F11 or Alt+Enter toggles
// fullscreen. Under SDL_VIDEODRIVER=offscreen it runs with no display at all.
#include <SDL_events.h>

#include <glm/glm.hpp>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/backend.h"
#include "engine/render/window_swap.h"

struct SDL_Window;
typedef struct _SDL_GameController SDL_GameController;

namespace engine {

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

    void setFullscreen(bool on);
    bool fullscreen() const;
    // The renderer this backend added (nullptr once the world dropped it).
    Renderer* renderer() const;
    // The last drawn frame, RGBA, rows from the top down; empty before the first frame.
    std::vector<std::uint8_t> readPixels() const;
    SDL_Window* window() const { return window_; }

private:
    DesktopBackend() = default;
    void refreshSize(World& world);
    glm::vec2 pointerFromWindow(int x, int y) const;
    void padKey(World& world, int key, int source, bool down);
    // Links the renderer's programs on a helper thread with a second context, shared with the
    // window's, while this thread goes on (see create()); nothing when that context can't be made.
    void startProgramHelper();
    // Drops the helper's context and window once its work is done (wait: until it is).
    void endProgramHelper(bool wait);

    struct ProgramHelper;
    std::unique_ptr<ProgramHelper> helper_;

    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;
    void* inFlight_ = nullptr;  // GLsync of the last presented frame
    bool ownsVideo_ = false, ownsPads_ = false;
    bool vsync_ = false;
    bool presented_ = true;
    WindowSwap swap_ = WindowSwap::Lost;
    glm::ivec2 drawable_{0};
    Renderer* renderer_ = nullptr;
    std::weak_ptr<bool> rendererAlive_;
    bool pointerDown_ = false;
    glm::vec2 lastPointer_{0.0f};
    long long touchFinger_ = -1;
    bool touchActive_ = false;
    std::vector<SDL_GameController*> pads_;
    // Pad directions held by the d-pad (bit 0) and the left stick (bit 1): Left, Right, Up, Down.
    int padDirs_[4] = {0, 0, 0, 0};
};

// The runtime's entry point: the desktop backend as a plain Backend.
std::unique_ptr<Backend> makeDesktopBackend(World& world, glm::ivec2 size, bool hidden, std::string* error,
                                            bool gles = false);

// The input name of an SDL key ("Left", "A", "Space", "Return", "F11"...).
std::string keyName(int sdlKeycode);
// The input name of a gamepad button ("PadA", "PadLeft"...); empty for unknown buttons.
std::string padButtonName(int sdlControllerButton);

}  // namespace engine
