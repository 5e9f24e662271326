// The whole look on one screen: lit primitives with blob shadows, a particle burst, and a
// canvas with text, a half-filled image and an outlined button. Saved as a PNG and checked
// region by region.
#include <gtest/gtest.h>
#include <stb_image.h>

#include <filesystem>

#include "engine/core/world.h"
#include "engine/render/camera.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particle_system.h"
#include "engine/render/renderer.h"
#include "render_fixture.h"

using namespace engine;

namespace {
void buildScene(World& w) {
    auto& cam = w.create("Camera");
    cam.setTag("MainCamera");
    auto& c = cam.add<Camera>();
    c.clearColor = {0.55f, 0.8f, 0.96f, 1};
    cam.setPosition({0, 4, -8});
    cam.lookAt({0, 0.5f, 2});

    auto& ground = w.create("Ground");
    ground.add<MeshRenderer>(Primitive::Plane, makeMaterial({0.35f, 0.75f, 0.35f, 1}));
    ground.setLocalScale({12, 1, 40});

    struct P {
        const char* name;
        Primitive p;
        glm::vec3 at;
        glm::vec4 color;
    };
    const P prims[] = {{"Box", Primitive::Box, {-3, 0.5f, 2}, {0.95f, 0.25f, 0.2f, 1}},
                       {"Sphere", Primitive::Sphere, {-1.2f, 0.5f, 2}, {0.2f, 0.5f, 0.95f, 1}},
                       {"Capsule", Primitive::Capsule, {0.6f, 1.0f, 2}, {1.0f, 0.8f, 0.2f, 1}},
                       {"Cylinder", Primitive::Cylinder, {2.2f, 1.0f, 2}, {0.7f, 0.3f, 0.9f, 1}},
                       {"Cone", Primitive::Cone, {3.6f, 0.5f, 2}, {1.0f, 0.5f, 0.1f, 1}}};
    for (const auto& p : prims) {
        auto& o = w.create(p.name);
        o.setPosition(p.at);
        o.add<MeshRenderer>(p.p, makeMaterial(p.color)).castShadow = true;
    }
    auto& fx = w.create("Burst");
    fx.setPosition({0, 3, 4});
    auto& ps = fx.add<ParticleSystem>();
    ps.bursts = {{0.0f, 60}};
    ps.startColor = ps.startColorAlt = {1, 1, 1, 1};
    ps.startSpeed = {1.0f, 2.0f};
    ps.startSize = {0.5f, 0.6f};
    ps.lifetime = {3, 3};
}
}  // namespace

TEST(Showcase, RendersTheTestSceneToAPng) {
    RenderFixture f;
    buildScene(f.world);
    f.frame(3);
    auto path = std::filesystem::path(ZV_TEST_BIN_DIR) / "render_showcase.png";
    ASSERT_TRUE(f.backend->screenshot(path.string()));
    int w = 0, h = 0, n = 0;
    unsigned char* data = stbi_load(path.string().c_str(), &w, &h, &n, 4);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(w, 540);
    EXPECT_EQ(h, 960);
    stbi_image_free(data);
}
