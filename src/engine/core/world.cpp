#include "engine/core/world.h"

#include <algorithm>
#include <stdexcept>
#include <typeinfo>

#include "engine/core/log.h"

namespace engine {

void reportCallbackError(const std::string& where, const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        logError(where + ": " + e.what());
    } catch (...) {
        logError(where + ": unknown error");
    }
}

namespace {
World* g_current = nullptr;
std::vector<World*>& liveWorlds() {
    static std::vector<World*> v;
    return v;
}
}  // namespace

World& World::current() {
    if (!g_current) throw MissingObjectError("no world is running");
    return *g_current;
}
World* World::currentOrNull() { return g_current; }
void World::makeCurrent() { g_current = this; }

World::World() {
    liveWorlds().push_back(this);
    g_current = this;
}

World::~World() {
    // Objects first (their hooks may still talk to subsystems), then routines, then subsystems.
    auto roots = roots_;
    for (auto* r : roots)
        if (!r->destroyed_) destroyNow(*r);
    for (auto& slot : routines_)
        if (!slot->dead && slot->handle) slot->handle.destroy();
    routines_.clear();
    graveyard_.clear();
    componentGraveyard_.clear();
    objects_.clear();
    while (!subsystems_.empty()) subsystems_.pop_back();
    std::erase(liveWorlds(), this);
    if (g_current == this) g_current = liveWorlds().empty() ? nullptr : liveWorlds().back();
}

// --- errors

void World::reportError(Component& c, const char* what, const std::exception_ptr& e) {
    std::string where = std::string(what) + " of ";
    const char* type = typeid(c).name();
    where += type;
    where += " on '" + (c.object_ ? c.object_->path() : std::string("?")) + "'";
    reportCallbackError(where, e);
}

// --- objects

SceneObject& World::create(std::string name, SceneObject* parent) {
    auto o = std::make_unique<SceneObject>(*this, std::move(name));
    SceneObject& ref = *o;
    ref.index_ = objects_.size();
    objects_.push_back(std::move(o));
    if (parent) {
        if (parent->destroyed_) throw MissingObjectError("can't create '" + ref.name_ + "' under a destroyed object");
        ref.parent_ = parent;
        parent->children_.push_back(&ref);
        ref.activeInHierarchy_ = parent->activeInHierarchy_;
    } else {
        roots_.push_back(&ref);
    }
    return ref;
}

void World::registerComponent(Component& c) {
    listAdd(kAll, c);
    if (buildDepth_ > 0) {
        c.pendingCreate_ = true;
        pendingCreate_.push_back(&c);
    } else {
        refresh(c);
    }
}

void World::refresh(Component& c) {
    if (c.destroyed_ || c.pendingCreate_) return;
    auto alive = c.token_;
    auto active = [&] { return *alive && !c.destroyed_ && c.object_->activeInHierarchy_; };
    if (active() && !c.created_) {
        c.created_ = true;
        guarded(c, "created", [&] { c.onCreated(); });
    }
    if (!*alive || c.destroyed_) return;
    bool want = active() && c.enabledSelf_;
    if (want && !c.live_) {
        c.live_ = true;
        // Only running components are visited each frame.
        if (c.wantsFrame_) listAdd(kFrame, c);
        if (c.wantsLateFrame_) listAdd(kLate, c);
        guarded(c, "enabled", [&] { c.onEnabled(); });
        if (*alive && !c.destroyed_ && c.live_ && !c.started_ && !c.startQueued_) {
            c.startQueued_ = true;
            pendingStart_.push_back(&c);
        }
    } else if (!want && c.live_) {
        c.live_ = false;
        listRemove(kFrame, c);
        listRemove(kLate, c);
        guarded(c, "disabled", [&] { c.onDisabled(); });
        stopRoutinesOf(c);
    }
}

void World::refreshTree(SceneObject& o) {
    auto token = o.handle();
    for (std::size_t i = 0; i < o.components_.size(); ++i) {
        refresh(*o.components_[i]);
        if (!token || o.destroyed_) return;
    }
    auto children = o.children_;
    for (auto* ch : children) {
        if (ch->destroyed_ || ch->parent_ != &o) continue;
        refreshTree(*ch);
        if (!token || o.destroyed_) return;
    }
}

World::BuildScope::BuildScope(World& w) : world(w) { ++world.buildDepth_; }
World::BuildScope::~BuildScope() noexcept(false) {
    if (--world.buildDepth_ == 0) world.flushBuild();
}

void World::flushBuild() {
    while (!pendingCreate_.empty()) {
        auto list = std::move(pendingCreate_);
        pendingCreate_.clear();
        for (auto* c : list) {
            if (c->destroyed_ || !c->pendingCreate_) continue;
            c->pendingCreate_ = false;
            refresh(*c);
        }
    }
}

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
    o.destroyed_ = true;
    auto children = o.children_;
    for (auto* ch : children)
        if (!ch->destroyed_) destroyTree(*ch);
    for (std::size_t i = 0; i < o.components_.size(); ++i) retireComponent(*o.components_[i]);
    o.activeInHierarchy_ = false;
    untag(o);
    for (auto& s : subsystems_) s->objectDestroyed(o);
    *o.token_ = false;
}

void World::releaseObject(SceneObject& o) {
    for (auto* ch : o.children_) releaseObject(*ch);
    std::size_t i = o.index_;
    if (i < objects_.size() && objects_[i].get() == &o) {
        graveyard_.push_back(std::move(objects_[i]));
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
    for (int round = 0; round < 16 && !pendingDestroy_.empty(); ++round) {
        auto list = std::move(pendingDestroy_);
        pendingDestroy_.clear();
        for (auto& h : list)
            if (auto* o = h.get()) destroyNow(*o);
    }
}

void World::makePersistent(SceneObject& o) {
    if (o.parent_) o.setParent(nullptr, true);
    o.persistent_ = true;
}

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
    for (const SceneObject* o = a; o && na < kMaxDepth; o = o->parent()) ca[na++] = o;
    for (const SceneObject* o = b; o && nb < kMaxDepth; o = o->parent()) cb[nb++] = o;
    // Walk down from the roots while the chains agree.
    int ia = na - 1, ib = nb - 1;
    if (ca[ia] != cb[ib]) {
        auto pa = std::find(roots.begin(), roots.end(), ca[ia]);
        auto pb = std::find(roots.begin(), roots.end(), cb[ib]);
        return pa < pb;
    }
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
    for (auto* r : roots_) {
        if (r->name_ != head) continue;
        if (slash == std::string_view::npos) return r;
        if (auto* f = r->find(path.substr(slash + 1))) return f;
    }
    return nullptr;
}

void World::trackPoseChanges(bool on) {
    trackPoses_ = on;
    if (on) return;
    for (auto& h : changedPoses_)
        if (auto* o = h.get()) o->poseListed_ = false;
    changedPoses_.clear();
}

void World::takeChangedPoses(std::vector<Handle<SceneObject>>& out) {
    for (auto& h : changedPoses_) {
        if (auto* o = h.get()) {
            o->poseListed_ = false;
            out.push_back(std::move(h));
        }
    }
    changedPoses_.clear();
}

// --- templates and scenes

SceneObject& World::instantiate(const Template& t, SceneObject* parent) {
    if (!t.build) throw MissingObjectError("template '" + t.name + "' has no recipe");
    return build([&]() -> SceneObject& { return t.build(*this, parent); });
}

SceneObject& World::instantiate(const Template& t, glm::vec3 position, glm::quat rotation, SceneObject* parent) {
    if (!t.build) throw MissingObjectError("template '" + t.name + "' has no recipe");
    return build([&]() -> SceneObject& {
        SceneObject& root = t.build(*this, parent);
        root.setPosition(position);
        root.setRotation(rotation);
        return root;
    });
}

void World::registerTemplate(const Template& t) { templates_[t.name] = t; }

const Template& World::templateNamed(std::string_view name) const {
    auto it = templates_.find(name);
    if (it == templates_.end()) throw std::out_of_range("no template named '" + std::string(name) + "'");
    return it->second;
}

void World::registerScene(int index, std::function<void(World&)> recipe) { scenes_[index] = std::move(recipe); }

void World::loadScene(int index) { pendingScene_ = index; }

void World::loadSceneNow(int index) {
    auto it = scenes_.find(index);
    if (it == scenes_.end()) throw std::out_of_range("no scene with index " + std::to_string(index));
    auto roots = roots_;
    for (auto* r : roots)
        if (!r->destroyed_ && !r->persistent_) destroyNow(*r);
    sceneIndex_ = index;
    ++sceneLoads_;
    auto recipe = it->second;
    build([&] { recipe(*this); });
}

// --- routines

RoutineId World::startRoutine(Component& owner, Routine routine) {
    auto h = routine.release();
    if (!h) return {};
    if (owner.destroyed_ || !owner.object_->activeInHierarchy_) {
        h.destroy();
        logError("routine not started: '" + owner.object_->path() + "' is inactive or destroyed");
        return {};
    }
    auto slot = std::make_unique<RoutineSlot>();
    slot->id = nextRoutineId_++;
    slot->handle = h;
    slot->owner = &owner;
    slot->ownerToken = owner.token_;
    RoutineSlot& ref = *slot;
    routines_.push_back(std::move(slot));
    RoutineId id{ref.id};
    step(ref);
    return id;
}

void World::step(RoutineSlot& slot) {
    slot.running = true;
    slot.handle.resume();
    slot.running = false;
    auto& p = slot.handle.promise();
    bool ownerGone = slot.ownerToken.expired() || !*slot.ownerToken.lock();
    if (p.error) {
        auto e = p.error;
        p.error = nullptr;
        if (!ownerGone) reportError(*slot.owner, "routine", e);
        else reportCallbackError("routine", e);
        slot.stopRequested = true;
    }
    if (slot.handle.done() || slot.stopRequested || ownerGone) {
        slot.handle.destroy();
        slot.handle = {};
        slot.dead = true;
        return;
    }
    slot.wait = p.wait == WaitKind::None ? WaitKind::NextFrame : p.wait;
    p.wait = WaitKind::None;
    switch (slot.wait) {
        case WaitKind::RealSeconds:
            slot.until = time_.realTime + p.seconds;
            break;
        case WaitKind::ScaledSeconds:
            slot.until = time_.time + p.seconds;
            break;
        default:
            break;
    }
    slot.frame = time_.frameCount + (routinePhaseDepth_ > 0 && slot.wait == WaitKind::EndOfFrame ? 1 : 0);
}

void World::resumeDue(bool endOfFramePhase) {
    // Frame times come in as floats (1/50 s is 0.0199999996 s), so a wait of 1.5 s over 75 of them
    // adds up to 1.49999997 s: without this slack it would end a frame late. 10 us is far below
    // any frame, and far above what a float frame time loses over a wait of minutes.
    constexpr double kEps = 1e-5;
    std::size_t n = routines_.size();
    if (endOfFramePhase) ++routinePhaseDepth_;
    for (std::size_t i = 0; i < n; ++i) {
        RoutineSlot& s = *routines_[i];
        if (s.dead || s.running) continue;
        bool due = false;
        if (endOfFramePhase) {
            due = s.wait == WaitKind::EndOfFrame && s.frame <= time_.frameCount;
        } else {
            switch (s.wait) {
                case WaitKind::NextFrame: due = s.frame < time_.frameCount; break;
                case WaitKind::RealSeconds: due = time_.realTime + kEps >= s.until; break;
                case WaitKind::ScaledSeconds: due = time_.time + kEps >= s.until; break;
                default: break;
            }
        }
        if (due) step(s);
    }
    if (endOfFramePhase) --routinePhaseDepth_;
    compactRoutines();
}

void World::compactRoutines() {
    std::erase_if(routines_, [](const std::unique_ptr<RoutineSlot>& s) { return s->dead && !s->running; });
}

// A routine that is running right now ends when it next suspends; any other ends at once.
void World::endRoutine(RoutineSlot& s) {
    if (s.running) {
        s.stopRequested = true;
        return;
    }
    s.handle.destroy();
    s.handle = {};
    s.dead = true;
}

void World::stopRoutine(RoutineId id) {
    for (auto& s : routines_) {
        if (s->id != id.value || s->dead) continue;
        endRoutine(*s);
        return;
    }
}

void World::stopRoutinesOf(Component& owner) {
    for (auto& s : routines_)
        if (s->owner == &owner && !s->dead) endRoutine(*s);
}

bool World::routineRunning(RoutineId id) const {
    for (auto& s : routines_)
        if (s->id == id.value) return !s->dead && !s->stopRequested;
    return false;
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

void World::setFocus(bool focused) { focusQueue_.push_back(focused); }

// --- the frame

void World::frame(float dt) {
    if (dt < 0) dt = 0;
    inFrame_ = true;
    time_.unscaledDeltaTime = dt;
    time_.deltaTime = dt * time_.timeScale;
    time_.frameCount += 1;
    time_.time += time_.deltaTime;
    time_.realTime += dt;

    input_.beginFrame();
    for (auto& s : subsystems_) s->inputPhase(input_);
    if (!focusQueue_.empty()) {
        auto q = std::move(focusQueue_);
        focusQueue_.clear();
        for (bool f : q) {
            focused_ = f;
            std::size_t n = components_.size();
            for (std::size_t i = 0; i < n; ++i) {
                Component* c = components_[i];
                if (c && c->live_) guarded(*c, "focus", [&] { c->onFocusChanged(f); });
            }
        }
    }

    if (!pendingStart_.empty()) {
        auto starts = std::move(pendingStart_);
        pendingStart_.clear();
        for (std::size_t i = 0; i < starts.size(); ++i) {
            Component* c = starts[i];
            if (!c) continue;
            c->startQueued_ = false;
            if (c->destroyed_ || c->started_ || !c->live_) continue;
            c->started_ = true;
            guarded(*c, "first frame", [&] { c->onFirstFrame(); });
        }
    }

    fixedAccumulator_ += time_.deltaTime;
    int steps = 0;
    const double fixed = time_.fixedDeltaTime;
    while (fixed > 0 && fixedAccumulator_ + 1e-7 >= fixed && steps < time_.maxFixedStepsPerFrame) {
        for (auto& s : subsystems_) s->fixedStep(time_.fixedDeltaTime);
        fixedAccumulator_ -= fixed;
        ++steps;
    }
    if (steps == time_.maxFixedStepsPerFrame && fixedAccumulator_ > fixed) fixedAccumulator_ = 0;

    runFrameHooks(kFrame);
    resumeDue(false);
    for (auto& s : subsystems_) s->animate(time_);
    runFrameHooks(kLate);
    for (auto& s : subsystems_) s->render();
    resumeDue(true);

    runDeferredDestroys();
    if (pendingScene_ >= 0) {
        int idx = pendingScene_;
        pendingScene_ = -1;
        try {
            loadSceneNow(idx);
        } catch (...) {
            reportCallbackError("scene load", std::current_exception());
        }
    }
    for (auto& s : subsystems_) s->endFrame();
    collectGarbage();
    inFrame_ = false;
}

void World::collectGarbage() {
    graveyard_.clear();
    componentGraveyard_.clear();
    for (ListKind k : {kAll, kFrame, kLate}) listCompact(k);
}

void World::listAdd(ListKind k, Component& c) {
    auto& l = lists_[k];
    if (c.slots_[k] < l.items.size() && l.items[c.slots_[k]] == &c) return;  // already in
    c.slots_[k] = lists_[k].items.size();
    lists_[k].items.push_back(&c);
}

void World::listRemove(ListKind k, Component& c) {
    auto& l = lists_[k];
    if (c.slots_[k] < l.items.size() && l.items[c.slots_[k]] == &c) {
        l.items[c.slots_[k]] = nullptr;
        ++l.holes;
    }
}

void World::listCompact(ListKind k) {
    auto& l = lists_[k];
    if (l.holes <= 64 || l.holes * 4 <= l.items.size()) return;
    std::size_t w = 0;
    for (std::size_t r = 0; r < l.items.size(); ++r) {
        if (!l.items[r]) continue;
        l.items[w] = l.items[r];
        l.items[w]->slots_[k] = w;
        ++w;
    }
    l.items.resize(w);
    l.holes = 0;
}

void World::runFrameHooks(ListKind k) {
    auto& items = lists_[k].items;
    const std::size_t n = items.size();  // components added meanwhile start next frame
    for (std::size_t i = 0; i < n; ++i) {
        Component* c = items[i];
        if (!c || !c->live_ || !c->started_) continue;
        if (k == kFrame) {
            guarded(*c, "frame", [&] { c->onFrame(); });
            if (!c->wantsFrame_) listRemove(kFrame, *c);
        } else {
            guarded(*c, "late frame", [&] { c->onLateFrame(); });
            if (!c->wantsLateFrame_) listRemove(kLate, *c);
        }
    }
}

}  // namespace engine
