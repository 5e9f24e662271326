#pragma once
// Inside the physics world: the Bullet objects behind each collider and body. Not for game code.
#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <memory>
#include <vector>

#include "engine/core/object.h"
#include "engine/physics/collider.h"

namespace engine::detail {

inline btVector3 toBt(glm::vec3 v) { return {v.x, v.y, v.z}; }
inline glm::vec3 toGlm(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline btQuaternion toBt(glm::quat q) { return {q.x, q.y, q.z, q.w}; }
inline glm::quat toGlm(const btQuaternion& q) { return glm::quat(q.w(), q.x(), q.y(), q.z()); }

// Remembers the local pose of an object and of each of its ancestors, so a change anywhere up
// the chain is seen without recomputing world matrices.
struct PoseWatch {
    struct Pose {
        glm::vec3 position;
        glm::quat rotation;
        glm::vec3 scale;
        bool operator==(const Pose&) const = default;
    };
    struct Link {
        const SceneObject* object;
        Pose pose;
    };
    std::vector<Link> chain;

    static Pose poseOf(const SceneObject& o) { return {o.localPosition(), o.localRotation(), o.localScale()}; }
    bool changed(const SceneObject& o) const {
        const Link* l = chain.data();
        const Link* end = l + chain.size();
        for (const SceneObject* cur = &o; cur; cur = cur->parent(), ++l) {
            if (l == end || l->object != cur) return true;
            if (cur->localPosition() != l->pose.position || cur->localRotation() != l->pose.rotation ||
                cur->localScale() != l->pose.scale)
                return true;
        }
        return l != end;
    }
    void capture(const SceneObject& o) {
        chain.clear();
        for (const SceneObject* cur = &o; cur; cur = cur->parent()) chain.push_back({cur, poseOf(*cur)});
    }
};

struct PhysicsBody;

// One registered collider.
struct PhysicsProxy {
    Collider* collider = nullptr;
    SceneObject* object = nullptr;
    std::uint32_t id = 0;
    std::size_t index = 0;         // in PhysicsWorld::proxies_
    PhysicsBody* body = nullptr;   // set while a RigidBody simulates this collider's object
    std::unique_ptr<btCollisionShape> shape;
    glm::vec3 shapeScale{1.0f};    // the object's scale the shape was built for
    glm::vec3 offset{0.0f};        // centre × scale, local frame
    std::unique_ptr<btCollisionObject> standalone;  // static / kinematic volume (no body)
    btCollisionObject* inBackend = nullptr;         // what is in the Bullet world for it, if anything
    PoseWatch watch;
    glm::vec3 stepPosition{0.0f};  // world centre at the last step, for the kinematic velocity
    glm::vec3 velocity{0.0f};
    bool movedSinceStep = false;
    bool awake = false;
    bool trigger = false;
    int layer = 0;
    std::uint32_t queryStamp = 0;
    std::uint32_t syncStamp = 0;
};

// One registered rigid body.
struct PhysicsBody {
    RigidBody* component = nullptr;
    btRigidBody* rigid = nullptr;  // owned by the component
    SceneObject* object = nullptr;
    std::size_t index = 0;
    std::vector<PhysicsProxy*> colliders;  // running colliders of the object, in enable order
    PhysicsProxy* active = nullptr;        // the one simulated (the first)
    bool inBackend = false;
    glm::vec3 writtenPosition{0.0f};
    glm::quat writtenRotation{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 preStepVelocity{0.0f};
    // Drawing between steps: where the last step started and how far it moved the body.
    glm::vec3 preStepPosition{0.0f};
    glm::vec3 stepDelta{0.0f};
    glm::vec3 truePosition{0.0f};   // while drawn in between: the simulated position
    glm::vec3 drawnPosition{0.0f};  // and the one set for drawing
    bool drawnInBetween = false;
};

// Bullet's discrete world with the parts that scale with the number of objects taken out:
// nothing sleeps (bodies never deactivate; unmoved volumes are kept asleep by us), so no
// islands are built; every contact is solved in one group; only bodies and volumes we moved
// get their bounds updated.
class LeanDynamicsWorld : public btDiscreteDynamicsWorld {
public:
    using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;

protected:
    void updateAabbs() override;
    void saveKinematicState(btScalar) override {}
    void calculateSimulationIslands() override {}
    void solveConstraints(btContactSolverInfo& info) override;

private:
    btAlignedObjectArray<btCollisionObject*> bodies_;
    btAlignedObjectArray<btPersistentManifold*> manifolds_;
};

// Keeps pairs nobody listens to out of the pair cache: two colliders meet only when their
// layers do and one of them is a trigger or a dynamic body.
struct PairFilter : btOverlapFilterCallback {
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override;
};

// Pools for contact manifolds and pair algorithms sized for a lane runner: a few dozen pairs
// touch at once (the runner, the coins and blades near it). Bullet's default of 4,096 of each
// reserves about 4 MB up front; past the pool it allocates from the heap, so a busier scene
// still works.
btDefaultCollisionConstructionInfo poolSizes();

struct PhysicsBackend {
    btDefaultCollisionConfiguration config{poolSizes()};
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    PairFilter filter;
    LeanDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    PhysicsBackend();
};

// The Bullet shape for a collider's description at a world scale.
std::unique_ptr<btCollisionShape> makeShape(const ColliderShape& s, glm::vec3 scale);

// Shared by bodies without a collider.
btCollisionShape& emptyShape();

}  // namespace engine::detail
