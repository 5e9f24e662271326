// The world: its lifetime, object creation, components coming to life, tags and lookup,
// templates. The frame, scene loads, routines and destruction live in world_*.cpp.
#include "engine/core/world.h"

#include <algorithm>
#include <stdexcept>
#include <typeinfo>

#include "engine/core/log.h"
#include "engine/core/type_name.h"

namespace engine {

void reportCallbackError(const std::string& where, const std::exception_ptr& error) {
    // Rethrowing is how an exception_ptr gives up its contents, so the catch order decides the
    // text: the what() line for std::exception types, "unknown error" for anything else thrown.
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        logError(where + ": " + e.what());
    } catch (...) {
        logError(where + ": unknown error");
    }
}

World::World() {
    // Room for a busy frame's destructions and moved objects up front: a frame of play that
    // destroys or moves more than any before it would otherwise grow these lists.
    pendingDestroy_.reserve(256);
    destroying_.reserve(256);
    poseChanges_.objects.reserve(1024);
    renderMoves_.objects.reserve(1024);
}

// The loop runs over a copy of roots_, because destroying a root changes that list.
World::~World() {
    // Objects first (their hooks may still talk to services and subsystems), then routines.
    auto roots = roots_;
    for (auto* r : roots)
        if (!r->destroyed_) destroyNow(*r);
    // Slots marked dead or without a handle are skipped; destroying a coroutine frame twice is
    // undefined behaviour.
    for (auto& slot : routines_)
        if (!slot->dead && slot->handle) slot->handle.destroy();
    routines_.clear();
    graveyard_.clear();
    componentGraveyard_.clear();
    objects_.clear();
    // Then the services, newest first (their threads end here), then the subsystems.
    services_.clear();
    while (!subsystems_.empty()) subsystems_.pop_back();
}

// --- errors

void World::reportError(Component& c, const char* what, const std::exception_ptr& e) {
    std::string where = std::string(what) + " of ";
    where += readableTypeName(typeid(c));
    where += " on '" + (c.object_ ? c.object_->path() : std::string("?")) + "'";
    reportCallbackError(where, e);
}

void World::reportSubsystemError(const Subsystem& s, const char* phase, const std::exception_ptr& e) {
    reportCallbackError(std::string(s.name()) + " " + phase, e);
}

// --- objects

SceneObject& World::create(std::string name, SceneObject* parent) {
    auto o = std::make_unique<SceneObject>(*this, std::move(name));
    SceneObject& ref = *o;
    // Must be read before the push_back: the current size is the slot the object is about to take.
    ref.index_ = objects_.size();
    objects_.push_back(std::move(o));
    if (parent) {
        if (parent->destroyed_) throw MissingObjectError("can't create '" + ref.name_ + "' under a destroyed object");
        ref.parent_ = parent;
        parent->children_.push_back(&ref);
        // A child made under an inactive parent starts inactive, so refresh() holds back its
        // components' created and enabled hooks.
        ref.activeInHierarchy_ = parent->activeInHierarchy_;
    } else {
        roots_.push_back(&ref);
    }
    return ref;
}

// Outside build() the hooks run before this returns. Inside one, the component waits in
// pendingCreate_ until the outermost scope ends.
void World::registerComponent(Component& c) {
    listAdd(kAll, c);
    if (buildDepth_ > 0) {
        c.pendingCreate_ = true;
        pendingCreate_.push_back(&c);
    } else {
        refresh(c);
    }
}

// Brings a component's hooks in line with its current state, and does nothing when they already
// match. Created runs once, when the object is first active, even if the component itself is
// disabled; enabled also needs enabledSelf_.
void World::refresh(Component& c) {
    if (c.destroyed_ || c.pendingCreate_) return;
    // A copy of the token, since any hook below may destroy the component; *alive is tested before
    // c is touched again.
    auto alive = c.token_;
    auto active = [&] { return *alive && !c.destroyed_ && c.object_->activeInHierarchy_; };
    if (active() && !c.created_) {
        // Set before the hook, so a refresh triggered from inside onCreated does not run it a
        // second time.
        c.created_ = true;
        guarded(c, "created", [&] { c.onCreated(); });
    }
    if (!*alive || c.destroyed_) return;
    // Worked out again after onCreated, which may have switched the object or the component off.
    bool want = active() && c.enabledSelf_;
    if (want && !c.live_) {
        c.live_ = true;
        // Only running components are visited each frame.
        if (c.wantsFrame_) listAdd(kFrame, c);
        if (c.wantsLateFrame_) listAdd(kLate, c);
        guarded(c, "enabled", [&] { c.onEnabled(); });
        // onEnabled may have switched the component off again, hence the second look at live_. The
        // two flags keep a component that is toggled several times from being queued twice.
        if (*alive && !c.destroyed_ && c.live_ && !c.started_ && !c.startQueued_) {
            c.startQueued_ = true;
            pendingStart_.push_back(&c);
        }
    } else if (!want && c.live_) {
        // Cleared before onDisabled, so forEachRunning already passes over the component while the
        // hook runs.
        c.live_ = false;
        listRemove(kFrame, c);
        listRemove(kLate, c);
        guarded(c, "disabled", [&] { c.onDisabled(); });
        stopRoutinesOf(c);
    }
}

void World::refreshTree(SceneObject& o) {
    auto token = o.handle();
    // Indexed, with the size read each time, because a hook may add components and reallocate the
    // vector. The token shows whether a hook destroyed the object itself.
    for (std::size_t i = 0; i < o.components_.size(); ++i) {
        refresh(*o.components_[i]);
        if (!token || o.destroyed_) return;
    }
    // Hooks may reparent or destroy children, so the walk uses a copy and skips those no longer
    // under this object. Children added meanwhile are not visited here.
    auto children = o.children_;
    for (auto* ch : children) {
        if (ch->destroyed_ || ch->parent_ != &o) continue;
        refreshTree(*ch);
        if (!token || o.destroyed_) return;
    }
}

World::BuildScope::BuildScope(World& w) : world(w) { ++world.buildDepth_; }
// Only the outermost scope flushes. Destructors are noexcept by default, so without
// noexcept(false) an exception leaving flushBuild would terminate the program.
World::BuildScope::~BuildScope() noexcept(false) {
    if (--world.buildDepth_ == 0) world.flushBuild();
}

void World::flushBuild() {
    while (!pendingCreate_.empty()) {
        // The batch is moved out first, so components queued by hooks go into a fresh list and not
        // the one being iterated; the outer loop picks up what remains.
        auto list = std::move(pendingCreate_);
        pendingCreate_.clear();
        for (auto* c : list) {
            if (c->destroyed_ || !c->pendingCreate_) continue;
            // Must be cleared first: refresh() returns at once while it is set.
            c->pendingCreate_ = false;
            refresh(*c);
        }
    }
}


void World::makePersistent(SceneObject& o) {
    if (o.parent_) o.setParent(nullptr, true);
    o.persistent_ = true;
}

// Removes in constant time by moving the last entry into the freed slot: untagging A in [A, B, C]
// leaves [C, B], with C's tagSlot_ now 0. The slot check makes a repeated call harmless.
void World::untag(SceneObject& o) {
    if (o.tag_.empty()) return;
    auto it = tagged_.find(o.tag_);
    if (it == tagged_.end()) return;
    auto& list = it->second;
    if (o.tagSlot_ >= list.size() || list[o.tagSlot_] != &o) return;
    list[o.tagSlot_] = list.back();  // order does not matter: findWithTag orders by the tree
    list[o.tagSlot_]->tagSlot_ = o.tagSlot_;
    list.pop_back();
}

void World::retag(SceneObject& o, std::string tag) {
    // Must come before tag_ changes, since untag looks the list up by the old tag. Objects with an
    // empty tag are not indexed.
    untag(o);
    o.tag_ = std::move(tag);
    if (!o.tag_.empty() && !o.destroyed_) {
        auto it = tagged_.find(o.tag_);
        if (it == tagged_.end()) it = tagged_.emplace(o.tag_, std::vector<SceneObject*>{}).first;
        o.tagSlot_ = it->second.size();
        it->second.push_back(&o);
    }
}

namespace {
// Whether a comes before b in a depth-first walk of the tree (roots in order, parents before
// their children, siblings in order).
bool treeBefore(const SceneObject* a, const SceneObject* b, const std::vector<SceneObject*>& roots) {
    constexpr int kMaxDepth = 128;
    const SceneObject* ca[kMaxDepth];
    const SceneObject* cb[kMaxDepth];
    int na = 0, nb = 0;
    // Each chain runs from the object up to its root, so index 0 is the object and the last index
    // the root.
    for (const SceneObject* o = a; o && na < kMaxDepth; o = o->parent()) ca[na++] = o;
    for (const SceneObject* o = b; o && nb < kMaxDepth; o = o->parent()) cb[nb++] = o;
    // Walk down from the roots while the chains agree.
    int ia = na - 1, ib = nb - 1;
    if (ca[ia] != cb[ib]) {
        auto pa = std::find(roots.begin(), roots.end(), ca[ia]);
        auto pb = std::find(roots.begin(), roots.end(), cb[ib]);
        return pa < pb;
    }
    // For a = R/X/P and b = R/Y, the chains are [P, X, R] and [Y, R]. They agree at R and part at
    // X and Y, so the order of those two among R's children decides.
    while (ia > 0 && ib > 0 && ca[ia - 1] == cb[ib - 1]) {
        --ia;
        --ib;
    }
    if (ia == 0) return ib != 0;  // a is b or an ancestor of b
    if (ib == 0) return false;    // b is an ancestor of a
    const auto& siblings = ca[ia]->children();
    auto pa = std::find(siblings.begin(), siblings.end(), ca[ia - 1]);
    auto pb = std::find(siblings.begin(), siblings.end(), cb[ib - 1]);
    return pa < pb;
}
}  // namespace

SceneObject* World::findWithTag(std::string_view tag) const {
    // Untagged objects are missing from tagged_, so an empty tag needs the tree walk.
    if (tag.empty()) {
        for (auto* o : findAllWithTag(tag)) return o;
        return nullptr;
    }
    auto it = tagged_.find(tag);
    if (it == tagged_.end()) return nullptr;
    SceneObject* best = nullptr;
    for (SceneObject* o : it->second) {
        if (!o->activeInHierarchy_) continue;
        if (!best || treeBefore(o, best, roots_)) best = o;
    }
    return best;
}

std::vector<SceneObject*> World::findAllWithTag(std::string_view tag) const {
    std::vector<SceneObject*> out;
    struct Walk {
        static void go(SceneObject* o, std::string_view t, std::vector<SceneObject*>& v) {
            // An inactive object hides its whole subtree, so the walk stops here.
            if (!o->activeInHierarchy_) return;
            if (o->tag_ == t) v.push_back(o);
            for (auto* c : o->children_) go(c, t, v);
        }
    };
    for (auto* r : roots_) Walk::go(r, tag, out);
    return out;
}

SceneObject* World::find(std::string_view path) const {
    auto slash = path.find('/');
    std::string_view head = path.substr(0, slash);
    // Root names may repeat, so a root whose subtree lacks the rest of the path does not end the
    // search. Inactive roots count too.
    for (auto* r : roots_) {
        if (r->name_ != head) continue;
        if (slash == std::string_view::npos) return r;
        if (auto* f = r->find(path.substr(slash + 1))) return f;
    }
    return nullptr;
}

void World::MoveList::track(bool turnOn) {
    on = turnOn;
    if (on) return;
    // The flags must go with the list: an object left flagged would be ignored by note() once
    // tracking is on again.
    for (auto& h : objects)
        if (auto* o = h.get()) o->subsystems_.*listed = false;
    objects.clear();
}

// Appends to `out` without emptying it and drops handles to dead objects. Clearing the flag lets
// the object be listed again on its next move.
void World::MoveList::take(std::vector<Handle<SceneObject>>& out) {
    for (auto& h : objects) {
        if (auto* o = h.get()) {
            o->subsystems_.*listed = false;
            out.push_back(std::move(h));
        }
    }
    objects.clear();
}

void World::trackPoseChanges(bool on) { poseChanges_.track(on); }
void World::takeChangedPoses(std::vector<Handle<SceneObject>>& out) { poseChanges_.take(out); }
void World::trackMovesForRender(bool on) { renderMoves_.track(on); }
void World::takeMovesForRender(std::vector<Handle<SceneObject>>& out) { renderMoves_.take(out); }

// --- templates and scenes

SceneObject& World::instantiate(const Template& t, SceneObject* parent) {
    if (!t.build) throw MissingObjectError("template '" + t.name + "' has no recipe");
    return build([&]() -> SceneObject& { return t.build(*this, parent); });
}

SceneObject& World::instantiate(const Template& t, glm::vec3 position, glm::quat rotation, SceneObject* parent) {
    if (!t.build) throw MissingObjectError("template '" + t.name + "' has no recipe");
    // The pose is set inside the build scope, so the created and enabled hooks already see the
    // object in its place.
    return build([&]() -> SceneObject& {
        SceneObject& root = t.build(*this, parent);
        root.setPosition(position);
        root.setRotation(rotation);
        return root;
    });
}

// Stores a copy; registering the same name again replaces the earlier recipe.
void World::registerTemplate(const Template& t) { templates_[t.name] = t; }

const Template& World::templateNamed(std::string_view name) const {
    auto it = templates_.find(name);
    if (it == templates_.end()) throw std::out_of_range("no template named '" + std::string(name) + "'");
    return it->second;
}
// --- physics and focus messages

void World::sendContact(SceneObject& o, const Contact& contact) {
    forEachRunning(o, "contact", [&](Component& c) { c.onContact(contact); });
}
void World::sendTriggerEntered(SceneObject& o, Collider& other) {
    forEachRunning(o, "trigger enter", [&](Component& c) { c.onTriggerEntered(other); });
}
void World::sendTriggerLeft(SceneObject& o, Collider& other) {
    forEachRunning(o, "trigger leave", [&](Component& c) { c.onTriggerLeft(other); });
}


void World::listAdd(ListKind k, Component& c) {
    auto& l = lists_[k];
    // A slot number counts only if the entry there points back to this component, so a stale one
    // left by listRemove does no harm.
    if (c.slots_[k] < l.items.size() && l.items[c.slots_[k]] == &c) return;  // already in
    c.slots_[k] = lists_[k].items.size();
    lists_[k].items.push_back(&c);
}

void World::listRemove(ListKind k, Component& c) {
    auto& l = lists_[k];
    if (c.slots_[k] < l.items.size() && l.items[c.slots_[k]] == &c) {
        // Leaves a hole instead of erasing, so the other components' slots and any loop running by
        // index stay valid.
        l.items[c.slots_[k]] = nullptr;
        ++l.holes;
    }
}

void World::listCompact(ListKind k) {
    auto& l = lists_[k];
    // Compacts only with more than 64 holes that also exceed a quarter of the list: of 300 items,
    // 65 holes stay (260 <= 300) while 80 are squeezed out (320 > 300).
    if (l.holes <= 64 || l.holes * 4 <= l.items.size()) return;
    std::size_t w = 0;
    for (std::size_t r = 0; r < l.items.size(); ++r) {
        if (!l.items[r]) continue;
        // Entries slide down in order, so hook order is kept, and each slot is rewritten to match.
        // Positions shift, so no loop by index may be under way.
        l.items[w] = l.items[r];
        l.items[w]->slots_[k] = w;
        ++w;
    }
    l.items.resize(w);
    l.holes = 0;
}

}  // namespace engine
