#include "engine/ui/ui_system.h"

#include <algorithm>

namespace engine {
namespace {
void walk(SceneObject* o, std::vector<SceneObject*>& out) {
    if (!o->activeInHierarchy()) return;
    out.push_back(o);
    for (auto* c : o->children()) walk(c, out);
}

bool isTarget(const SceneObject& o) {
    if (auto* b = o.get<Button>(); b && b->activeAndEnabled()) return true;
    if (auto* i = o.get<Image>(); i && i->activeAndEnabled() && i->raycastTarget) return true;
    if (auto* t = o.get<Text>(); t && t->activeAndEnabled() && t->raycastTarget) return true;
    return false;
}
}  // namespace

std::vector<SceneObject*> UiSystem::drawOrder() const {
    std::vector<Canvas*> canvases = world_.findComponents<Canvas>();
    std::stable_sort(canvases.begin(), canvases.end(),
                     [](Canvas* a, Canvas* b) { return a->sortOrder < b->sortOrder; });
    std::vector<SceneObject*> out;
    for (auto* c : canvases) walk(&c->object(), out);
    return out;
}

SceneObject* UiSystem::hitTest(glm::vec2 p) const {
    auto order = drawOrder();
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        SceneObject* o = *it;
        if (!isTarget(*o)) continue;
        auto* r = o->get<UiRect>();
        if (r && r->screenRect().contains(p)) return o;
    }
    return nullptr;
}

Button* UiSystem::buttonAt(glm::vec2 p) const {
    SceneObject* hit = hitTest(p);
    if (!hit) return nullptr;
    for (SceneObject* o = hit; o; o = o->parent()) {
        if (auto* b = o->get<Button>(); b && b->activeAndEnabled()) return b->interactable ? b : nullptr;
        if (o->get<Canvas>()) break;
    }
    return nullptr;
}

void UiSystem::inputPhase(Input& input) {
    if (input.pointerPressed()) {
        if (auto* old = pressed_.get()) old->pressed_ = false;
        Button* b = buttonAt(input.pointerPosition());
        pressed_ = b ? b->handleAs<Button>() : Handle<Button>{};
        if (b) b->pressed_ = true;
    }
    if (input.pointerReleased()) {
        Button* b = pressed_.get();
        pressed_.reset();
        if (b) {
            b->pressed_ = false;
            if (buttonAt(input.pointerPosition()) == b) b->click();
        }
    }
}

bool UiSystem::clickByName(std::string_view name) {
    for (auto* b : world_.findComponents<Button>()) {
        if (b->object().name() == name && b->activeAndEnabled()) {
            return b->click();
        }
    }
    return false;
}

}  // namespace engine
