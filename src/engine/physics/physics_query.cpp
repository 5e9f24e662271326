// Overlap queries: a temporary sphere tested against the world's real shapes.
#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "engine/physics/collider.h"
#include "engine/physics/physics_internal.h"
#include "engine/physics/physics_world.h"

namespace engine {

using detail::PhysicsProxy;

namespace {
// Gathers each touched proxy once. Bullet calls addSingleResult for each contact point, so one
// collider can come up several times; the stamp on its proxy filters out the repeats.
struct SphereQuery : btCollisionWorld::ContactResultCallback {
    const btCollisionObject* probe = nullptr;
    LayerMask mask = kAllLayers;
    bool includeTriggers = true;
    const SceneObject* ignore = nullptr;
    std::uint32_t stamp = 0;
    std::vector<PhysicsProxy*>* out = nullptr;

    // Layers are the query's own choice: the world's layer table does not apply here.
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return (static_cast<LayerMask>(proxy->m_collisionFilterGroup) & mask) != 0;
    }
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int,
                             const btCollisionObjectWrapper* w1, int, int) override {
        if (cp.getDistance() > 0) return 0;  // near, not touching
        // Bullet may pass the probe as either of the two objects, so the hit is whichever one is
        // not the probe.
        const btCollisionObject* hit = w0->getCollisionObject() == probe ? w1->getCollisionObject() : w0->getCollisionObject();
        auto* p = static_cast<PhysicsProxy*>(hit->getUserPointer());
        if (!p || p->queryStamp == stamp) return 0;
        // Marked before the filters below, so a rejected proxy is also skipped at its next point.
        p->queryStamp = stamp;
        if (!includeTriggers && p->trigger) return 0;
        if (ignore && p->object == ignore) return 0;
        out->push_back(p);
        return 0;
    }
};
}  // namespace

std::vector<Collider*> PhysicsWorld::overlapSphere(glm::vec3 centre, float radius, LayerMask mask,
                                                   bool includeTriggers, const SceneObject* ignore) {
    std::vector<Collider*> out;
    overlapSphere(out, centre, radius, mask, includeTriggers, ignore);
    return out;
}

// Fills the caller's vector, so repeated queries can reuse its memory. It is emptied before the
// arguments are checked and so is empty if they throw.
std::size_t PhysicsWorld::overlapSphere(std::vector<Collider*>& out, glm::vec3 centre, float radius, LayerMask mask,
                                        bool includeTriggers, const SceneObject* ignore) {
    out.clear();
    if (!std::isfinite(radius) || radius < 0 || !std::isfinite(centre.x) || !std::isfinite(centre.y) ||
        !std::isfinite(centre.z))
        throw std::invalid_argument("overlap sphere needs a finite centre and a radius >= 0");
    sync(false, 0);
    // A radius of 0 is valid and is tested as a tiny sphere of 0.0001.
    btSphereShape sphere(std::max(radius, 1e-4f));
    btCollisionObject probe;
    probe.setCollisionShape(&sphere);
    probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), detail::toBt(centre)));
    SphereQuery q;
    q.probe = &probe;
    q.mask = mask;
    q.includeTriggers = includeTriggers;
    q.ignore = ignore;
    // A new number makes the marks of earlier queries stale without visiting the proxies to reset
    // them.
    q.stamp = ++queryStamp_;
    queryScratch_.clear();
    q.out = &queryScratch_;
    q.m_collisionFilterGroup = -1;
    q.m_collisionFilterMask = static_cast<int>(mask);
    // The probe is tested without being added to the world, so it can live on the stack.
    backend_->world.contactTest(&probe, q);
    // Ordering by id makes the result independent of the order in which Bullet finds the hits.
    std::sort(queryScratch_.begin(), queryScratch_.end(),
              [](const PhysicsProxy* a, const PhysicsProxy* b) { return a->id < b->id; });
    for (PhysicsProxy* p : queryScratch_) out.push_back(p->collider);
    return out.size();
}

}  // namespace engine
