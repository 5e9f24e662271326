/*
 * Animates a rectangle's anchoredPosition by giving the world's tweens a getter and a setter that
 * look the rectangle up through a handle.
 */
#include "engine/tween/ui_tweens.h"

#include "engine/tween/tweens.h"
#include "engine/ui/ui_rect.h"

namespace engine {

TweenHandle tweenAnchorPos(UiRect& rect, glm::vec2 end, float duration) {
    Handle<UiRect> r = rect.handleAs<UiRect>();
    return tweens(rect.world())
        .to(
            rect.object(), [r] { return r.deref().anchoredPosition; },
            [r](glm::vec2 v) { r.deref().anchoredPosition = v; }, end, duration)
        .bindTo(rect);
}

}  // namespace engine
