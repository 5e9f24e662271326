#pragma once
// Pictures of a model on the CPU: draws the meshes of an object tree into a texture through a
// small software rasterizer (depth buffer, per-vertex light, optional supersampling), with no
// GPU and no window. For icons and previews of a few thousand triangles: a 128 x 128 picture
// of a low-poly figure takes well under a millisecond. Objects are drawn whether or not they
// are active, so a model can be kept out of the world's view and still be pictured. Like the
// game's camera, the picture shows world +x on the right when looking along +z.
#include <glm/glm.hpp>

#include "engine/core/object.h"
#include "engine/render/texture.h"

namespace engine {

struct SnapshotView {
    glm::vec3 eye{0.0f, 1.0f, -4.0f};
    glm::vec3 target{0.0f, 1.0f, 0.0f};
    glm::vec3 up{0.0f, 1.0f, 0.0f};
    float fovDegrees = 30.0f;  // vertical
    // Turns the model about the world's y axis through `pivot` before drawing (a turntable).
    float turnDegrees = 0.0f;
    glm::vec3 pivot{0.0f};
    glm::vec4 clear{0.0f};  // transparent by default
    glm::vec3 lightDirection = glm::normalize(glm::vec3(-0.4f, -1.0f, 0.55f));  // the way light travels
    glm::vec3 lightColor{0.8f, 0.77f, 0.7f};
    glm::vec3 ambient{0.42f, 0.46f, 0.55f};
    int supersample = 1;  // 2 draws at twice the size and averages each 2 x 2 block
};

struct SnapshotStats {
    int triangles = 0;
    int meshes = 0;
};

// Draws every MeshRenderer with a mesh and a material in `root`'s tree (root included) into
// `target` (Rgba8; throws std::invalid_argument otherwise), replacing its pixels. Transparent
// materials are drawn like opaque ones; textures are not sampled (the material's colour is).
SnapshotStats drawSnapshot(const SceneObject& root, const SnapshotView& view, Texture& target);

}  // namespace engine
