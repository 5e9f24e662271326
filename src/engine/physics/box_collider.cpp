/*
 * Stores a box's full edge lengths, refusing bad ones before anything changes, and passes real
 * changes on through shapeChanged().
 */
#include "engine/physics/box_collider.h"

#include <cmath>
#include <stdexcept>

namespace engine {

void BoxCollider::setSize(glm::vec3 size) {
    for (int i = 0; i < 3; ++i)
        if (!std::isfinite(size[i]) || size[i] <= 0) throw std::invalid_argument("box collider size must be positive");
    if (size_ == size) return;
    size_ = size;
    shapeChanged();
}

ColliderShape BoxCollider::shape() const {
    ColliderShape s;
    s.kind = ColliderShape::Kind::Box;
    // Full edges become half extents: (2, 1, 4) gives (1, 0.5, 2).
    s.halfExtents = size_ * 0.5f;
    return s;
}

}  // namespace engine
