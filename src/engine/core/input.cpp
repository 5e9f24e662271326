/*
 * Turns fed pointer and key events into per-frame input state. The feed methods tell the observer
 * at once, then queue the event; beginFrame() applies the queue in order, so the queries change
 * only there. Pressed and released last for one frame, while held state carries over until an up
 * event.
 */
#include "engine/core/input.h"

#include <algorithm>

namespace engine {
namespace {
bool has(const std::vector<std::string>& v, std::string_view k) {
    return std::find(v.begin(), v.end(), k) != v.end();
}
}  // namespace

bool Input::keyHeld(std::string_view name) const { return has(held_keys_, name); }
bool Input::keyPressed(std::string_view name) const { return has(pressed_keys_, name); }
bool Input::keyReleased(std::string_view name) const { return has(released_keys_, name); }

void Input::feedPointerDown(glm::vec2 p) {
    if (observer_) observer_->pointerFed(InputFeedObserver::Pointer::Down, p);
    queue_.push_back({Kind::Down, p, {}});
}
void Input::feedPointerMove(glm::vec2 p) {
    if (observer_) observer_->pointerFed(InputFeedObserver::Pointer::Move, p);
    queue_.push_back({Kind::Move, p, {}});
}
void Input::feedPointerUp(glm::vec2 p) {
    if (observer_) observer_->pointerFed(InputFeedObserver::Pointer::Up, p);
    queue_.push_back({Kind::Up, p, {}});
}
void Input::feedKey(std::string_view name, bool down) {
    if (observer_) observer_->keyFed(name, down);
    queue_.push_back({down ? Kind::KeyDown : Kind::KeyUp, {}, std::string(name)});
}

void Input::beginFrame() {
    // Cleared before the empty-queue return, so last frame's edges vanish even when nothing was
    // fed.
    pressed_ = released_ = false;
    pressed_keys_.clear();
    released_keys_.clear();
    if (queue_.empty()) return;
    // Swapping leaves queue_ empty for new events, as applying_ was cleared at the end of the
    // previous pass.
    applying_.swap(queue_);
    for (auto& e : applying_) {
        switch (e.kind) {
            case Kind::Down:
                // Only a change counts as a press. A down and an up in one frame set both pressed_
                // and released_ and leave held_ false, so a quick tap is still seen.
                if (!held_) pressed_ = true;
                held_ = true;
                position_ = e.position;
                break;
            case Kind::Move:
                position_ = e.position;
                break;
            case Kind::Up:
                if (held_) released_ = true;
                held_ = false;
                position_ = e.position;
                break;
            case Kind::KeyDown:
                // Repeated downs of a held key add no second press.
                if (!has(held_keys_, e.key)) {
                    held_keys_.push_back(e.key);
                    pressed_keys_.push_back(e.key);
                }
                break;
            case Kind::KeyUp:
                if (has(held_keys_, e.key)) {
                    std::erase(held_keys_, e.key);
                    released_keys_.push_back(e.key);
                }
                break;
        }
    }
    applying_.clear();
}

}  // namespace engine
