// The physics world's step: poses synced from the transforms, Bullet's step, the poses written
// back, the touching pairs diffed (physics_events.cpp), and drawing between steps.
#include <algorithm>

#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_internal.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"

namespace engine {

using detail::PhysicsBody;
using detail::PhysicsProxy;
using detail::toBt;
using detail::toGlm;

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
