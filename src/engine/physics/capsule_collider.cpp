/*
 * Keeps a capsule's radius, height and axis, each checked and stored on its own, and reports real
 * changes through shapeChanged(). Height is never checked against radius, so the setters can be
 * called in either order.
 */
#include "engine/physics/capsule_collider.h"

#include <cmath>
#include <stdexcept>

namespace engine {

// The setters supply the argument checks, and a value equal to the member's default returns early.
CapsuleCollider::CapsuleCollider(float radius, float height, int axis) {
    setRadius(radius);
    setHeight(height);
    setAxis(axis);
}

void CapsuleCollider::setRadius(float r) {
    if (!std::isfinite(r) || r <= 0) throw std::invalid_argument("capsule collider radius must be positive");
    if (radius_ == r) return;
    radius_ = r;
    shapeChanged();
}

void CapsuleCollider::setHeight(float h) {
    // Zero is allowed here, unlike for the radius.
    if (!std::isfinite(h) || h < 0) throw std::invalid_argument("capsule collider height must not be negative");
    if (height_ == h) return;
    height_ = h;
    shapeChanged();
}

void CapsuleCollider::setAxis(int axis) {
    if (axis < 0 || axis > 2) throw std::invalid_argument("capsule collider axis must be 0, 1 or 2");
    if (axis_ == axis) return;
    axis_ = axis;
    shapeChanged();
}

ColliderShape CapsuleCollider::shape() const {
    ColliderShape s;
    s.kind = ColliderShape::Kind::Capsule;
    s.radius = radius_;
    s.height = height_;
    s.axis = axis_;
    return s;
}

}  // namespace engine
