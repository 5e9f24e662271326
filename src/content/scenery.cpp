#include "content/scenery.h"

#include "content/track_kit.h"
#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"

namespace zavtik {
namespace {

using engine::Primitive;
using track::solid;
using engine::SceneObject;

struct Palette {
    engine::MaterialPtr grass = engine::makeMaterial({0.45f, 0.80f, 0.36f, 1});
    engine::MaterialPtr trunk = engine::makeMaterial({0.55f, 0.36f, 0.22f, 1});
    engine::MaterialPtr leaves = engine::makeMaterial({0.22f, 0.62f, 0.32f, 1});
    engine::MaterialPtr leavesLight = engine::makeMaterial({0.40f, 0.74f, 0.30f, 1});
    engine::MaterialPtr rock = engine::makeMaterial({0.70f, 0.70f, 0.76f, 1});
};

// Shared by every load of the scene.
const Palette& palette() {
    static const Palette p;
    return p;
}

void tree(engine::World& w, SceneObject& parent, glm::vec3 at, float size, bool light) {
    auto& t = w.create("tree", &parent);
    t.setLocalPosition(at);
    const auto& p = palette();
    solid(w, t, "trunk", Primitive::Cylinder, p.trunk, {0, 0.6f * size, 0}, {0.35f * size, 1.2f * size, 0.35f * size});
    auto& crown = solid(w, t, "crown", Primitive::Cone, light ? p.leavesLight : p.leaves, {0, 2.1f * size, 0},
                        {1.7f * size, 2.4f * size, 1.7f * size});
    crown.get<engine::MeshRenderer>()->castShadow = true;
}

}  // namespace

SceneObject& buildMainCamera(engine::World& w) {
    auto& cam = w.create("Main Camera");
    cam.setTag("MainCamera");
    cam.setPosition({0.0f, 6.5f, -8.0f});
    cam.lookAt({0.0f, 1.0f, 8.0f});
    auto& c = cam.add<engine::Camera>();
    c.fieldOfView = 58.0f;
    c.clearColor = {0.50f, 0.78f, 0.98f, 1.0f};
    return cam;
}

SceneObject& buildStartScenery(engine::World& w) {
    const auto& p = palette();
    auto& root = w.create("Scenery");
    // The road itself is the level's track; this is the side scenery around its start. Every
    // track begins at z = -5 with grass verges of its own, so the scenery's grass only fills
    // in behind it: ground drawn twice would be shaded twice.
    for (float side : {-1.0f, 1.0f}) {
        solid(w, root, "grass", Primitive::Box, p.grass, {side * 30.0f, -0.35f, -17.5f}, {50.0f, 0.5f, 25.0f})
            .get<engine::MeshRenderer>()
            ->drawGroup = engine::MeshRenderer::kGroundGroup;
        for (int i = 0; i < 9; ++i) {
            float z = 4.0f + static_cast<float>(i) * 9.0f;
            float x = side * (8.0f + static_cast<float>((i * 7) % 5));
            tree(w, root, {x, 0.0f, z}, 0.9f + 0.15f * static_cast<float>(i % 3), (i % 2) == 0);
        }
        solid(w, root, "rock", Primitive::Sphere, p.rock, {side * 6.5f, 0.1f, 12.0f}, {1.4f, 0.8f, 1.2f});
    }
    return root;
}

}  // namespace zavtik
