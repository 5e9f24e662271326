#pragma once
// Shared pieces of the track recipes: bright materials, a solid primitive helper, coins.
#include <string>

#include <glm/glm.hpp>

#include "engine/core/world.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"

namespace zavtik::track {

// Lengths of the track, in world units.
inline constexpr float kSegmentLength = 10.0f;
inline constexpr float kRoadWidth = 9.0f;
inline constexpr float kLaneX[3] = {-3.0f, 0.0f, 3.0f};

struct TrackPalette {
    engine::MaterialPtr road, roadAlt, laneLine, kerb, grass, leaves, coin;
    engine::MaterialPtr danger, dangerAlt, metal, wood, glove, post;
    engine::MaterialPtr stone, stoneDark, roof, flag, finishA, finishB, arrow;
};
// Made once, shared by every scene load.
const TrackPalette& trackPalette();

// A child with a mesh renderer at a local position and scale.
engine::SceneObject& solid(engine::World& w, engine::SceneObject& parent, std::string name, engine::Primitive shape,
                           const engine::MaterialPtr& material, glm::vec3 position, glm::vec3 scale);

// A coin: tagged "Coin", a trigger sphere, the Coin component, a gold disc.
engine::SceneObject& coin(engine::World& w, engine::SceneObject& parent, glm::vec3 localPosition);

// Adds a box collider of `size` around `centre` to `o`, tagged `tag`.
void solidVolume(engine::SceneObject& o, const std::string& tag, glm::vec3 size, glm::vec3 centre = glm::vec3(0.0f),
                 bool trigger = false);

}  // namespace zavtik::track
