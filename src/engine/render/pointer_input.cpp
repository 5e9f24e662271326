/*
 * Turns SDL mouse and finger events into one pointer for Input, in drawable pixels with y up. The
 * mouse and the fingers share the pressed state and the last position, so whichever presses first
 * keeps the pointer until it is released or the focus is lost.
 */
#include "engine/render/pointer_input.h"

#include <SDL.h>

#include "engine/core/input.h"

namespace engine {
namespace {
// A point in window coordinates (y down) in drawable pixels (y up), at the pixel's centre.
glm::vec2 fromWindow(SDL_Window* window, glm::ivec2 drawable, int x, int y) {
    int ww = 0, wh = 0;
    SDL_GetWindowSize(window, &ww, &wh);
    float sx = ww > 0 ? static_cast<float>(drawable.x) / static_cast<float>(ww) : 1.0f;
    float sy = wh > 0 ? static_cast<float>(drawable.y) / static_cast<float>(wh) : 1.0f;
    // With a window 600 high and a drawable 1200 high, y = 0 becomes 1200 - 0.5 * 2 = 1199.
    return {(static_cast<float>(x) + 0.5f) * sx, static_cast<float>(drawable.y) - (static_cast<float>(y) + 0.5f) * sy};
}
}  // namespace

// True means the event was of a pointer kind, even if it was then ignored.
bool PointerInput::handle(const SDL_Event& e, Input& in, SDL_Window* window, glm::ivec2 drawable) {
    switch (e.type) {
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
        case SDL_MOUSEMOTION: mouse(e, in, window, drawable); return true;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: finger(e, in, drawable); return true;
        default: return false;
    }
}

// Releases a held pointer where it was last seen. With the flags cleared, a real release arriving
// later is not fed a second time.
void PointerInput::focusLost(Input& in) {
    if (!down_) return;
    down_ = touching_ = false;
    in.feedPointerUp(last_);
}

void PointerInput::mouse(const SDL_Event& e, Input& in, SDL_Window* window, glm::ivec2 drawable) {
    if (touching_) return;
    if (e.type == SDL_MOUSEMOTION) {
        // SDL also makes mouse events out of touches; finger() handles those, so they are dropped
        // here.
        if (e.motion.which == SDL_TOUCH_MOUSEID) return;
        last_ = fromWindow(window, drawable, e.motion.x, e.motion.y);
        in.feedPointerMove(last_);
        return;
    }
    if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) return;
    last_ = fromWindow(window, drawable, e.button.x, e.button.y);
    if (e.type == SDL_MOUSEBUTTONDOWN) {
        down_ = true;
        in.feedPointerDown(last_);
    } else {
        // A release is passed on only if its press was.
        if (down_) in.feedPointerUp(last_);
        down_ = false;
    }
}

void PointerInput::finger(const SDL_Event& e, Input& in, glm::ivec2 drawable) {
    // SDL gives finger positions as fractions from the top left: y = 0.25 on a drawable 1000 high
    // becomes 750.
    const glm::vec2 p{e.tfinger.x * static_cast<float>(drawable.x), (1.0f - e.tfinger.y) * static_cast<float>(drawable.y)};
    const auto id = static_cast<long long>(e.tfinger.fingerId);
    if (e.type == SDL_FINGERDOWN) {
        if (touching_ || down_) return;  // only the first touch is the pointer
        touching_ = down_ = true;
        finger_ = id;
        last_ = p;
        in.feedPointerDown(p);
        return;
    }
    // Other fingers neither move nor release the pointer.
    if (!touching_ || id != finger_) return;
    last_ = p;
    if (e.type == SDL_FINGERMOTION) {
        in.feedPointerMove(p);
    } else {
        in.feedPointerUp(p);
        touching_ = down_ = false;
    }
}

}  // namespace engine
