#pragma once
#include "engine/physics/collider.h"

namespace engine {

// A sphere around centre(); scaled by the largest axis of the object's scale.
class SphereCollider : public Collider {
public:
    explicit SphereCollider(float radius = 0.5f) { setRadius(radius); }
    float radius() const { return radius_; }
    // > 0 and finite; throws std::invalid_argument otherwise.
    void setRadius(float r);
    ColliderShape shape() const override;

private:
    float radius_ = 0.5f;
};

}  // namespace engine
