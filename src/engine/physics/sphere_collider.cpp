/*
 * Validates a sphere's radius, describes it as a ColliderShape and calls shapeChanged() once a new
 * value is stored.
 */
#include "engine/physics/sphere_collider.h"

#include <cmath>
#include <stdexcept>

namespace engine {

void SphereCollider::setRadius(float r) {
    if (!std::isfinite(r) || r <= 0) throw std::invalid_argument("sphere collider radius must be positive");
    // Constructing with the default 0.5 returns here, as radius_ already holds it.
    if (radius_ == r) return;
    radius_ = r;
    shapeChanged();
}

ColliderShape SphereCollider::shape() const {
    ColliderShape s;
    s.kind = ColliderShape::Kind::Sphere;
    s.radius = radius_;
    return s;
}

}  // namespace engine
