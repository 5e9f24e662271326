#pragma once
// Tweens of UI rectangles, on top of the plain value tween.
#include <glm/glm.hpp>

#include "engine/tween/tween_handle.h"

namespace engine {

class UiRect;

// Tweens the rectangle's anchored position to `end`, through the world's Tweens. The tween
// is bound to the rectangle's object and to the rectangle itself: it dies with either.
TweenHandle tweenAnchorPos(UiRect& rect, glm::vec2 end, float duration);

}  // namespace engine
