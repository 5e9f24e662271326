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
void checkLayer(int layer) {
    if (layer < 0 || layer >= kLayerCount)
        throw std::out_of_range("collision layer " + std::to_string(layer) + " is not in 0..31");
}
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

void PhysicsWorld::setLayersCollide(int a, int b, bool collide) {
    checkLayer(a);
    checkLayer(b);
    if (layersCollide(a, b) == collide) return;
    if (collide) {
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
    rebuildShape(p);
    RigidBody* rb = c.object().get<RigidBody>();
    if (rb && rb->physics_ == this && rb->record_) {
        attachToBody(p, *rb->record_);
        chooseActive(*rb->record_);
    } else {
        insertStandalone(p);
    }
}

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
        removeFromBackend(*c->proxy_);
        std::erase(awake_, c->proxy_);
        attachToBody(*c->proxy_, ref);
    }
    chooseActive(ref);
}

void PhysicsWorld::removeBody(RigidBody& rb) {
    PhysicsBody* b = rb.record_;
    if (!b) return;
    if (b->inBackend) backend_->world.removeRigidBody(b->rigid);
    b->inBackend = false;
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
    chooseActive(b);
}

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
        b.rigid->setCollisionShape(&detail::emptyShape());
        b.component->applySettings();
        return;
    }
    insertBody(b);
}

void PhysicsWorld::insertBody(PhysicsBody& b) {
    PhysicsProxy& p = *b.active;
    btRigidBody& r = *b.rigid;
    r.setCollisionShape(p.shape.get());
    int flags = r.getCollisionFlags() & ~btCollisionObject::CF_NO_CONTACT_RESPONSE;
    if (p.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    r.setCollisionFlags(flags);
    b.component->applySettings();
    glm::vec3 pos = b.object->position();
    glm::quat rot = b.object->rotation();
    btTransform t(toBt(rot), toBt(pos + rot * p.offset));
    r.setWorldTransform(t);
    r.setInterpolationWorldTransform(t);
    b.writtenPosition = pos;
    b.writtenRotation = rot;
    backend_->world.addRigidBody(&r, asFilter(layerBit(p.layer)), asFilter(matrix_[p.layer]));
    r.setActivationState(DISABLE_DEACTIVATION);
    p.inBackend = &r;
    b.inBackend = true;
}

void PhysicsWorld::insertStandalone(PhysicsProxy& p) {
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
    p.stepPosition = centre;
    p.velocity = glm::vec3(0.0f);
    backend_->world.addCollisionObject(&o, asFilter(layerBit(p.layer)), asFilter(matrix_[p.layer]));
    ++insertedSinceOptimize_;
    p.inBackend = &o;
    p.awake = false;
    wake(p);
}

void PhysicsWorld::removeFromBackend(PhysicsProxy& p) {
    if (p.standalone && p.inBackend == p.standalone.get()) backend_->world.removeCollisionObject(p.standalone.get());
    p.inBackend = nullptr;
}

void PhysicsWorld::rebuildShape(PhysicsProxy& p) {
    glm::vec3 scale = p.object->lossyScale();
    auto shape = detail::makeShape(p.collider->shape(), scale);
    p.shapeScale = scale;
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
    std::unique_ptr<btCollisionShape> old = std::move(p.shape);
    p.shape = std::move(shape);
    if (p.standalone && p.inBackend == p.standalone.get()) {
        btCollisionObject& o = *p.standalone;
        o.setCollisionShape(p.shape.get());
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
    if (!p.standalone || p.inBackend != p.standalone.get()) return;
    p.standalone->forceActivationState(ACTIVE_TAG);
    if (!p.awake) {
        p.awake = true;
        awake_.push_back(&p);
    }
}

// --- the step


void PhysicsWorld::sync(bool forStep, float dt) {
    auto& w = backend_->world;
    for (auto& bp : bodies_) {
        PhysicsBody& b = *bp;
        if (!b.inBackend) continue;
        if (b.object->lossyScale() != b.active->shapeScale) rebuildShape(*b.active);
        glm::vec3 pos = b.object->position();
        glm::quat rot = b.object->rotation();
        if (pos != b.writtenPosition || rot != b.writtenRotation) {
            btTransform t(toBt(rot), toBt(pos + rot * b.active->offset));
            b.rigid->setWorldTransform(t);
            b.rigid->setInterpolationWorldTransform(t);
            b.writtenPosition = pos;
            b.writtenRotation = rot;
            w.updateSingleAabb(b.rigid);
        }
    }
    // Volumes: only those under an object whose pose was set since the last sync.
    if (world_) {
        world_->takeChangedPoses(changedPoses_);
        ++syncStamp_;
        for (auto& h : changedPoses_)
            if (SceneObject* o = h.get()) collectCandidates(*o);
        changedPoses_.clear();
    }
    for (PhysicsProxy* pp : candidates_) {
        PhysicsProxy& p = *pp;
        if (p.body || !p.inBackend || !p.watch.changed(*p.object)) continue;
        glm::vec3 scale = p.object->lossyScale();
        if (scale != p.shapeScale) {
            rebuildShape(p);
        } else {
            glm::vec3 pos = p.object->position();
            glm::quat rot = p.object->rotation();
            p.standalone->setWorldTransform(btTransform(toBt(rot), toBt(pos + rot * p.offset)));
            p.watch.capture(*p.object);
            w.updateSingleAabb(p.standalone.get());
            wake(p);
        }
        markMoved(p);
    }
    candidates_.clear();
    if (!forStep) return;
    // A volume's velocity is how far it went in the last step; the others stand still.
    for (PhysicsProxy* p : moving_)
        if (!p->movedSinceStep) p->velocity = glm::vec3(0.0f);
    moving_.clear();
    for (PhysicsProxy* p : moved_) {
        glm::vec3 centre = toGlm(p->standalone->getWorldTransform().getOrigin());
        p->velocity = dt > 0 ? (centre - p->stepPosition) / dt : glm::vec3(0.0f);
        p->stepPosition = centre;
        p->movedSinceStep = false;
        if (p->velocity != glm::vec3(0.0f)) moving_.push_back(p);
    }
    moved_.clear();
}

void PhysicsWorld::markMoved(PhysicsProxy& p) {
    if (p.movedSinceStep) return;
    p.movedSinceStep = true;
    moved_.push_back(&p);
}

void PhysicsWorld::collectCandidates(SceneObject& o) {
    if (auto it = volumesOf_.find(&o); it != volumesOf_.end()) {
        for (PhysicsProxy* p : it->second) {
            if (p->syncStamp == syncStamp_) continue;
            p->syncStamp = syncStamp_;
            candidates_.push_back(p);
        }
    }
    for (SceneObject* child : o.children()) collectCandidates(*child);
}

void PhysicsWorld::writeBack() {
    for (auto& bp : bodies_) {
        PhysicsBody& b = *bp;
        if (!b.inBackend) continue;
        const btTransform& t = b.rigid->getWorldTransform();
        glm::quat rot = glm::normalize(toGlm(t.getRotation()));
        glm::vec3 pos = toGlm(t.getOrigin()) - rot * b.active->offset;
        if (rot != b.writtenRotation) b.object->setRotation(rot);
        if (pos != b.writtenPosition) b.object->setPosition(pos);
        b.writtenPosition = b.object->position();
        b.writtenRotation = b.object->rotation();
    }
}

// Drawing between steps. The simulation moves bodies only on its fixed steps, which need not
// fall on the display's frames (50 steps a second against 60, 120 or 144 frames), so a body
// moved by physics alone would be drawn standing still on some frames and jumping on others.
// For the render phase only, each body is drawn the fraction of its last step's movement that
// the time since that step has not yet covered, behind its simulated position; the simulated
// position comes back before anything of the next frame runs. Movement that game code and
// tweens give the object directly is drawn as it is.
void PhysicsWorld::render() {
    if (!interpolate_ || !world_) return;
    const double fixed = world_->time().fixedDeltaTime;
    if (fixed <= 0) return;
    const float behind = static_cast<float>(std::clamp(1.0 - world_->fixedStepRemainder() / fixed, 0.0, 1.0));
    for (auto& bp : bodies_) {
        PhysicsBody& b = *bp;
        if (!b.inBackend || b.stepDelta == glm::vec3(0.0f) || behind == 0.0f) continue;
        b.truePosition = b.object->position();
        b.drawnPosition = b.truePosition - b.stepDelta * behind;
        b.object->setPosition(b.drawnPosition);
        b.drawnInBetween = true;
    }
}

void PhysicsWorld::endFrame() { restoreSimulatedPositions(); }

void PhysicsWorld::restoreSimulatedPositions() {
    for (auto& bp : bodies_) {
        PhysicsBody& b = *bp;
        if (!b.drawnInBetween) continue;
        b.drawnInBetween = false;
        const glm::vec3 now = b.object->position();
        // Moved since it was drawn (a routine at the end of the frame): keep that move.
        b.object->setPosition(now == b.drawnPosition ? b.truePosition : now + (b.truePosition - b.drawnPosition));
    }
}

void PhysicsWorld::setInterpolation(bool on) {
    if (!on) restoreSimulatedPositions();
    interpolate_ = on;
}

void PhysicsWorld::fixedStep(float dt) {
    if (dt <= 0) return;
    sync(true, dt);

    for (auto& bp : bodies_) {
        PhysicsBody& b = *bp;
        if (!b.inBackend) continue;
        RigidBody& rb = *b.component;
        if (rb.drag() > 0) b.rigid->setLinearVelocity(b.rigid->getLinearVelocity() * (1.0f / (1.0f + rb.drag() * dt)));
        if (rb.angularDrag() > 0)
            b.rigid->setAngularVelocity(b.rigid->getAngularVelocity() * (1.0f / (1.0f + rb.angularDrag() * dt)));
        if (glm::any(rb.rotationLocks()))
            b.rigid->setAngularVelocity(b.rigid->getAngularVelocity() * b.rigid->getAngularFactor());
        b.preStepVelocity = toGlm(b.rigid->getLinearVelocity());
        b.preStepPosition = b.writtenPosition;
    }
    stepping_ = true;
    backend_->world.stepSimulation(dt, 0, dt);
    stepping_ = false;
    // A level inserted piece by piece along a line makes a deep, comb-like bounds tree, and
    // every moving thing then pays for it. Bullet moves unmoving proxies into its fixed tree
    // within two steps of their insertion; rebuild that tree top-down once they are there.
    if (insertedSinceOptimize_ > 64 && insertedSinceOptimize_ * 10 > proxies_.size()) {
        if (++stepsSinceInsertBurst_ >= 3) {
            backend_->broadphase.optimize();
            insertedSinceOptimize_ = 0;
            stepsSinceInsertBurst_ = 0;
        }
    }
    writeBack();
    for (auto& bp : bodies_)
        if (bp->inBackend) bp->stepDelta = bp->writtenPosition - bp->preStepPosition;
    collectPairs();
    for (PhysicsProxy* p : awake_) {
        p->awake = false;
        if (p->standalone && p->inBackend == p->standalone.get()) p->standalone->forceActivationState(ISLAND_SLEEPING);
    }
    awake_.clear();
    flushEvents();
}

}  // namespace engine
