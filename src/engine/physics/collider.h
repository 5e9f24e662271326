#pragma once
// The base of the collider components. A collider takes part in physics while it is running
// (enabled on an active object) and a PhysicsWorld exists; on an object with a RigidBody it is
// that body's shape, otherwise it is a static or kinematic volume that follows its transform.
// Only one collider of a body is simulated at a time: the one enabled first.
#include <glm/glm.hpp>

#include "engine/core/component.h"
#include "engine/physics/physics_types.h"

namespace engine {

class PhysicsWorld;
class RigidBody;
namespace detail {
struct PhysicsProxy;
}

// A shape as a collider describes it, before the object's scale is applied.
struct ColliderShape {
    enum class Kind { Box, Sphere, Capsule };
    Kind kind = Kind::Box;
    glm::vec3 halfExtents{0.5f};  // Box
    float radius = 0.5f;          // Sphere, Capsule
    float height = 2.0f;          // Capsule: end to end, caps included
    int axis = 1;                 // Capsule: 0 = x, 1 = y, 2 = z
};

class Collider : public Component {
public:
    ~Collider() override;

    // A trigger reports enter and leave and pushes nothing.
    bool isTrigger() const { return trigger_; }
    void setTrigger(bool on);
    // Offset of the shape from the object's origin, in the object's local frame.
    glm::vec3 centre() const { return centre_; }
    void setCentre(glm::vec3 c);
    // 0..31; throws std::out_of_range otherwise.
    int layer() const { return layer_; }
    void setLayer(int layer);

    virtual ColliderShape shape() const = 0;
    // The running RigidBody that simulates this collider, or nullptr.
    RigidBody* attachedBody() const;
    // True while the collider is registered with a physics world.
    bool registered() const { return proxy_ != nullptr; }

protected:
    void onEnabled() final;
    void onDisabled() final;
    // Derived setters call this after a size change.
    void shapeChanged();

private:
    friend class PhysicsWorld;
    bool trigger_ = false;
    int layer_ = 0;
    glm::vec3 centre_{0.0f};
    PhysicsWorld* physics_ = nullptr;
    detail::PhysicsProxy* proxy_ = nullptr;
};

}  // namespace engine
