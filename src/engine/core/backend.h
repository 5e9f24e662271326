#pragma once
// What the runtime needs from a platform backend (the desktop window, or nothing at all
// in headless runs): events in, frames out.
#include <glm/glm.hpp>
#include <string>

namespace engine {

class World;

class Backend {
public:
    virtual ~Backend() = default;
    // Feeds pending window, pointer, key and focus events into the world's input.
    // Returns false once the player asked to quit (window closed).
    virtual bool pumpEvents(World& world) = 0;
    // Shows the frame drawn in the world's render phase (swap buffers).
    virtual void present() = 0;
    // Writes the last presented frame as PNG; false (after one error line) on failure.
    virtual bool screenshot(const std::string& path) = 0;
    // Drawable size in pixels.
    virtual glm::ivec2 screenSize() const = 0;
    // Whether present() already waits for the display (vsync); the runtime sleeps otherwise.
    virtual bool waitsForVsync() const { return false; }
    // False when the last present() showed nothing new (the frame looked like the one before)
    // and so did not wait for the display either.
    virtual bool presentedLastFrame() const { return true; }
};

}  // namespace engine
