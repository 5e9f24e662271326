/*
 * Raises the click and scroll events, each only after its guard has passed.
 */
#include "engine/ui/widgets.h"

#include <algorithm>

#include "engine/core/object.h"

namespace engine {

bool Button::click() {
    if (!interactable || !activeAndEnabled()) return false;
    onClick.raise();
    return true;
}

void Scrollbar::setValue(float v) {
    v = std::clamp(v, 0.0f, 1.0f);
    // Compared after clamping, so setting 1.5 when the value is 1 raises nothing.
    if (v == value_) return;
    value_ = v;
    onValueChanged.raise(v);
}

void Scrollbar::setValueSilently(float v) { value_ = std::clamp(v, 0.0f, 1.0f); }

}  // namespace engine
