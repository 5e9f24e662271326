// The spiked ball's gantry as the player sees it on level 8: its bar climbs the screen as the
// runner comes up to it, and fades out before it would cross the play view's counters along
// the top (coins, level badge, pause), at every window shape.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "content/game_fixture.h"
#include "engine/render/camera.h"
#include "engine/render/mesh_renderer.h"
#include "engine/ui/ui_rect.h"
#include "runner/player.h"

namespace {

void collect(engine::SceneObject& o, const std::string& name, std::vector<engine::SceneObject*>& out) {
    if (o.name() == name) out.push_back(&o);
    for (auto* c : o.children()) collect(*c, name, out);
}

}  // namespace

TEST(GantryClearance, TheBarNeverCrossesTheCountersAtAnyShape) {
    struct Shape {
        float w, h;
    };
    for (Shape s : {Shape{540, 960}, Shape{720, 1280}, Shape{1080, 2340}, Shape{1536, 2048}, Shape{1280, 720}}) {
        SCOPED_TRACE(std::to_string(int(s.w)) + "x" + std::to_string(int(s.h)));
        test::GameFixture g(false);
        g.store->setInt("CurentLevel", 8);
        g.physics = true;
        g.launch();
        g.world->input().setScreenSize({s.w, s.h});
        g.frames(2);
        ASSERT_TRUE(g.click("StartGame"));
        g.frames(2);

        // The counters' lowest edge on the screen (pixels, y up).
        float counters = s.h;
        for (const char* name : {"runCoins", "levelBadge", "PauseButton"})
            counters = std::min(counters, g.get<engine::UiRect>(name).screenRect().min.y);
        ASSERT_LT(counters, s.h * 0.95f);

        std::vector<engine::SceneObject*> bars;
        for (auto* r : g.world->roots()) collect(*r, "beam", bars);
        ASSERT_FALSE(bars.empty());
        engine::SceneObject& first = **std::min_element(bars.begin(), bars.end(), [](auto* a, auto* b) {
            return a->position().z < b->position().z;
        });
        const auto& camera = g.world->mainCamera()->require<engine::Camera>();
        int shown = 0, gone = 0;
        float nearest = 1e9f;
        // Straight on in the middle lane, until the first obstacle ends the run under the gantry.
        for (int f = 0; f < 300 && !g.world->find("Player")->require<zavtik::Player>().isGameOver; ++f) {
            g.frames(1);
            nearest = std::min(nearest, first.position().z - camera.object().position().z);
            for (auto* bar : bars) {
                const auto& mesh = bar->require<engine::MeshRenderer>();
                if (!mesh.enabled() || mesh.material->color.a <= 0.0f) {
                    gone += bar == &first;
                    continue;
                }
                shown += bar == &first;
                const glm::mat4 m = bar->worldMatrix();
                for (float x : {-0.5f, 0.5f}) {
                    for (float y : {-0.5f, 0.5f}) {
                        for (float z : {-0.5f, 0.5f}) {
                            const glm::vec3 p = camera.worldToScreen(m * glm::vec4(x, y, z, 1.0f), {s.w, s.h});
                            if (p.z > 0) {
                                EXPECT_LT(p.y, counters) << "frame " << f;
                            }
                        }
                    }
                }
            }
        }
        EXPECT_LT(nearest, 10.0f);  // the camera came up to the first gantry
        EXPECT_GT(shown, 30);       // its bar was in sight on the way
        EXPECT_GT(gone, 30);        // and out of the way near it
    }
}
