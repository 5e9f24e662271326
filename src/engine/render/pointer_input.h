#pragma once
// The pointer for the desktop backend: the left mouse button and the first touch, in drawable
// pixels with y up. While a finger is down the mouse is ignored (SDL also reports touches as
// mouse events), and only the finger that came first moves or lifts the pointer.
#include <glm/glm.hpp>

union SDL_Event;
struct SDL_Window;

namespace engine {

class Input;

class PointerInput {
public:
    // A mouse or touch event for a window whose drawable is `drawable` pixels; false for any
    // other event.
    bool handle(const SDL_Event& e, Input& in, SDL_Window* window, glm::ivec2 drawable);
    // The window lost focus: a press it cut off would never see its release, so it ends here.
    void focusLost(Input& in);

private:
    void mouse(const SDL_Event& e, Input& in, SDL_Window* window, glm::ivec2 drawable);
    void finger(const SDL_Event& e, Input& in, glm::ivec2 drawable);

    bool down_ = false;
    glm::vec2 last_{0.0f};
    long long finger_ = -1;
    bool touching_ = false;
};

}  // namespace engine
