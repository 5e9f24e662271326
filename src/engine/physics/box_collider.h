#pragma once
#include "engine/physics/collider.h"

namespace engine {

// A box of `size` (full edge lengths, local frame) around centre().
class BoxCollider : public Collider {
public:
    explicit BoxCollider(glm::vec3 size = glm::vec3(1.0f)) { setSize(size); }
    glm::vec3 size() const { return size_; }
    // Each edge > 0 and finite; throws std::invalid_argument otherwise. Takes effect at once.
    void setSize(glm::vec3 size);
    ColliderShape shape() const override;

private:
    glm::vec3 size_{1.0f};
};

}  // namespace engine
