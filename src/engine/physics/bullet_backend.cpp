/*
 * Fits Bullet to the engine: it turns collider descriptions into Bullet shapes, decides which
 * broadphase pairs are kept, and replaces the bounds and solver stages of the world step. The
 * solver stage gathers bodies and touching manifolds itself, because no islands are built to do
 * so. The pair filter, installed by the backend's constructor, reads each collision object's user
 * pointer as a PhysicsProxy, so nothing else may be stored there.
 */
#include <algorithm>
#include <cmath>

#include "engine/physics/physics_internal.h"

namespace engine::detail {

void LeanDynamicsWorld::updateAabbs() {
    // Volumes get their bounds when we move them; bodies move every step.
    for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) updateSingleAabb(m_nonStaticRigidBodies[i]);
}

void LeanDynamicsWorld::solveConstraints(btContactSolverInfo& info) {
    // resize(0) keeps the allocated memory, so later steps refill the same buffers.
    bodies_.resize(0);
    for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
        btRigidBody* b = m_nonStaticRigidBodies[i];
        if (!b->isStaticOrKinematicObject()) bodies_.push_back(b);
    }
    manifolds_.resize(0);
    btDispatcher* d = getDispatcher();
    const int n = d->getNumManifolds();
    for (int i = 0; i < n; ++i) {
        btPersistentManifold* m = d->getManifoldByIndexInternal(i);
        if (m->getNumContacts() == 0) continue;
        const btCollisionObject* a = m->getBody0();
        const btCollisionObject* b = m->getBody1();
        if (a->isStaticOrKinematicObject() && b->isStaticOrKinematicObject()) continue;
        // needsResponse is false when either object is flagged as having no contact response. Such
        // a pair keeps its manifold, which collectPairs() can still read, but pushes nothing.
        if (!d->needsResponse(a, b)) continue;
        manifolds_.push_back(m);
    }
    m_constraintSolver->prepareSolve(bodies_.size(), manifolds_.size());
    if (bodies_.size() > 0) {
        // Element 0 of an empty array must not be touched, so an empty list is passed as null with
        // a count of zero.
        btTypedConstraint** constraints = m_constraints.size() ? &m_constraints[0] : nullptr;
        m_constraintSolver->solveGroup(&bodies_[0], bodies_.size(), manifolds_.size() ? &manifolds_[0] : nullptr,
                                       manifolds_.size(), constraints, m_constraints.size(), info, m_debugDrawer,
                                       d);
    }
    m_constraintSolver->allSolved(info, m_debugDrawer);
}

bool PairFilter::needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const {
    // Both directions must agree. With group 1, mask 2 against group 2, mask 4, the second test
    // passes but 1 & 4 is 0, so the pair is dropped.
    if (!(p0->m_collisionFilterGroup & p1->m_collisionFilterMask) || !(p1->m_collisionFilterGroup & p0->m_collisionFilterMask))
        return false;
    auto* o0 = static_cast<btCollisionObject*>(p0->m_clientObject);
    auto* o1 = static_cast<btCollisionObject*>(p1->m_clientObject);
    auto* a = o0 ? static_cast<PhysicsProxy*>(o0->getUserPointer()) : nullptr;
    auto* b = o1 ? static_cast<PhysicsProxy*>(o1->getUserPointer()) : nullptr;
    // Without a proxy on both sides there is nothing to judge by, so the pair is kept.
    if (!a || !b) return true;
    return a->trigger || b->trigger || a->body || b->body;
}

btDefaultCollisionConstructionInfo poolSizes() {
    btDefaultCollisionConstructionInfo info;
    info.m_defaultMaxPersistentManifoldPoolSize = 256;
    info.m_defaultMaxCollisionAlgorithmPoolSize = 256;
    return info;
}

PhysicsBackend::PhysicsBackend() {
    world.setForceUpdateAllAabbs(false);
    // The standing set is rebuilt top-down after each burst of insertions (see fixedStep), so it
    // needs no incremental re-balancing: by default a hundredth of its leaves is re-inserted every
    // step, which on a long level is most of a step's cost. One leaf a step, as for the moving set.
    broadphase.m_fupdates = 0;
    world.getPairCache()->setOverlapFilterCallback(&filter);
    // Split impulse corrects penetration apart from the real velocities, so pushing bodies out of
    // each other does not add bounce.
    world.getSolverInfo().m_splitImpulse = true;
}

std::unique_ptr<btCollisionShape> makeShape(const ColliderShape& s, glm::vec3 scale) {
    // A mirrored object has a negative scale; only its magnitude matters for these symmetric
    // shapes.
    scale = glm::abs(scale);
    constexpr float kMin = 1e-4f;
    switch (s.kind) {
        case ColliderShape::Kind::Box: {
            glm::vec3 h = glm::max(s.halfExtents * scale, glm::vec3(kMin));
            auto box = std::make_unique<btBoxShape>(toBt(h));
            // The margin lives inside the box; keep it smaller than the thinnest half edge.
            float smallest = std::min({h.x, h.y, h.z});
            // Half extents (1, 0.05, 1) give a margin of 0.025; from 0.08 upwards the 0.04 cap
            // applies.
            box->setMargin(std::min(0.04f, smallest * 0.5f));
            return box;
        }
        case ColliderShape::Kind::Sphere: {
            // A sphere cannot be stretched, so the largest axis wins: radius 0.5 at scale (1, 3,
            // 2) becomes 1.5.
            float r = std::max(s.radius * std::max({scale.x, scale.y, scale.z}), kMin);
            return std::make_unique<btSphereShape>(r);
        }
        case ColliderShape::Kind::Capsule: {
            int ax = std::clamp(s.axis, 0, 2);
            float along = scale[ax];
            float across = std::max(scale[(ax + 1) % 3], scale[(ax + 2) % 3]);
            float r = std::max(s.radius * across, kMin);
            // Bullet takes the length between the cap centres, so both radii come off the height.
            // Height 2 with radius 0.5 leaves 1; height 0.8 would leave -0.2 and is held at 0, a
            // sphere.
            float cyl = std::max(s.height * along - 2.0f * r, 0.0f);
            if (ax == 0) return std::make_unique<btCapsuleShapeX>(r, cyl);
            if (ax == 2) return std::make_unique<btCapsuleShapeZ>(r, cyl);
            return std::make_unique<btCapsuleShape>(r, cyl);
        }
    }
    return std::make_unique<btSphereShape>(kMin);
}

btCollisionShape& emptyShape() {
    static btEmptyShape shape;
    return shape;
}

}  // namespace engine::detail
