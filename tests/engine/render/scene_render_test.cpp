#include <gtest/gtest.h>

#include "engine/core/world.h"
#include "engine/render/camera.h"
#include "engine/render/desktop_backend.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/renderer.h"
#include "render_fixture.h"

using namespace engine;

TEST(SceneRender, LitBoxAppearsInFrontOfTheCamera) {
    RenderFixture f;
    auto& cam = f.world.create("Camera");
    cam.setTag("MainCamera");
    cam.add<Camera>().clearColor = {0, 0, 1, 1};
    cam.setPosition({0, 0, -5});
    auto& box = f.world.create("Box");
    box.add<MeshRenderer>(Primitive::Box, makeMaterial({1, 0, 0, 1}, false));
    f.frame();
    auto img = f.pixels();
    EXPECT_EQ(img.at(270, 480), (glm::u8vec4{255, 0, 0, 255}));
    EXPECT_EQ(img.at(5, 5), (glm::u8vec4{0, 0, 255, 255}));
}
