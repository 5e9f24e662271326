#pragma once
#include "engine/physics/collider.h"

namespace engine {

// A capsule around centre() along one local axis (y by default). `height` is the whole
// length, caps included; a height below 2 × radius makes a sphere.
class CapsuleCollider : public Collider {
public:
    explicit CapsuleCollider(float radius = 0.5f, float height = 2.0f, int axis = 1);
    float radius() const { return radius_; }
    float height() const { return height_; }
    int axis() const { return axis_; }
    // radius > 0, height >= 0, both finite; axis 0..2. Throw std::invalid_argument otherwise.
    void setRadius(float r);
    void setHeight(float h);
    void setAxis(int axis);
    ColliderShape shape() const override;

private:
    float radius_ = 0.5f;
    float height_ = 2.0f;
    int axis_ = 1;
};

}  // namespace engine
