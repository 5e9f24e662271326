// The castle's archers and their arrows once a run is over: no more shots, and every arrow
// gone when its flight ends, so a player idling on the end panel costs nothing.
#include <gtest/gtest.h>

#include "runner/player.h"
#include "world/archer_volley.h"
#include "world/arrow.h"
#include "world/enemy.h"
#include "world_fixture.h"

namespace test {
namespace {

TEST_F(LevelWorld, ArchersStopWhenTheRunHasEndedAndArrowsGoWhenTheirFlightEnds) {
    const struct {
        const char* how;
        bool levelComplete, gameOver;
    } cases[] = {{"at the castle", true, false}, {"after a hit", false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        engine::Template arrow{"Arrow", [](engine::World& w, engine::SceneObject* parent) -> engine::SceneObject& {
                                   auto& o = w.create("Arrow", parent);
                                   o.add<zavtik::Arrow>().speed = 10.0f;
                                   return o;
                               }};
        auto& archer = world.build([&]() -> engine::SceneObject& {
            auto& a = world.create("Archer");
            a.setPosition({0, 8, 100});
            auto& e = a.add<zavtik::Enemy>();
            e.arrowPrefab = arrow;
            e.firePoint = world.create("firePoint", &a).handle();
            a.add<zavtik::ArcherVolley>();
            return a;
        });
        // A stand-in for the runner: the component the archers look at, switched off.
        auto& player = world.build([&]() -> zavtik::Player& {
            auto& runner = world.create("Runner");
            runner.setTag("Player");
            runner.setPosition({0, 0, 90});
            auto& p = runner.add<zavtik::Player>();
            p.setEnabled(false);
            return p;
        });
        auto arrows = [&] {
            int n = 0;
            for (auto* o : world.roots()) n += o->name() == "Arrow";
            return n;
        };
        for (int i = 0; i < 150; ++i) world.frame(1 / 60.f);  // 2.5 s in range: shots at 0, 1.2, 2.4 s
        auto& volley = archer.require<zavtik::ArcherVolley>();
        EXPECT_EQ(volley.shotsFired(), 3);
        EXPECT_EQ(arrows(), 3);
        player.isLevelComplete = c.levelComplete;
        player.isGameOver = c.gameOver;
        for (int i = 0; i < 60 * 60; ++i) world.frame(1 / 60.f);  // a minute on the panel
        EXPECT_EQ(volley.shotsFired(), 3);
        EXPECT_EQ(arrows(), 0);  // each flew its 4 s and went
        for (auto* r : std::vector<engine::SceneObject*>(world.roots())) world.destroyNow(*r);
    }
}

}  // namespace
}  // namespace test
