// The finish as the player sees it: after the runner lets the camera go, the camera frames
// the keep, the flag at the top of its pole and the fireworks, clear of the play view's
// counters at the top and the banner at the bottom, at every window shape.
#include <gtest/gtest.h>

#include "engine/render/camera.h"
#include "runner/camera_controller.h"
#include "runner/runner_fixture.h"

using test::RunnerWorld;

TEST(CastleFraming, TheShotHoldsTheKeepTheFlagAndTheFireworksAtEveryShape) {
    struct Shape {
        float w, h;
    };
    const glm::vec3 castle{0, 0, 160};
    // Keep corners, the pole's top, the widest and highest bursts, the runner at the gate.
    const glm::vec3 points[] = {{-4, 0, 162}, {4, 8, 162},  {0, 11.1f, 165}, {-7, 10, 157},
                                {7, 16, 157},  {-7, 16, 157}, {0, 0, 160}};
    for (Shape s : {Shape{540, 960}, Shape{720, 1280}, Shape{1080, 2340}, Shape{1536, 2048}, Shape{1280, 720}}) {
        engine::World w;
        auto& o = w.create("cam");
        auto& cam = o.add<engine::Camera>();
        cam.fieldOfView = 58.0f;
        glm::vec3 eye, look;
        zavtik::CameraController::castleShot(castle, s.w / s.h, cam.fieldOfView, eye, look);
        o.setPosition(eye);
        o.lookAt(look);
        for (glm::vec3 p : points) {
            const glm::vec3 q = cam.worldToScreen(p, {s.w, s.h});
            const std::string what = std::to_string(int(s.w)) + "x" + std::to_string(int(s.h));
            EXPECT_GT(q.z, 0.0f) << what;
            EXPECT_GE(q.x, 0.0f) << what << " x of " << p.x << "," << p.y;
            EXPECT_LE(q.x, s.w) << what << " x of " << p.x << "," << p.y;
            EXPECT_GE(q.y, s.h * 120.0f / 1920.0f) << what << " under the banner: " << p.y;
            EXPECT_LE(q.y, s.h * 0.84f) << what << " under the counters: " << p.y;  // badge and bar
        }
    }
}

TEST(CastleFraming, TheReleasedCameraEasesIntoTheShot) {
    RunnerWorld r;
    auto& root = r.world->create("finish");
    auto& line = r.box("finishLine", "Finish", {0, 1, 6}, {12, 3, 0.4f}, true, &root);
    for (int i = 0; i < 3; ++i) r.world->create("fx", &line).add<engine::ParticleSystem>().playOnEnable = false;
    auto& road = r.world->create("finishRoad", &root);
    road.setPosition({0, 0, 6});
    r.world->create("CASTEAL465", &road).setPosition({0, 0, 18});
    r.world->input().setScreenSize({540, 960});
    r.start();
    while (!r.player().isLevelComplete) r.frames(1);
    r.seconds(0.8);  // released 0.75 s after the line
    ASSERT_FALSE(r.follow().isFollow);
    r.seconds(zavtik::CameraController::kFrameSeconds + 0.2);
    glm::vec3 eye, look;
    zavtik::CameraController::castleShot({0, 0, 18}, 540.0f / 960.0f, 58.0f, eye, look);
    EXPECT_NEAR(r.camera().position().y, eye.y, 1e-3);
    EXPECT_NEAR(r.camera().position().z, eye.z, 1e-3);
    const glm::vec3 ahead = r.camera().rotation() * glm::vec3(0, 0, 1);
    EXPECT_GT(glm::dot(ahead, glm::normalize(look - eye)), 0.9999f);
}
