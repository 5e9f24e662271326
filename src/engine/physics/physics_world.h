#pragma once
// The physics subsystem: Bullet behind our components. Add it once per world:
//   world.addSubsystem<PhysicsWorld>();
// Each fixed step (World::time().fixedDeltaTime, 1/50 s by default) it
//   1. puts every body and volume where its transform now is (game code, tweens),
//   2. advances the simulation by one step,
//   3. writes the poses of dynamic bodies back into their transforms,
//   4. diffs the touching pairs against the previous step and sends, in a stable order,
//      contact (solid pairs with a dynamic body) and trigger enter / leave (any pair with a
//      trigger) to the components of both objects.
// A collider that stops running (disabled, object deactivated or destroyed) ends its pairs
// at once: the other sides get their trigger leave right then.
#include <cstdint>
#include <glm/glm.hpp>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/core/world.h"
#include "engine/physics/physics_types.h"

namespace engine {

class Collider;
class RigidBody;
namespace detail {
struct PhysicsProxy;
struct PhysicsBody;
struct PhysicsBackend;
}  // namespace detail

class PhysicsWorld : public Subsystem {
public:
    const char* name() const override { return "physics"; }
    PhysicsWorld();
    ~PhysicsWorld() override;
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    glm::vec3 gravity() const { return gravity_; }
    void setGravity(glm::vec3 g);

    // Which layers meet. All pairs of layers meet by default; pairs that don't are never
    // tested (no events, no pushing). Overlap queries ignore this table.
    void setLayersCollide(int a, int b, bool collide);  // throws std::out_of_range
    bool layersCollide(int a, int b) const;             // throws std::out_of_range
    LayerMask collisionMask(int layer) const;           // throws std::out_of_range

    // Colliders whose real shape overlaps the sphere, on the layers of `mask`, each once,
    // in registration order. Poses are brought up to date first, so it sees objects moved
    // since the last step. `ignore`: skip the colliders of this object.
    std::vector<Collider*> overlapSphere(glm::vec3 centre, float radius, LayerMask mask = kAllLayers,
                                         bool includeTriggers = true, const SceneObject* ignore = nullptr);
    // The same into `out` (cleared first), without allocating once `out` has grown; returns the count.
    std::size_t overlapSphere(std::vector<Collider*>& out, glm::vec3 centre, float radius,
                              LayerMask mask = kAllLayers, bool includeTriggers = true,
                              const SceneObject* ignore = nullptr);

    // Diagnostics.
    std::size_t colliderCount() const { return proxies_.size(); }
    std::size_t bodyCount() const { return bodies_.size(); }
    std::size_t touchingPairCount() const { return pairs_.size(); }

    void fixedStep(float dt) override;
    // Drawing between steps (on by default): during the render phase each body stands where
    // the time since its last step puts it between that step's start and end; its simulated
    // position is back at the end of the frame. The simulation itself is the same either way.
    void render() override;
    void endFrame() override;
    void setInterpolation(bool on);

private:
    friend class Collider;
    friend class RigidBody;
    struct Pair {
        std::uint64_t key;  // lower proxy id << 32 | higher
        Collider* a;
        Collider* b;
        bool trigger;
    };
    struct NearPair {
        std::uint64_t key;
        glm::vec3 velocity;  // a minus b when the pair first came near
    };
    enum class EventKind : std::uint8_t { Contact, Enter, Leave };
    struct Event {
        EventKind kind;
        Collider* a;
        Collider* b;
        SceneObject* objectA;
        SceneObject* objectB;
        std::uint32_t firstPoint = 0, pointCount = 0;  // into eventPoints_, normals towards a
        glm::vec3 relativeVelocity{0.0f};             // a minus b
    };

    // Registration (called by the components).
    void addCollider(Collider& c);
    void removeCollider(Collider& c, bool notify = true);
    void colliderChanged(Collider& c, bool shapeOnly);
    void addBody(RigidBody& rb);
    void removeBody(RigidBody& rb);

    // Internals.
    detail::PhysicsProxy& newProxy(Collider& c);
    void attachToBody(detail::PhysicsProxy& p, detail::PhysicsBody& b);
    void detachFromBody(detail::PhysicsProxy& p);
    void chooseActive(detail::PhysicsBody& b);
    void insertStandalone(detail::PhysicsProxy& p);
    void removeFromBackend(detail::PhysicsProxy& p);
    void insertBody(detail::PhysicsBody& b);
    void rebuildShape(detail::PhysicsProxy& p);
    void sync(bool forStep, float dt);
    void collectCandidates(SceneObject& o);
    void markMoved(detail::PhysicsProxy& p);
    void writeBack();
    void collectPairs();
    void endPairsOf(Collider& c, bool notify);
    void flushEvents();
    void deliver(const Event& e);
    void wake(detail::PhysicsProxy& p);

    std::unique_ptr<detail::PhysicsBackend> backend_;
    World* world_ = nullptr;
    glm::vec3 gravity_{0.0f, -9.81f, 0.0f};
    LayerMask matrix_[kLayerCount];
    std::vector<std::unique_ptr<detail::PhysicsProxy>> proxies_;  // registration order
    std::vector<std::unique_ptr<detail::PhysicsBody>> bodies_;
    std::vector<detail::PhysicsProxy*> awake_;
    std::vector<Handle<SceneObject>> changedPoses_;     // scratch for the world's change list
    std::vector<detail::PhysicsProxy*> candidates_;     // volumes under a changed object
    // The registered volumes of each object that has any, in registration order: a step finds
    // the volumes under a changed object from here, not by looking at every component.
    std::unordered_map<const SceneObject*, std::vector<detail::PhysicsProxy*>> volumesOf_;
    std::vector<detail::PhysicsProxy*> moved_;          // volumes moved since the last step
    std::vector<detail::PhysicsProxy*> moving_;         // volumes with a velocity from the last step
    std::uint32_t syncStamp_ = 0;
    std::vector<Pair> pairs_, nextPairs_;
    std::vector<NearPair> nearPairs_, nextNear_;
    std::vector<Event> events_;
    std::vector<ContactPoint> eventPoints_;
    std::vector<detail::PhysicsProxy*> queryScratch_;
    Contact scratch_;
    std::uint32_t nextId_ = 1;
    std::uint32_t queryStamp_ = 0;
    std::size_t insertedSinceOptimize_ = 0;
    int stepsSinceInsertBurst_ = 0;
    bool flushing_ = false;
    bool stepping_ = false;
    bool interpolate_ = true;
    void restoreSimulatedPositions();
};

}  // namespace engine
