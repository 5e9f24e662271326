#pragma once
// Small value types shared by the physics components and the physics world.
#include <cstdint>
#include <glm/glm.hpp>
#include <vector>

#include "engine/core/handle.h"

namespace engine {

class Collider;
class SceneObject;

// Collision layers: a collider sits on one of 32 layers; a mask selects layers by bit.
using LayerMask = std::uint32_t;
inline constexpr int kLayerCount = 32;
inline constexpr LayerMask kAllLayers = 0xffffffffu;
constexpr LayerMask layerBit(int layer) { return LayerMask{1} << layer; }

// How RigidBody::addForce treats its vector.
enum class ForceMode {
    Force,           // continuous force (newtons) over the next physics step: dv = F / m * step
    Impulse,         // at once: dv = I / m
    Acceleration,    // continuous, ignoring mass: dv = a * step
    VelocityChange,  // at once, ignoring mass: dv = v
};

// One point of a solid contact, in world space.
struct ContactPoint {
    glm::vec3 point{0.0f};   // midway between the two surfaces
    glm::vec3 normal{0.0f};  // unit, from the other collider towards this one
    float separation = 0;    // negative when the shapes interpenetrate
};

// A new solid contact, as one side sees it. Pointers are valid during the callback only.
struct Contact {
    Collider* collider = nullptr;       // this side's collider
    Collider* otherCollider = nullptr;  // the other side's collider
    SceneObject* otherObject = nullptr;  // the other collider's object
    // Sorted by point x, then y, then z, so the same touch lists its points the same way.
    std::vector<ContactPoint> points;
    // Velocity of this side minus the other's, taken before the step that made the contact.
    glm::vec3 relativeVelocity{0.0f};

    // The other object; throws MissingObjectError once it is destroyed.
    SceneObject& other() const;
};

}  // namespace engine
