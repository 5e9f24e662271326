// The renderer's programs linked on a helper context and handed over to the Device: frames come
// out right however the hand-over ends, and a hand-over never outlives the backend it was for.
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <future>
#include <stdexcept>

#include "engine/render/camera.h"
#include "engine/render/gl_device.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/renderer.h"
#include "render_fixture.h"

using namespace engine;

namespace {
// A red unlit box in front of a blue clear, drawn once; the centre pixel.
glm::u8vec4 drawRedBox(RenderFixture& f) {
    auto& cam = f.world.create("Camera");
    cam.setTag("MainCamera");
    Camera& c = cam.add<Camera>();
    c.clearColor = {0, 0, 1, 1};
    cam.setPosition({0, 0, -5});
    f.backend->renderer()->lighting.fog = false;
    f.world.create("Box").add<MeshRenderer>(Primitive::Box, makeMaterial({1, 0, 0, 1}, false));
    f.frame();
    return f.pixels().at(270, 480);
}

bool isProgram(GLuint id) { return id != 0 && glIsProgram(id) == GL_TRUE; }
}  // namespace

TEST(ProgramHandover, BackendsMadeAndDroppedBeforeTheirFirstFrameLeaveTheNextOneWhole) {
    // Dropped at once, while its helper may still be linking: the destructor waits for it.
    for (int i = 0; i < 3; ++i) RenderFixture dropped;
    RenderFixture f;
    ASSERT_TRUE(f.backend);
    EXPECT_EQ(drawRedBox(f), (glm::u8vec4{255, 0, 0, 255}));
    f.frame(2);  // the helper's context and window are gone by now; the programs stay
    EXPECT_EQ(f.pixels().at(270, 480), (glm::u8vec4{255, 0, 0, 255}));
}

TEST(ProgramHandover, AFailedOrAbsentHandOverIsLinkedOnTheSpot) {
    RenderFixture f;  // its window's context is current
    ASSERT_TRUE(f.backend);
    struct Case {
        const char* name;
        bool handOver, fails;
    } cases[] = {{"no hand-over", false, false}, {"the helper failed", true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.handOver) {
            std::promise<gl::Programs> failed;
            failed.set_exception(std::make_exception_ptr(std::runtime_error("helper context: gone")));
            gl::handOverPrograms(failed.get_future().share());
        }
        gl::Device device;
        for (GLuint id : {device.meshProgram().id, device.plainMeshProgram().id, device.spriteProgram().id,
                          device.uiProgram().id})
            EXPECT_TRUE(isProgram(id));
        EXPECT_NE(device.meshProgram().viewProj, -1);
        EXPECT_NE(device.uiProgram().screen, -1);
    }
    // The hand-over was taken by that Device: the next one links its own.
    gl::Device next;
    EXPECT_TRUE(isProgram(next.uiProgram().id));
}
