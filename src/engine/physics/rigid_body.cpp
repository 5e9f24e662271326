/*
 * Wraps one Bullet rigid body and keeps it in line with the component's mass, gravity and rotation
 * settings. The setters for these store the value and then run applySettings(), which pushes the
 * whole set into Bullet again, while velocities and forces go straight to the body. Enabling hands
 * the component to the PhysicsWorld if there is one; disabling and destruction take it out again
 * only while physics_ is set.
 */
#include "engine/physics/rigid_body.h"

#include <cmath>
#include <stdexcept>

#include "engine/core/world.h"
#include "engine/physics/physics_internal.h"
#include "engine/physics/physics_world.h"

namespace engine {
namespace {
bool finite(glm::vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
}  // namespace

RigidBody::RigidBody(float mass) : mass_(1.0f) {
    // Built with mass 1 and the empty shape, so the caller's mass is checked only by setMass()
    // below, which throws out of the constructor on a bad value.
    btRigidBody::btRigidBodyConstructionInfo info(mass_, nullptr, &detail::emptyShape(), btVector3(0, 0, 0));
    body_ = std::make_unique<btRigidBody>(info);
    body_->setActivationState(DISABLE_DEACTIVATION);
    // Without this flag Bullet replaces the body's gravity with the world's when the body is
    // added, undoing what applySettings() chose.
    body_->setFlags(body_->getFlags() | BT_DISABLE_WORLD_GRAVITY);
    body_->setSleepingThresholds(0, 0);
    setMass(mass);
}

RigidBody::~RigidBody() {
    if (physics_) physics_->removeBody(*this);
}

void RigidBody::setMass(float mass) {
    if (!std::isfinite(mass) || mass <= 0) throw std::invalid_argument("rigid body mass must be positive");
    mass_ = mass;
    applySettings();
}

void RigidBody::setDrag(float drag) {
    if (!std::isfinite(drag) || drag < 0) throw std::invalid_argument("rigid body drag must not be negative");
    drag_ = drag;
}

void RigidBody::setUseGravity(bool on) {
    useGravity_ = on;
    applySettings();
}

void RigidBody::setRotationLocks(glm::bvec3 locks) {
    rotationLocks_ = locks;
    applySettings();
}

void RigidBody::applySettings() {
    btCollisionShape* shape = body_->getCollisionShape();
    btVector3 inertia(0, 0, 0);
    // With no real shape the inertia stays zero, which Bullet treats as infinite: torques then
    // don't turn the body.
    if (shape && shape->getShapeType() != EMPTY_SHAPE_PROXYTYPE) shape->calculateLocalInertia(mass_, inertia);
    body_->setMassProps(mass_, inertia);
    body_->updateInertiaTensor();
    body_->setAngularFactor(btVector3(rotationLocks_.x ? 0 : 1, rotationLocks_.y ? 0 : 1, rotationLocks_.z ? 0 : 1));
    glm::vec3 g = useGravity_ && physics_ ? physics_->gravity() : glm::vec3(0.0f);
    body_->setGravity(detail::toBt(g));
}

glm::vec3 RigidBody::velocity() const { return detail::toGlm(body_->getLinearVelocity()); }

void RigidBody::setVelocity(glm::vec3 v) {
    if (!finite(v)) throw std::invalid_argument("rigid body velocity must be finite");
    body_->setLinearVelocity(detail::toBt(v));
}

glm::vec3 RigidBody::angularVelocity() const { return detail::toGlm(body_->getAngularVelocity()); }

void RigidBody::setAngularVelocity(glm::vec3 w) {
    if (!finite(w)) throw std::invalid_argument("rigid body angular velocity must be finite");
    // The angular factor is 0 on locked axes, so with x and z locked (2, 3, 4) becomes (0, 3, 0).
    body_->setAngularVelocity(detail::toBt(w) * body_->getAngularFactor());
}

void RigidBody::addForce(glm::vec3 f, ForceMode mode) {
    if (!finite(f)) throw std::invalid_argument("rigid body force must be finite");
    switch (mode) {
        case ForceMode::Force: body_->applyCentralForce(detail::toBt(f)); break;
        // Bullet divides force by mass when it integrates, so 3 on a mass of 2 is stored as force
        // 6.
        case ForceMode::Acceleration: body_->applyCentralForce(detail::toBt(f * mass_)); break;
        case ForceMode::Impulse: body_->applyCentralImpulse(detail::toBt(f)); break;
        case ForceMode::VelocityChange: body_->setLinearVelocity(body_->getLinearVelocity() + detail::toBt(f)); break;
    }
}

glm::vec3 RigidBody::pendingForce() const { return detail::toGlm(body_->getTotalForce()); }

bool RigidBody::simulated() const { return record_ && record_->inBackend; }

void RigidBody::onEnabled() {
    if (auto* pw = world().subsystem<PhysicsWorld>()) pw->addBody(*this);
}

void RigidBody::onDisabled() {
    if (physics_) physics_->removeBody(*this);
}

}  // namespace engine
