#include "engine/ui/ui_rect.h"

#include <algorithm>

#include "engine/core/object.h"
#include "engine/core/world.h"
#include "engine/ui/ui_system.h"

namespace engine {

void Canvas::onCreated() {
    if (auto* ui = world().subsystem<UiSystem>()) ui->addCanvas(*this);
}
void Canvas::onDestroyed() {
    if (auto* ui = world().subsystem<UiSystem>()) ui->removeCanvas(*this);
}

glm::vec2 Canvas::screenSize() const { return world().input().screenSize(); }

float Canvas::scaleFactor() const {
    glm::vec2 s = screenSize();
    if (referenceResolution.x <= 0 || referenceResolution.y <= 0) return 1.0f;
    float f = std::min(s.x / referenceResolution.x, s.y / referenceResolution.y);
    return f > 0 ? f : 1.0f;
}

Rect Canvas::rect() const { return {{0, 0}, screenSize() / scaleFactor()}; }

Rect UiRect::localRect(const Rect& parent) const {
    glm::vec2 aMin = parent.min + anchorMin * parent.size;
    glm::vec2 aMax = parent.min + anchorMax * parent.size;
    glm::vec2 size = (aMax - aMin) + sizeDelta;
    glm::vec2 pivotPos = aMin + (aMax - aMin) * pivot + anchoredPosition;
    return {pivotPos - size * pivot, size};
}

namespace {
// Layout of `o` in its parent's space plus the affine map (offset + scale * x) from that
// space to the canvas. A level's local scale applies around its own pivot.
struct Placement {
    Rect layout;
    glm::vec2 offset{0.0f};
    glm::vec2 scale{1.0f};
    glm::vec2 map(glm::vec2 p) const { return offset + scale * p; }
};

Placement place(const SceneObject& o) {
    if (auto* c = o.get<Canvas>()) return {c->rect(), {0, 0}, {1, 1}};
    const SceneObject* p = o.parent();
    if (!p) return {};
    Placement parent = place(*p);
    auto* r = o.get<UiRect>();
    if (!r) return parent;  // plain grouping objects take their parent's rectangle
    Placement out;
    out.layout = r->localRect(parent.layout);
    glm::vec2 s = glm::vec2(o.localScale());
    glm::vec2 c = out.layout.min + out.layout.size * r->pivot;
    // parent map after scaling about c: x -> c + s (x - c)
    out.offset = parent.offset + parent.scale * (c * (1.0f - s));
    out.scale = parent.scale * s;
    return out;
}
}  // namespace

Rect UiRect::canvasRect() const {
    Placement p = place(object());
    glm::vec2 a = p.map(p.layout.min), b = p.map(p.layout.max());
    return {a, b - a};
}

Rect UiRect::screenRect() const {
    Rect r = canvasRect();
    float f = 1.0f;
    if (auto* c = canvas()) f = c->scaleFactor();
    return {r.min * f, r.size * f};
}

Canvas* UiRect::canvas() const { return object().getInParent<Canvas>(); }

}  // namespace engine
