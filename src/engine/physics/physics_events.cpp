// Touching pairs, their diff after each step, and the delivery of contact and trigger events.
#include <algorithm>

#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_internal.h"
#include "engine/physics/physics_world.h"

namespace engine {

using detail::PhysicsProxy;
using detail::toGlm;

SceneObject& Contact::other() const {
    // Throws for a destroyed object as well as for a null one; otherHandle() does not throw when
    // there is no object.
    if (!otherObject || otherObject->destroyed()) throw MissingObjectError("the other side of the contact is gone");
    return *otherObject;
}

namespace {
std::uint64_t keyOf(const PhysicsProxy& a, const PhysicsProxy& b) {
    return (std::uint64_t{a.id} << 32) | b.id;
}

// A manifold with a point between two proxies, the lower id first.
struct Candidate {
    std::uint64_t key;
    PhysicsProxy* a;
    PhysicsProxy* b;
    btPersistentManifold* manifold;
    bool swapped;  // manifold body 0 is b
};

// Every manifold with a point, but those of two solid volumes (nobody listens to them), by key.
void gatherCandidates(btDispatcher& d, std::vector<Candidate>& out) {
    out.clear();
    const int n = d.getNumManifolds();
    for (int i = 0; i < n; ++i) {
        btPersistentManifold* m = d.getManifoldByIndexInternal(i);
        if (m->getNumContacts() == 0) continue;
        auto* p0 = static_cast<PhysicsProxy*>(m->getBody0()->getUserPointer());
        auto* p1 = static_cast<PhysicsProxy*>(m->getBody1()->getUserPointer());
        if (!p0 || !p1 || p0 == p1) continue;
        bool swapped = p1->id < p0->id;
        PhysicsProxy* a = swapped ? p1 : p0;
        PhysicsProxy* b = swapped ? p0 : p1;
        if (!a->trigger && !b->trigger && !a->body && !b->body) continue;
        out.push_back({keyOf(*a, *b), a, b, m, swapped});
    }
    std::sort(out.begin(), out.end(), [](const Candidate& x, const Candidate& y) { return x.key < y.key; });
}

float deepestPoint(const btPersistentManifold& m) {
    float deepest = m.getContactPoint(0).getDistance();
    for (int k = 1; k < m.getNumContacts(); ++k) deepest = std::min(deepest, m.getContactPoint(k).getDistance());
    return deepest;
}

// The manifold's points as the contact of side a reads them (normals from b towards a), added
// to `out` and sorted there by x, y, z.
void appendContactPoints(const Candidate& c, std::vector<ContactPoint>& out) {
    const btPersistentManifold& m = *c.manifold;
    const auto first = static_cast<std::ptrdiff_t>(out.size());
    for (int k = 0; k < m.getNumContacts(); ++k) {
        const btManifoldPoint& mp = m.getContactPoint(k);
        glm::vec3 normal = toGlm(mp.m_normalWorldOnB);  // from body 1 towards body 0
        if (c.swapped) normal = -normal;
        out.push_back({(toGlm(mp.getPositionWorldOnA()) + toGlm(mp.getPositionWorldOnB())) * 0.5f, normal, mp.getDistance()});
    }
    std::sort(out.begin() + first, out.end(), [](const ContactPoint& x, const ContactPoint& y) {
        if (x.point.x != y.point.x) return x.point.x < y.point.x;
        if (x.point.y != y.point.y) return x.point.y < y.point.y;
        return x.point.z < y.point.z;
    });
}
}  // namespace

// Every manifold with a point is a candidate; a pair that was not touching must really touch
// (a point at or below zero separation) to start, and then lasts while Bullet keeps a point
// within its contact threshold, so resting contacts do not flicker.
void PhysicsWorld::collectPairs() {
    static thread_local std::vector<Candidate> candidates;
    gatherCandidates(*backend_->world.getDispatcher(), candidates);

    nextPairs_.clear();
    nextNear_.clear();
    std::size_t old = 0, near = 0;
    auto leaveUpTo = [&](std::uint64_t key) {
        while (old < pairs_.size() && pairs_[old].key < key) {
            const Pair& gone = pairs_[old++];
            if (gone.trigger)
                events_.push_back({EventKind::Leave, gone.a, gone.b, &gone.a->object(), &gone.b->object()});
        }
    };
    static thread_local std::vector<Event> starts;  // enters and contacts go after this step's leaves
    starts.clear();
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        const Candidate& c = candidates[i];
        if (i > 0 && candidates[i - 1].key == c.key) continue;
        leaveUpTo(c.key);
        bool was = old < pairs_.size() && pairs_[old].key == c.key;
        auto velocityOf = [](const PhysicsProxy& p) { return p.body ? p.body->preStepVelocity : p.velocity; };
        glm::vec3 approach = velocityOf(*c.a) - velocityOf(*c.b);
        if (!was) {
            // Bullet starts slowing a body down while its points are still a little apart; the
            // velocity of the approach is the one from the first step the pair came that near.
            while (near < nearPairs_.size() && nearPairs_[near].key < c.key) ++near;
            if (near < nearPairs_.size() && nearPairs_[near].key == c.key) approach = nearPairs_[near].velocity;
            if (deepestPoint(*c.manifold) > 0) {
                nextNear_.push_back({c.key, approach});
                continue;
            }
        } else {
            ++old;
        }
        bool trigger = c.a->trigger || c.b->trigger;
        nextPairs_.push_back({c.key, c.a->collider, c.b->collider, trigger});
        if (was) continue;
        Event e{trigger ? EventKind::Enter : EventKind::Contact, c.a->collider, c.b->collider, c.a->object, c.b->object};
        if (!trigger) {
            e.firstPoint = static_cast<std::uint32_t>(eventPoints_.size());
            e.pointCount = static_cast<std::uint32_t>(c.manifold->getNumContacts());
            appendContactPoints(c, eventPoints_);
            e.relativeVelocity = approach;
        }
        starts.push_back(e);
    }
    while (old < pairs_.size()) {
        const Pair& gone = pairs_[old++];
        if (gone.trigger) events_.push_back({EventKind::Leave, gone.a, gone.b, &gone.a->object(), &gone.b->object()});
    }
    events_.insert(events_.end(), starts.begin(), starts.end());
    pairs_.swap(nextPairs_);
    nearPairs_.swap(nextNear_);
}

// Forgets the pairs of one collider outside the regular diff, so the next collectPairs() cannot
// touch its pointers through pairs_. Erasing keeps the remaining keys in order, as the merge
// needs.
void PhysicsWorld::endPairsOf(Collider& c, bool notify) {
    std::erase_if(pairs_, [&](const Pair& p) {
        if (p.a != &c && p.b != &c) return false;
        if (notify && p.trigger) events_.push_back({EventKind::Leave, p.a, p.b, &p.a->object(), &p.b->object()});
        return true;
    });
}

void PhysicsWorld::flushEvents() {
    if (flushing_) return;  // the running flush picks up what was queued
    flushing_ = true;
    // Runs on every exit, so a listener that throws drops the remaining events but does not leave
    // flushing_ set, which would block later flushes.
    struct Reset {
        PhysicsWorld& w;
        ~Reset() {
            w.events_.clear();
            w.eventPoints_.clear();
            w.flushing_ = false;
        }
    } reset{*this};
    // Listeners may queue more events during delivery, so the size is read again each round and
    // the event is copied: growth of events_ would leave a reference dangling.
    for (std::size_t i = 0; i < events_.size(); ++i) {
        Event e = events_[i];
        deliver(e);
    }
}

// Each side is checked just before its own call, because the first listener may destroy the other
// object. Both objects must still be allocated here, even when destroyed.
void PhysicsWorld::deliver(const Event& e) {
    SceneObject* oa = e.objectA;
    SceneObject* ob = e.objectB;
    World& w = oa->world();
    switch (e.kind) {
        case EventKind::Enter:
            if (!oa->destroyed()) w.sendTriggerEntered(*oa, *e.b);
            if (!ob->destroyed()) w.sendTriggerEntered(*ob, *e.a);
            break;
        case EventKind::Leave:
            if (!oa->destroyed()) w.sendTriggerLeft(*oa, *e.b);
            if (!ob->destroyed()) w.sendTriggerLeft(*ob, *e.a);
            break;
        case EventKind::Contact: {
            Contact& c = scratch_;
            auto first = eventPoints_.begin() + e.firstPoint;
            if (!oa->destroyed()) {
                c.collider = e.a;
                c.otherCollider = e.b;
                c.otherObject = ob;
                c.points.assign(first, first + e.pointCount);
                c.relativeVelocity = e.relativeVelocity;
                w.sendContact(*oa, c);
            }
            if (!ob->destroyed()) {
                c.collider = e.b;
                c.otherCollider = e.a;
                c.otherObject = oa;
                c.points.assign(first, first + e.pointCount);
                // Each side gets a normal pointing towards itself, and the velocity flips with it:
                // (0, -5, 0) for a is (0, 5, 0) for b.
                for (auto& p : c.points) p.normal = -p.normal;
                c.relativeVelocity = -e.relativeVelocity;
                w.sendContact(*ob, c);
            }
            break;
        }
    }
}

}  // namespace engine
