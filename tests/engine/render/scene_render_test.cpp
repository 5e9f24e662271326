// The 3D pass: camera choice and projection, materials swapped and textured at run time,
// transparency order, inactive objects.
#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/render/camera.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/renderer.h"
#include "engine/render/sprites.h"
#include "render_fixture.h"

using namespace engine;

namespace {
// A camera at z = -5 looking at the origin, clearing to blue; unlit materials for exact colours.
struct Scene : RenderFixture {
    Camera* camera;
    Scene() {
        auto& cam = world.create("Camera");
        cam.setTag("MainCamera");
        camera = &cam.add<Camera>();
        camera->clearColor = {0, 0, 1, 1};
        cam.setPosition({0, 0, -5});
        if (auto* r = backend ? backend->renderer() : nullptr) r->lighting.fog = false;
    }
    MeshRenderer& object(const char* name, Primitive p, glm::vec4 color, glm::vec3 at = {0, 0, 0}) {
        auto& o = world.create(name);
        o.setPosition(at);
        return o.add<MeshRenderer>(p, makeMaterial(color, false));
    }
    glm::u8vec4 center() {
        frame();
        return pixels().at(270, 480);
    }
};
}  // namespace

TEST(SceneRender, TheTaggedCameraWinsAndWorldToScreenMatchesTheImage) {
    Scene s;
    auto& other = s.world.create("Other");
    other.add<Camera>().clearColor = {0, 1, 0, 1};  // untagged: not used
    auto& box = s.object("Box", Primitive::Box, {1, 0, 0, 1}, {1.5f, 1.0f, 0});
    box.object().setLocalScale(glm::vec3(0.3f));
    s.frame();
    Pixels p = s.pixels();
    EXPECT_EQ(p.at(5, 5), (glm::u8vec4{0, 0, 255, 255}));
    glm::vec3 at = s.camera->worldToScreen({1.5f, 1.0f, 0}, {540, 960});
    EXPECT_GT(at.x, 270);  // +x is on the right of the screen
    EXPECT_GT(at.y, 480);
    EXPECT_NEAR(at.z, 5.0f, 1e-4f);
    EXPECT_EQ(p.at(static_cast<int>(at.x), static_cast<int>(at.y)), (glm::u8vec4{255, 0, 0, 255}));
}

TEST(SceneRender, MaterialsSwapAndTakeAMainTextureAtRunTime) {
    Scene s;
    auto& r = s.object("Box", Primitive::Box, {1, 0, 0, 1});
    EXPECT_EQ(s.center(), (glm::u8vec4{255, 0, 0, 255}));
    r.setMaterial(makeMaterial({0, 1, 0, 1}, false));
    EXPECT_EQ(s.center(), (glm::u8vec4{0, 255, 0, 255}));
    // A texture in the main slot multiplies the colour.
    r.material->color = {1, 1, 1, 1};
    r.material->setTexture("_MainTex", solidTexture({1, 1, 0, 1}));
    EXPECT_EQ(r.material->texture("_MainTex"), r.material->mainTexture);
    EXPECT_EQ(s.center(), (glm::u8vec4{255, 255, 0, 255}));
    // The shared material changes every user; an instance only its own renderer.
    auto& twin = s.object("Twin", Primitive::Box, {0, 0, 0, 1}, {0, 3, 0});
    twin.setMaterial(r.material);
    twin.instanceMaterial().color = {0, 0, 0, 1};
    EXPECT_NE(twin.material, r.material);
    EXPECT_EQ(s.center(), (glm::u8vec4{255, 255, 0, 255}));
    Material& again = twin.instanceMaterial();
    EXPECT_EQ(&again, twin.material.get());  // made once
}

TEST(SceneRender, TransparentObjectsBlendBackToFrontOverOpaqueOnes) {
    Scene s;
    s.object("Wall", Primitive::Quad, {1, 0, 0, 1}, {0, 0, 2});
    auto& nearGlass = s.object("Near", Primitive::Quad, {0, 1, 0, 0.5f}, {0, 0, -1});
    auto& farGlass = s.object("Far", Primitive::Quad, {0, 0, 1, 0.5f}, {0, 0, 1});
    nearGlass.material->transparent = farGlass.material->transparent = true;
    // Listed near first: the renderer still draws the far one first.
    glm::u8vec4 c = s.center();
    // far over red: (0.5, 0, 0.5); near over that: (0.25, 0.5, 0.25)
    EXPECT_NEAR(c.r, 64, 2);
    EXPECT_NEAR(c.g, 128, 2);
    EXPECT_NEAR(c.b, 64, 2);
}

TEST(SceneRender, InactiveObjectsAndDisabledRenderersDrawNothing) {
    Scene s;
    auto& parent = s.world.create("Parent");
    auto& child = s.world.create("Child", &parent);
    auto& r = child.add<MeshRenderer>(Primitive::Sphere, makeMaterial({1, 1, 1, 1}, false));
    EXPECT_EQ(s.center(), (glm::u8vec4{255, 255, 255, 255}));
    parent.setActive(false);
    EXPECT_EQ(s.center(), (glm::u8vec4{0, 0, 255, 255}));
    parent.setActive(true);
    r.setEnabled(false);
    EXPECT_EQ(s.center(), (glm::u8vec4{0, 0, 255, 255}));
    r.setEnabled(true);
    s.world.destroyNow(child);
    EXPECT_EQ(s.center(), (glm::u8vec4{0, 0, 255, 255}));
    EXPECT_EQ(s.backend->renderer()->stats().meshesDrawn, 0);
}

TEST(SceneRender, ObjectsBehindTheCameraAreCulled) {
    Scene s;
    s.object("Behind", Primitive::Box, {1, 1, 1, 1}, {0, 0, -10});
    s.object("Ahead", Primitive::Box, {1, 1, 1, 1}, {0, 0, 3});
    s.frame();
    EXPECT_EQ(s.backend->renderer()->stats().meshesDrawn, 1);
    EXPECT_EQ(s.backend->renderer()->stats().meshesCulled, 1);
}

TEST(Meshes, PrimitivesAreSharedAndWellFormed) {
    for (auto p : {Primitive::Box, Primitive::Sphere, Primitive::Capsule, Primitive::Cylinder, Primitive::Cone,
                   Primitive::Plane, Primitive::Quad}) {
        auto m = Mesh::primitive(p);
        EXPECT_EQ(m, Mesh::primitive(p));
        ASSERT_FALSE(m->indices().empty()) << primitiveName(p);
        // Every triangle faces away from the centre (fronts wind counter-clockwise outside).
        int inward = 0;
        const auto& v = m->vertices();
        for (std::size_t i = 0; i < m->indices().size(); i += 3) {
            glm::vec3 a = v[m->indices()[i]].position, b = v[m->indices()[i + 1]].position,
                      c = v[m->indices()[i + 2]].position;
            glm::vec3 n = glm::cross(b - a, c - a);
            if (glm::length(n) < 1e-9f) continue;  // degenerate at the poles
            if (glm::dot(n, v[m->indices()[i]].normal) < 0) ++inward;
        }
        EXPECT_EQ(inward, 0) << primitiveName(p);
    }
    EXPECT_THROW(Mesh({{}}, {0, 1, 2}), std::invalid_argument);
}

TEST(Sprites, BuiltInsExistAndUnknownNamesThrow) {
    for (const char* n : {"circle", "rounded_rect", "coin", "star", "sound_on", "sound_off", "vibration_on",
                          "vibration_off", "settings", "shop", "lock", "play", "back", "palette", "splash_0"}) {
        const Sprite* s = Sprites::find(n);
        ASSERT_NE(s, nullptr) << n;
        // Each icon has some opaque and some clear pixels.
        int opaque = 0, clear = 0;
        const auto& px = s->texture->pixels();
        for (std::size_t i = 3; i < px.size(); i += 4) {
            if (px[i] > 200) ++opaque;
            if (px[i] < 10) ++clear;
        }
        EXPECT_GT(opaque, 200) << n;
        EXPECT_GT(clear, 200) << n;
    }
    EXPECT_THROW(Sprites::get("nope"), std::out_of_range);
}

// A two-sided face is lit as the side the camera sees: lit where that side faces the light,
// ambient only where it faces away, whichever way the face itself is turned.
TEST(SceneRender, TwoSidedFacesAreLitAsTheSideTheCameraSees) {
    struct Case {
        float turn;       // degrees about y; 180 shows the quad's back to the camera
        float lightZ;     // the way the light travels along z
        int expected;     // ambient 0.2, plus the light's 0.6 when lit
    };
    const Case cases[] = {{0, 1, 204}, {0, -1, 51}, {180, 1, 204}, {180, -1, 51}};
    for (const Case& c : cases) {
        Scene s;
        Renderer* r = s.backend->renderer();
        r->lighting.ambient = glm::vec3(0.2f);
        r->lighting.color = glm::vec3(0.6f);
        r->lighting.direction = {0, 0, c.lightZ};
        auto& quad = s.object("Quad", Primitive::Quad, {1, 1, 1, 1});
        quad.material->lit = true;
        quad.material->doubleSided = true;
        quad.object().setLocalEulerAngles({0, c.turn, 0});
        glm::u8vec4 px = s.center();
        EXPECT_NEAR(px.r, c.expected, 2) << "turn " << c.turn << ", light z " << c.lightZ;
    }
}

// The fog follows each pixel's own distance from the camera, also in the middle of a floor
// made of two long triangles (whose corners are all deep in the fog), and it is the distance
// along the ray, not the depth along the view.
TEST(SceneRender, FogFollowsEachPixelsDistanceAcrossALongFloor) {
    Scene s;
    Renderer* r = s.backend->renderer();
    r->lighting.fog = true;
    r->lighting.fogFollowsClearColor = true;
    r->lighting.fogStart = 5.0f;
    r->lighting.fogEnd = 45.0f;
    s.camera->clearColor = {0, 0, 0, 1};
    s.camera->fieldOfView = 120.0f;
    auto& cam = s.camera->object();
    cam.setPosition({0, 4, -20});
    cam.lookAt({0, 0, 0});
    auto& floor = s.object("Floor", Primitive::Plane, {1, 1, 1, 1});
    floor.object().setLocalScale({400, 1, 400});
    s.frame();
    Pixels p = s.pixels();
    for (glm::vec3 at : {glm::vec3{0, 0, -12}, glm::vec3{0, 0, 0}, glm::vec3{15, 0, 0}, glm::vec3{-10, 0, 10}}) {
        glm::vec3 screen = s.camera->worldToScreen(at, {540, 960});
        float f = glm::clamp((glm::distance(at, cam.position()) - 5.0f) / 40.0f, 0.0f, 1.0f);
        glm::u8vec4 px = p.at(static_cast<int>(screen.x), static_cast<int>(screen.y));
        EXPECT_NEAR(px.r, 255.0f * (1.0f - f), 3.0f) << "floor point " << at.x << ", " << at.z;
    }
}
