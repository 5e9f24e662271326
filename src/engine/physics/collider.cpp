/*
 * Links a collider component to the physics world: enabling registers it, disabling removes it,
 * and the setters report changes in between. Setters store the new value before notifying, and on
 * a collider without a physics world they do nothing more than store it.
 */
#include "engine/physics/collider.h"

#include <cmath>
#include <stdexcept>
#include <string>

#include "engine/core/object.h"
#include "engine/core/world.h"
#include "engine/physics/physics_internal.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"

namespace engine {

Collider::~Collider() {
    // Normally gone already (disabled before destruction); never notify from a destructor.
    if (physics_) physics_->removeCollider(*this, /*notify=*/false);
}

void Collider::setTrigger(bool on) {
    if (trigger_ == on) return;
    trigger_ = on;
    if (physics_) physics_->colliderChanged(*this, /*shapeOnly=*/false);
}

void Collider::setCentre(glm::vec3 c) {
    if (!std::isfinite(c.x) || !std::isfinite(c.y) || !std::isfinite(c.z))
        throw std::invalid_argument("collider centre must be finite");
    if (centre_ == c) return;
    centre_ = c;
    shapeChanged();
}

void Collider::setLayer(int layer) {
    if (layer < 0 || layer >= kLayerCount)
        throw std::out_of_range("collision layer " + std::to_string(layer) + " is not in 0..31");
    if (layer_ == layer) return;
    layer_ = layer;
    if (physics_) physics_->colliderChanged(*this, /*shapeOnly=*/false);
}

RigidBody* Collider::attachedBody() const {
    // A body can hold several colliders but simulates one, so a collider waiting behind the active
    // one gets nullptr although its proxy has a body.
    if (!proxy_ || !proxy_->body || proxy_->body->active != proxy_) return nullptr;
    return proxy_->body->component;
}

void Collider::onEnabled() {
    // In a world without a PhysicsWorld the collider stays unregistered.
    if (auto* pw = world().subsystem<PhysicsWorld>()) pw->addCollider(*this);
}

void Collider::onDisabled() {
    if (physics_) physics_->removeCollider(*this);
}

void Collider::shapeChanged() {
    if (physics_) physics_->colliderChanged(*this, /*shapeOnly=*/true);
}

}  // namespace engine
