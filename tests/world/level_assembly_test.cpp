// The level manager: hand-built levels by number, generated tracks from level 9 on.
#include "world/platform_manager.h"
#include "world/platform_size_controller.h"
#include "world_fixture.h"

namespace test {
namespace {

using engine::SceneObject;
using engine::World;
using zavtik::PlatformManager;
using zavtik::PlatformSizeController;

// Segment origins and end markers are multiples of this, offset only by a piece's startZ. The
// start piece, 2 segments from z -5, gets its marker at 15. Such sums are exact in float, so the
// tests can compare positions with EXPECT_EQ.
constexpr float kSeg = 10.0f;

// A piece of `segments` segments of kSeg, each with three coin groups (the group of lane l
// holding its extra group at index l), and an end marker; optional coin at the piece origin.
engine::Template piece(const std::string& name, int segments, float startZ = 0.0f) {
    // Captures by copy: the template is kept in the manager's list and run after this function has
    // returned, when references to the parameters would dangle.
    return {name, [=](World& w, SceneObject* parent) -> SceneObject& {
                auto& root = w.create(name, parent);
                root.setLocalPosition({0, 0, startZ});
                auto& c = root.add<PlatformSizeController>();
                for (int i = 0; i < segments; ++i) {
                    auto& s = w.create("seg" + std::to_string(i), &root);
                    s.setLocalPosition({0, 0, kSeg * static_cast<float>(i)});
                    for (int l = 0; l < 3; ++l) {
                        auto& g = w.create("group" + std::to_string(l), &s);
                        // Everything starts inactive, so whatever coins show later were switched
                        // on by the controller.
                        for (int k = 0; k < 3; ++k) w.create(k == l ? "extra" : "coin", &g).setActive(false);
                        g.setActive(false);
                    }
                    c.platforms.push_back(s.handle());
                }
                // Created after the segments, so that it is the root's last child: the tests find
                // a piece's end through children().back().
                auto& end = w.create("end", &root);
                end.setLocalPosition({0, 0, kSeg * static_cast<float>(segments)});
                c.endPoint = end.handle();
                return root;
            }};
}

struct LevelAssembly : LevelWorld {
    engine::SceneObject* gameOver = nullptr;
    // `pfSize` is how many middle pieces a track gets, `middles` how many different templates they
    // are drawn from. The fields are filled inside the build block, and the tests read the
    // finished track as soon as it returns, without running a frame.
    PlatformManager& manager(int level, int pfSize = 8, int middles = 2) {
        // The saved level has to be in the store before the manager is built, since that decides
        // which kind of level is placed.
        shell(level);
        return world.build([&]() -> PlatformManager& {
            gameOver = &world.create("GameOver");
            auto& box = gameOver->add<engine::BoxCollider>();
            box.setTrigger(true);
            auto& m = world.create("PlatformManager").add<PlatformManager>();
            m.platforms.push_back(piece("Start", 2, -5.0f));
            for (int i = 1; i <= middles; ++i) m.platforms.push_back(piece("Middle" + std::to_string(i), 3));
            m.finishPlatform = marker("Finish");
            m.pfSize = pfSize;
            m.gameOverObj = box.handleAs<engine::BoxCollider>();
            // Eight hand-built entries make level 9 the first number without one.
            for (int i = 1; i <= 8; ++i) m.levelPrefab.push_back(marker("Level" + std::to_string(i)));
            return m;
        });
    }
    SceneObject* root(const std::string& name) {
        for (auto* r : world.roots())
            if (r->name() == name) return r;
        return nullptr;
    }
};

TEST_F(LevelAssembly, HandBuiltLevelsPlaceTheirEntryAndLevelNineIsTheFirstGenerated) {
    manager(8);
    EXPECT_NE(root("Level8"), nullptr);
    // The entry stands as a root of the world, not as a child of the manager.
    EXPECT_EQ(world.find("PlatformManager")->childCount(), 0u);
    // The hand-built level brings its own game-over volume: the scene's stays as it was.
    EXPECT_EQ(gameOver->require<engine::BoxCollider>().size(), glm::vec3(1.0f));
}

TEST_F(LevelAssembly, LevelNineJoinsStartMiddlesAndFinishEndToEnd) {
    // The seed varies which middle pieces are drawn and how many segments each one shows, so the
    // joins are checked at many different end markers.
    for (int seed = 0; seed < 20; ++seed) {
        world.random().seed(static_cast<unsigned>(seed));
        auto& m = manager(9, 4);
        auto& kids = m.object().children();
        // Start, four middle pieces and finish.
        ASSERT_EQ(kids.size(), 6u);
        EXPECT_EQ(kids.front()->name(), "Start");
        EXPECT_EQ(kids.back()->name(), "Finish");
        // Covers indices 1 to 4 of the six children, the middle pieces; the finish is compared
        // after the loop.
        for (std::size_t i = 1; i + 1 < kids.size(); ++i) {
            EXPECT_NE(kids[i]->name(), "Start") << "the start piece is never a middle piece";
            // Each piece begins where the last one's end marker stands.
            EXPECT_EQ(kids[i]->position(), kids[i - 1]->children().back()->position());
        }
        EXPECT_EQ(kids.back()->position(), kids[kids.size() - 2]->children().back()->position());
        // The world outlives the iteration, and the next manager() call builds its own manager,
        // volume and shell.
        world.destroyNow(m.object());
        world.destroyNow(*gameOver);
        world.destroyNow(*world.find("UIManager"));
    }
}

TEST_F(LevelAssembly, WithNoMiddlePiecesTheFinishStandsAtTheStartsEndMarker) {
    auto& m = manager(12, 0);
    ASSERT_EQ(m.object().childCount(), 2u);
    auto& start = m.object().child(0);
    EXPECT_EQ(m.object().child(1).position(), start.require<PlatformSizeController>().endPoint->position());
}

TEST_F(LevelAssembly, GameOverVolumeSpansTheTrackFromItsOwnFrame) {
    auto& m = manager(9, 3);
    // If every segment shows, the finish stands at -5 + 20 + 3 * 30 = 105, which gives a depth of
    // 105 and a centre at 102.5.
    const float zf = m.object().children().back()->position().z;
    auto& box = gameOver->require<engine::BoxCollider>();
    EXPECT_EQ(box.size(), glm::vec3(50.0f, 1.0f, zf));
    EXPECT_EQ(box.centre(), glm::vec3(0.0f, 0.0f, zf * 0.5f + 50.0f));
}

TEST_F(LevelAssembly, StartAreaCoinsAreClearedOnGeneratedLevelsOnly) {
    for (int level : {9, 5}) {
        SCOPED_TRACE(level);
        // Radius 0.5: this sphere starts at 14.1, the one at 16 starts at 15.5 and stays out of
        // reach. Both must exist before the manager is built, as the clearing is part of
        // assembling the level.
        auto& nearCoin = coinAt({0, 0, 14.6f});  // its sphere reaches within 15
        auto& farCoin = coinAt({0, 0, 16.0f});
        // Handles, because a reference to a cleared coin would dangle after the frame; get() gives
        // null for one that is gone.
        auto nearRef = nearCoin.handle(), farRef = farCoin.handle();
        auto& m = manager(level);
        frames(1);  // destroyed objects go at the end of the frame
        EXPECT_EQ(nearRef.alive(), level < 9);
        EXPECT_TRUE(farRef.alive());
        for (auto* o : {nearRef.get(), farRef.get(), &m.object(), gameOver, world.find("UIManager")})
            if (o) world.destroyNow(*o);
        // Walks a copy of the list, since destroying a root changes the original.
        for (auto* r : std::vector<SceneObject*>(world.roots())) world.destroyNow(*r);
    }
}

TEST_F(LevelAssembly, BadConfigurationIsLoggedAndPlacesNoTrack) {
    struct Case {
        int level;
        int middles;
        int pfSize;
        const char* what;
    } cases[] = {{9, 0, 8, "no middle piece"},  // a saved level below 1 reads as 1 (tests/content/saved_values)
                 {9, 2, 2000000000, "PFInstantiate: 2000000000 middle pieces asked for, a level has at most 100"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Has to be listening before the manager is built, as the message is logged during the
        // build.
        engine::LogCapture cap;
        // The cases list `middles` before `pfSize`; manager() takes them the other way round.
        auto& m = manager(c.level, c.pfSize, c.middles);
        EXPECT_TRUE(cap.contains(c.what));
        EXPECT_LE(m.object().childCount(), 1u);  // at most the start piece
        for (auto* r : std::vector<SceneObject*>(world.roots())) world.destroyNow(*r);
    }
}

}  // namespace
}  // namespace test
