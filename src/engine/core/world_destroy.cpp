// Destruction: deferred (end of frame) and immediate, and the release of dead objects' memory.
#include "engine/core/world.h"

namespace engine {

// Tears objects and components down in two steps: hooks run and tokens turn false at once, so
// handles read empty, while the memory moves to graveyards that collectGarbage empties at the end
// of the frame. Code still on the stack can therefore finish with a dying object. Queued
// destruction holds handles and ends in destroyNow too, so an object already gone is skipped.
void World::retireComponent(Component& c) {
    if (c.destroyed_) return;
    if (c.live_) {
        c.live_ = false;
        guarded(c, "disabled", [&] { c.onDisabled(); });
    }
    stopRoutinesOf(c);
    if (c.created_) guarded(c, "destroyed", [&] { c.onDestroyed(); });
    c.destroyed_ = true;
    *c.token_ = false;
    for (ListKind k : {kAll, kFrame, kLate}) listRemove(k, c);
    if (c.startQueued_) std::erase(pendingStart_, &c);
    if (c.pendingCreate_) std::erase(pendingCreate_, &c);
}

void World::destroyComponent(Component& c) {
    if (c.destroyed_) return;
    retireComponent(c);
    auto& list = c.object_->components_;
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (it->get() == &c) {
            componentGraveyard_.push_back(std::move(*it));
            list.erase(it);
            break;
        }
    }
}

void World::destroyTree(SceneObject& o) {
    // Marked first, so a hook that destroys this object again returns at once.
    o.destroyed_ = true;
    // A copy, because a child's hooks may destroy a sibling and so edit children_; the sibling's
    // memory waits in the graveyard, so its flag can still be read.
    auto children = o.children_;
    for (auto* ch : children)
        if (!ch->destroyed_) destroyTree(*ch);
    for (std::size_t i = 0; i < o.components_.size(); ++i) retireComponent(*o.components_[i]);
    o.activeInHierarchy_ = false;
    untag(o);
    eachSubsystem("object destroyed", [&](Subsystem& s) { s.objectDestroyed(o); });
    *o.token_ = false;
}

void World::releaseObject(SceneObject& o) {
    for (auto* ch : o.children_) releaseObject(*ch);
    std::size_t i = o.index_;
    if (i < objects_.size() && objects_[i].get() == &o) {
        graveyard_.push_back(std::move(objects_[i]));
        // The last object fills the gap: releasing slot 1 of 5 moves slot 4 there and sets its
        // index_ to 1. Releasing the last slot skips this, as its pointer is already null.
        if (i != objects_.size() - 1) {
            objects_[i] = std::move(objects_.back());
            objects_[i]->index_ = i;
        }
        objects_.pop_back();
    }
}

void World::destroyNow(SceneObject& o) {
    if (o.destroyed_) return;
    destroyTree(o);
    if (o.parent_) {
        std::erase(o.parent_->children_, &o);
        o.parent_ = nullptr;
    } else {
        std::erase(roots_, &o);
    }
    releaseObject(o);
}

void World::destroy(SceneObject& o) {
    if (o.destroyed_ || o.destroyQueued_) return;
    o.destroyQueued_ = true;
    pendingDestroy_.push_back(o.handle());
}

void World::destroy(const Handle<SceneObject>& o) {
    if (auto* p = o.get()) destroy(*p);
}

void World::runDeferredDestroys() {
    // Hooks may queue more objects, which the next round takes; after 16 rounds the rest wait for
    // the next call.
    for (int round = 0; round < 16 && !pendingDestroy_.empty(); ++round) {
        // Two lists that trade places keep their storage: no allocation once they have grown.
        destroying_.swap(pendingDestroy_);
        for (auto& h : destroying_)
            if (auto* o = h.get()) destroyNow(*o);
        destroying_.clear();
    }
}

void World::collectGarbage() {
    // Objects that die while listed as moved leave an empty handle behind; a list nobody takes
    // in this frame (the render world's, in a run that draws nothing) would keep them for good.
    if (!graveyard_.empty()) {
        poseChanges_.dropDead();
        renderMoves_.dropDead();
    }
    graveyard_.clear();
    componentGraveyard_.clear();
    for (ListKind k : {kAll, kFrame, kLate}) listCompact(k);
}

}  // namespace engine
