// The physics world: gravity and layers, and the registration of colliders and bodies with
// Bullet. The step, the poses and drawing between steps are in physics_step.cpp.
#include "engine/physics/physics_world.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "engine/physics/collider.h"
#include "engine/physics/physics_internal.h"
#include "engine/physics/rigid_body.h"

namespace engine {

using detail::PhysicsBody;
using detail::PhysicsProxy;
using detail::toBt;
using detail::toGlm;

namespace {
// Runs before a layer number is used as an index into matrix_ or as a shift count: -1 and 32 throw
// here instead of reading outside the table or shifting out of range.
void checkLayer(int layer) {
    if (layer < 0 || layer >= kLayerCount)
        throw std::out_of_range("collision layer " + std::to_string(layer) + " is not in 0..31");
}
// Bullet takes its filter group and mask as int. The bit pattern is kept, so layer 31 simply lands
// on the sign bit.
int asFilter(LayerMask m) { return static_cast<int>(m); }
}  // namespace

PhysicsWorld::PhysicsWorld() : backend_(std::make_unique<detail::PhysicsBackend>()) {
    std::fill(std::begin(matrix_), std::end(matrix_), kAllLayers);
    backend_->world.setGravity(toBt(gravity_));
}

PhysicsWorld::~PhysicsWorld() {
    // Objects normally go first; anything left is cut loose quietly.
    auto& w = backend_->world;
    for (auto& b : bodies_) {
        if (b->inBackend) w.removeRigidBody(b->rigid);
        // The components may outlive this world. With their links cleared, they hold no pointer to
        // a record that is about to be freed.
        b->component->physics_ = nullptr;
        b->component->record_ = nullptr;
    }
    for (auto& p : proxies_) {
        if (p->standalone && p->inBackend) w.removeCollisionObject(p->standalone.get());
        p->collider->physics_ = nullptr;
        p->collider->proxy_ = nullptr;
    }
}

void PhysicsWorld::setGravity(glm::vec3 g) {
    gravity_ = g;
    backend_->world.setGravity(toBt(g));
    for (auto& b : bodies_) b->component->applySettings();
}

// Keeps matrix_ symmetric, so layersCollide(a, b) and layersCollide(b, a) agree. A call that
// changes nothing returns before any object is taken out and put back.
void PhysicsWorld::setLayersCollide(int a, int b, bool collide) {
    checkLayer(a);
    checkLayer(b);
    if (layersCollide(a, b) == collide) return;
    if (collide) {
        // For layers 2 and 5, row 2 gains bit 5 (value 32) and row 5 gains bit 2 (value 4). When a
        // equals b, both lines set the same bit.
        matrix_[a] |= layerBit(b);
        matrix_[b] |= layerBit(a);
    } else {
        matrix_[a] &= ~layerBit(b);
        matrix_[b] &= ~layerBit(a);
    }
    // Re-insert what sits on either layer so the broadphase sees the new masks.
    for (auto& p : proxies_) {
        if (p->layer != a && p->layer != b) continue;
        if (p->body) {
            // Only a body's active collider is present in Bullet. The others need no work now,
            // because insertBody reads the table when one of them takes over.
            if (p->body->active == p.get() && p->body->inBackend) {
                backend_->world.removeRigidBody(p->body->rigid);
                p->body->inBackend = false;
                insertBody(*p->body);
            }
        } else if (p->inBackend) {
            removeFromBackend(*p);
            insertStandalone(*p);
        }
    }
}

bool PhysicsWorld::layersCollide(int a, int b) const {
    checkLayer(a);
    checkLayer(b);
    return (matrix_[a] & layerBit(b)) != 0;
}

LayerMask PhysicsWorld::collisionMask(int layer) const {
    checkLayer(layer);
    return matrix_[layer];
}

// --- registration

PhysicsProxy& PhysicsWorld::newProxy(Collider& c) {
    auto p = std::make_unique<PhysicsProxy>();
    p->collider = &c;
    p->object = &c.object();
    // The id stays with the proxy for life and goes into the pair keys; index is only its current
    // slot in proxies_ and changes when removeCollider fills a gap.
    p->id = nextId_++;
    p->index = proxies_.size();
    p->trigger = c.isTrigger();
    p->layer = c.layer();
    PhysicsProxy& ref = *p;
    proxies_.push_back(std::move(p));
    volumesOf_[ref.object].push_back(&ref);
    auto roomForAll = [n = proxies_.size()](auto&... lists) {
        ((lists.capacity() < n ? lists.reserve(n * 2) : void()), ...);
    };
    // A volume is in each of these lists at most once: room for all of them now means a step
    // never grows one in play.
    roomForAll(awake_, candidates_, moved_, moving_, queryScratch_);
    // Touching pairs and pairs about to touch: as many as volumes is far more than a level ever
    // has at once.
    roomForAll(pairs_, nextPairs_, nearPairs_, nextNear_);
    if (changedPoses_.capacity() < 1024) changedPoses_.reserve(1024);
    c.physics_ = this;
    c.proxy_ = &ref;
    return ref;
}

void PhysicsWorld::addCollider(Collider& c) {
    if (c.proxy_) return;
    if (!world_) {
        // Volumes follow their transforms; the world tells us which transforms were set.
        world_ = &c.world();
        world_->trackPoseChanges(true);
    }
    PhysicsProxy& p = newProxy(c);
    // Must come before either insertion path, since both read p.shape and p.offset. The new proxy
    // is not in Bullet yet, so this call only stores the values.
    rebuildShape(p);
    RigidBody* rb = c.object().get<RigidBody>();
    // A RigidBody that isn't registered here yet doesn't count. The collider starts as a
    // standalone volume, and addBody adopts it later.
    if (rb && rb->physics_ == this && rb->record_) {
        attachToBody(p, *rb->record_);
        chooseActive(*rb->record_);
    } else {
        insertStandalone(p);
    }
}

// Pairs end first, while the collider is still linked to its proxy. Then each raw pointer to the
// proxy leaves the lists, and only then is the proxy freed. Events go out last, when the registry
// is consistent again.
void PhysicsWorld::removeCollider(Collider& c, bool notify) {
    PhysicsProxy* p = c.proxy_;
    if (!p) return;
    endPairsOf(c, notify);
    if (p->body) {
        detachFromBody(*p);
    } else {
        removeFromBackend(*p);
    }
    std::erase(awake_, p);
    std::erase(moved_, p);
    std::erase(moving_, p);
    std::erase(candidates_, p);
    if (auto it = volumesOf_.find(p->object); it != volumesOf_.end()) {
        std::erase(it->second, p);
        if (it->second.empty()) volumesOf_.erase(it);
    }
    std::size_t i = p->index;
    c.physics_ = nullptr;
    c.proxy_ = nullptr;
    // Fills the gap with the last proxy: removing slot 1 of 5 moves slot 4 into slot 1 and updates
    // its index. The move frees the removed proxy, so p must not be used after it.
    if (i != proxies_.size() - 1) {
        proxies_[i] = std::move(proxies_.back());
        proxies_[i]->index = i;
    }
    proxies_.pop_back();
    if (notify) flushEvents();
}

void PhysicsWorld::colliderChanged(Collider& c, bool shapeOnly) {
    PhysicsProxy* p = c.proxy_;
    if (!p) return;
    if (shapeOnly) {
        rebuildShape(*p);
        return;
    }
    // A new layer or trigger flag: the pair is not the same pair any more.
    endPairsOf(c, true);
    p->trigger = c.isTrigger();
    p->layer = c.layer();
    if (p->body) {
        PhysicsBody& b = *p->body;
        if (b.active == p && b.inBackend) {
            backend_->world.removeRigidBody(b.rigid);
            b.inBackend = false;
            insertBody(b);
        }
    } else if (p->inBackend) {
        removeFromBackend(*p);
        insertStandalone(*p);
    }
    flushEvents();
}

void PhysicsWorld::addBody(RigidBody& rb) {
    if (rb.record_) return;
    auto b = std::make_unique<PhysicsBody>();
    b->component = &rb;
    b->rigid = rb.body_.get();
    b->object = &rb.object();
    b->index = bodies_.size();
    PhysicsBody& ref = *b;
    bodies_.push_back(std::move(b));
    rb.physics_ = this;
    rb.record_ = &ref;
    rb.applySettings();
    // Colliders already running on the object become this body's shapes, in their order.
    for (auto& comp : ref.object->components()) {
        auto* c = dynamic_cast<Collider*>(comp.get());
        if (!c || !c->proxy_ || c->physics_ != this) continue;
        // The collider stops being an object of its own, or it would be in Bullet twice: once as a
        // static volume and once through the body.
        removeFromBackend(*c->proxy_);
        std::erase(awake_, c->proxy_);
        attachToBody(*c->proxy_, ref);
    }
    // Called once, after all colliders are attached, so the first in component order becomes the
    // shape and the body is inserted a single time.
    chooseActive(ref);
}

void PhysicsWorld::removeBody(RigidBody& rb) {
    PhysicsBody* b = rb.record_;
    if (!b) return;
    if (b->inBackend) backend_->world.removeRigidBody(b->rigid);
    b->inBackend = false;
    // The rigid body belongs to the component and outlives this record, so it must not keep
    // pointing at a proxy.
    b->rigid->setUserPointer(nullptr);
    const bool goingAway = b->object->destroyed();
    for (PhysicsProxy* p : b->colliders) {
        p->body = nullptr;
        p->inBackend = nullptr;
        // Still running: it stays as a volume that follows the transform.
        if (!goingAway) insertStandalone(*p);
    }
    b->colliders.clear();
    rb.physics_ = nullptr;
    rb.record_ = nullptr;
    rb.applySettings();
    std::size_t i = b->index;
    if (i != bodies_.size() - 1) {
        bodies_[i] = std::move(bodies_.back());
        bodies_[i]->index = i;
    }
    bodies_.pop_back();
}

// Links the two only; nothing enters Bullet until chooseActive runs. The order of attachment
// decides which collider is used.
void PhysicsWorld::attachToBody(PhysicsProxy& p, PhysicsBody& b) {
    p.body = &b;
    p.inBackend = nullptr;
    b.colliders.push_back(&p);
}

void PhysicsWorld::detachFromBody(PhysicsProxy& p) {
    PhysicsBody& b = *p.body;
    std::erase(b.colliders, &p);
    p.body = nullptr;
    p.inBackend = nullptr;
    // The proxy is off the list by now, so the next collider in line takes over. It must still be
    // alive here, because chooseActive may clear its inBackend through b.active.
    chooseActive(b);
}

// A body uses one shape at a time, that of its first collider. Nothing happens if that one is
// already inserted, or if there was none and still is none.
void PhysicsWorld::chooseActive(PhysicsBody& b) {
    PhysicsProxy* want = b.colliders.empty() ? nullptr : b.colliders.front();
    if (want == b.active && (b.inBackend || !want)) return;
    if (b.inBackend) {
        // Keep the object where the body is before the shape offset changes.
        backend_->world.removeRigidBody(b.rigid);
        b.inBackend = false;
    }
    if (b.active && b.active != want) b.active->inBackend = nullptr;
    b.active = want;
    b.rigid->setUserPointer(want);
    if (!want) {
        // Without colliders the body stays out of the simulation. The shared empty shape replaces
        // a pointer to a shape that may soon be freed.
        b.rigid->setCollisionShape(&detail::emptyShape());
        b.component->applySettings();
        return;
    }
    insertBody(b);
}

// Needs an active collider and a body that is currently out of the world; callers remove it first.
void PhysicsWorld::insertBody(PhysicsBody& b) {
    PhysicsProxy& p = *b.active;
    btRigidBody& r = *b.rigid;
    r.setCollisionShape(p.shape.get());
    // Cleared before it is set, since the flag may be left from a previous active collider that
    // was a trigger.
    int flags = r.getCollisionFlags() & ~btCollisionObject::CF_NO_CONTACT_RESPONSE;
    if (p.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    r.setCollisionFlags(flags);
    b.component->applySettings();
    glm::vec3 pos = b.object->position();
    glm::quat rot = b.object->rotation();
    // Bullet's origin is the shape's centre: an unrotated object at (2, 0, 0) with offset (0, 1,
    // 0) puts it at (2, 1, 0). writeBack subtracts the same offset.
    btTransform t(toBt(rot), toBt(pos + rot * p.offset));
    r.setWorldTransform(t);
    r.setInterpolationWorldTransform(t);
    // Recorded so that the next sync doesn't take this pose for a change made by game code.
    b.writtenPosition = pos;
    b.writtenRotation = rot;
    backend_->world.addRigidBody(&r, asFilter(layerBit(p.layer)), asFilter(matrix_[p.layer]));
    // sync moves bodies with setWorldTransform, which doesn't wake a sleeping one, so bodies are
    // kept from falling asleep.
    r.setActivationState(DISABLE_DEACTIVATION);
    p.inBackend = &r;
    b.inBackend = true;
}

void PhysicsWorld::insertStandalone(PhysicsProxy& p) {
    // The object is kept when a volume leaves Bullet and is reused on the next insertion.
    if (!p.standalone) {
        p.standalone = std::make_unique<btCollisionObject>();
        p.standalone->setUserPointer(&p);
    }
    btCollisionObject& o = *p.standalone;
    o.setCollisionShape(p.shape.get());
    int flags = btCollisionObject::CF_STATIC_OBJECT;
    if (p.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    o.setCollisionFlags(flags);
    glm::vec3 pos = p.object->position();
    glm::quat rot = p.object->rotation();
    glm::vec3 centre = pos + rot * p.offset;
    o.setWorldTransform(btTransform(toBt(rot), toBt(centre)));
    p.watch.capture(*p.object);
    // The start for the velocity that sync works out: placed at x = 0 and moved to x = 0.1 before
    // a step of 0.02 s gives 5 units a second.
    p.stepPosition = centre;
    p.velocity = glm::vec3(0.0f);
    backend_->world.addCollisionObject(&o, asFilter(layerBit(p.layer)), asFilter(matrix_[p.layer]));
    ++insertedSinceOptimize_;
    p.inBackend = &o;
    p.awake = false;
    // Bullet skips a pair when both sides are inactive. Being awake for the next step lets this
    // volume be tested against resting ones; fixedStep puts it back to sleep.
    wake(p);
}

void PhysicsWorld::removeFromBackend(PhysicsProxy& p) {
    // For a body's active collider inBackend is the rigid body, which is not removed here.
    if (p.standalone && p.inBackend == p.standalone.get()) backend_->world.removeCollisionObject(p.standalone.get());
    p.inBackend = nullptr;
}

void PhysicsWorld::rebuildShape(PhysicsProxy& p) {
    glm::vec3 scale = p.object->lossyScale();
    auto shape = detail::makeShape(p.collider->shape(), scale);
    p.shapeScale = scale;
    // A centre of (0, 1, 0) under a scale of (1, 2, 1) gives an offset of (0, 2, 0). Rotation is
    // applied later, where the pose is set.
    p.offset = p.collider->centre() * scale;
    auto& w = backend_->world;
    if (p.body && p.body->active == &p && p.body->inBackend) {
        PhysicsBody& b = *p.body;
        w.removeRigidBody(b.rigid);
        b.inBackend = false;
        p.shape = std::move(shape);
        insertBody(b);
        return;
    }
    // The old shape lives until the function returns, because the Bullet object still points at it
    // until setCollisionShape below.
    std::unique_ptr<btCollisionShape> old = std::move(p.shape);
    p.shape = std::move(shape);
    if (p.standalone && p.inBackend == p.standalone.get()) {
        btCollisionObject& o = *p.standalone;
        o.setCollisionShape(p.shape.get());
        // Cached pairs hold collision algorithms chosen for the old shape; dropping them makes
        // Bullet pick new ones.
        w.getBroadphase()->getOverlappingPairCache()->cleanProxyFromPairs(o.getBroadphaseHandle(), w.getDispatcher());
        glm::vec3 pos = p.object->position();
        glm::quat rot = p.object->rotation();
        o.setWorldTransform(btTransform(toBt(rot), toBt(pos + rot * p.offset)));
        p.watch.capture(*p.object);
        markMoved(p);
        w.updateSingleAabb(&o);
        wake(p);
    }
}

void PhysicsWorld::wake(PhysicsProxy& p) {
    // Colliders that belong to a body, and volumes out of the world, are left alone. The awake
    // flag below keeps repeated calls from listing a volume twice.
    if (!p.standalone || p.inBackend != p.standalone.get()) return;
    p.standalone->forceActivationState(ACTIVE_TAG);
    if (!p.awake) {
        p.awake = true;
        awake_.push_back(&p);
    }
}

}  // namespace engine
