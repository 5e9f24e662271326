#pragma once
// A dynamic body: the physics world moves its object under gravity, forces and contacts.
// Its shape is the object's first enabled collider; with none it is not simulated.
// Game code may still move the object: the body is put where the transform says before the
// next step (its velocity kept), and the transform follows the body after each step.
#include <glm/glm.hpp>
#include <memory>

#include "engine/core/component.h"
#include "engine/physics/physics_types.h"

class btRigidBody;

namespace engine {

class PhysicsWorld;
namespace detail {
struct PhysicsBody;
}

class RigidBody : public Component {
public:
    explicit RigidBody(float mass = 1.0f);
    ~RigidBody() override;

    float mass() const { return mass_; }
    // > 0 and finite; throws std::invalid_argument otherwise.
    void setMass(float mass);
    // Linear and angular drag, per second: each step scales the velocity by 1 / (1 + drag × step).
    float drag() const { return drag_; }
    void setDrag(float drag);  // >= 0 and finite
    float angularDrag() const { return angularDrag_; }
    void setUseGravity(bool on);
    // Locks rotation about the world axes (x, y, z).
    glm::bvec3 rotationLocks() const { return rotationLocks_; }
    void setRotationLocks(glm::bvec3 locks);
    void lockAllRotation() { setRotationLocks(glm::bvec3(true)); }

    glm::vec3 velocity() const;
    void setVelocity(glm::vec3 v);
    glm::vec3 angularVelocity() const;  // radians per second
    void setAngularVelocity(glm::vec3 w);

    // Force and Acceleration act during the next physics step only; Impulse and
    // VelocityChange change the velocity at once. Throws std::invalid_argument on non-finite input.
    void addForce(glm::vec3 force, ForceMode mode = ForceMode::Force);
    // The force accumulated for the next step (Force and Acceleration, as a force).
    glm::vec3 pendingForce() const;

    // True while the body is in a physics world with a collider.
    bool simulated() const;

protected:
    void onEnabled() override;
    void onDisabled() override;

private:
    friend class PhysicsWorld;
    void applySettings();
    float mass_;
    float drag_ = 0;
    float angularDrag_ = 0.05f;
    bool useGravity_ = true;
    glm::bvec3 rotationLocks_{false};
    std::unique_ptr<btRigidBody> body_;
    PhysicsWorld* physics_ = nullptr;
    detail::PhysicsBody* record_ = nullptr;
};

}  // namespace engine
