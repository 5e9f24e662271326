#pragma once
// The frame's view of the player's input: the primary pointer (left mouse button or first
// touch) in screen pixels with y growing upwards, and held keys by name ("Left", "A",
// "Space", "Escape", "PadLeft"...). Backends and scripts feed events; the world latches
// them at the start of each frame, so a whole frame sees one consistent state.
#include <glm/glm.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// Sees every event fed to the input, as it is fed (recording a session).
class InputFeedObserver {
public:
    enum class Pointer { Down, Move, Up };
    virtual ~InputFeedObserver() = default;
    virtual void pointerFed(Pointer kind, glm::vec2 p) = 0;
    virtual void keyFed(std::string_view name, bool down) = 0;
    virtual void focusFed(bool gained) = 0;
};

class Input {
public:
    // --- what the frame reads
    bool pointerPressed() const { return pressed_; }    // went down in this frame
    bool pointerReleased() const { return released_; }  // went up in this frame
    bool pointerHeld() const { return held_; }
    glm::vec2 pointerPosition() const { return position_; }
    bool keyHeld(std::string_view name) const;
    bool keyPressed(std::string_view name) const;   // went down in this frame
    bool keyReleased(std::string_view name) const;  // went up in this frame

    glm::vec2 screenSize() const { return screenSize_; }
    void setScreenSize(glm::vec2 size) { screenSize_ = size; }

    // --- what backends and scripts feed (between frames)
    void feedPointerDown(glm::vec2 p);
    void feedPointerMove(glm::vec2 p);
    void feedPointerUp(glm::vec2 p);
    void feedKey(std::string_view name, bool down);

    // Focus changes pass through here on their way to the world (World::setFocus).
    void noteFocus(bool gained) {
        if (observer_) observer_->focusFed(gained);
    }
    // nullptr: none. Not owned.
    void setFeedObserver(InputFeedObserver* observer) { observer_ = observer; }

    // Applies what was fed since the last frame. Called by the world.
    void beginFrame();

private:
    enum class Kind { Down, Move, Up, KeyDown, KeyUp };
    struct Event {
        Kind kind;
        glm::vec2 position;
        std::string key;
    };
    std::vector<Event> queue_;
    std::vector<Event> applying_;
    bool pressed_ = false, released_ = false, held_ = false;
    glm::vec2 position_{0.0f};
    glm::vec2 screenSize_{540.0f, 960.0f};
    std::vector<std::string> held_keys_, pressed_keys_, released_keys_;
    InputFeedObserver* observer_ = nullptr;
};

}  // namespace engine
