/*
 * Turns the registered canvases into one back-to-front list of active objects, which hit testing
 * reads from its end. Pointer input goes through buttonAt, which asks hitTest for the front object
 * and climbs from there to a button. A press is remembered by handle until the release, which
 * clicks only if buttonAt finds the same button again. sorted_ is a scratch buffer shared by
 * drawOrder calls, so they must not overlap.
 */
#include "engine/ui/ui_system.h"

#include <algorithm>
#include <array>

namespace engine {
namespace {
// An inactive object cuts off its whole subtree. Parents go in before their children, so children
// draw over them.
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

// Where an object is in tree order: the index of its root among the world's roots, then its
// sibling index at each level down. Depth beyond 32 is not told apart.
struct TreePlace {
    std::array<std::size_t, 32> at{};
    std::size_t depth = 0;
    // The chain is gathered from the object up to its root, then read backwards so that at[0] is
    // the root's index. Root index 1 and sibling index 2 give {1, 2}, which sorts after the
    // parent's {1}.
    TreePlace(const World& w, const SceneObject& o) {
        std::array<const SceneObject*, 32> chain{};
        std::size_t n = 0;
        for (const SceneObject* p = &o; p && n < chain.size(); p = p->parent()) chain[n++] = p;
        const auto& roots = w.roots();
        for (std::size_t i = n; i-- > 0;) {
            const SceneObject* p = chain[i];
            at[depth++] = p->parent() ? p->siblingIndex()
                                      : static_cast<std::size_t>(std::find(roots.begin(), roots.end(), p) - roots.begin());
        }
    }
    bool operator<(const TreePlace& b) const {
        return std::lexicographical_compare(at.begin(), at.begin() + depth, b.at.begin(), b.at.begin() + b.depth);
    }
};

UiSystem::UiSystem(World& world) : world_(world) {
    // A canvas created before this subsystem found no UiSystem to register with, so it is
    // collected here.
    for (auto* c : world_.findComponents<Canvas>()) addCanvas(*c);
}

void UiSystem::addCanvas(Canvas& c) {
    if (std::find(canvases_.begin(), canvases_.end(), &c) == canvases_.end()) canvases_.push_back(&c);
}

void UiSystem::removeCanvas(Canvas& c) { std::erase(canvases_, &c); }

std::vector<SceneObject*> UiSystem::drawOrder() const {
    std::vector<SceneObject*> out;
    drawOrder(out);
    return out;
}

void UiSystem::drawOrder(std::vector<SceneObject*>& out) const {
    out.clear();
    sorted_.clear();
    for (Canvas* c : canvases_)
        if (c->object().activeInHierarchy()) sorted_.push_back(c);
    std::sort(sorted_.begin(), sorted_.end(), [this](Canvas* a, Canvas* b) {
        if (a->sortOrder != b->sortOrder) return a->sortOrder < b->sortOrder;
        if (&a->object() == &b->object()) return false;
        return TreePlace(world_, a->object()) < TreePlace(world_, b->object());
    });
    for (auto* c : sorted_) walk(&c->object(), out);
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
        // The nearest enabled button decides: if it is not interactable the press is lost, and no
        // button further up gets it.
        if (auto* b = o->get<Button>(); b && b->activeAndEnabled()) return b->interactable ? b : nullptr;
        if (o->get<Canvas>()) break;
    }
    return nullptr;
}

void UiSystem::inputPhase(Input& input) {
    if (input.pointerPressed()) {
        // A second press without a release in between must clear the first button's flag, or it
        // would stay pressed.
        if (auto* old = pressed_.get()) old->pressed_ = false;
        Button* b = buttonAt(input.pointerPosition());
        pressed_ = b ? b->handleAs<Button>() : Handle<Button>{};
        if (b) b->pressed_ = true;
    }
    if (input.pointerReleased()) {
        Button* b = pressed_.get();
        // Cleared before click() runs the handlers, so they see no press still pending.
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
