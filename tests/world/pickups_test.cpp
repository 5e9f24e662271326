// Piece controller (segments and coin lanes), coins meeting enemies, obstacle anchors.
#include <cstdint>

#include "engine/core/random.h"
#include "world/obstacle_generator.h"
#include "world/platform_size_controller.h"
#include "world_fixture.h"

namespace test {
namespace {

using engine::SceneObject;
using zavtik::PlatformSizeController;

// The world's generator starts from this seed in every test here, so a run of the file always
// draws the same numbers (the statistical checks below hold for it, and don't flake).
constexpr std::uint64_t kSeed = 20240611;

// Builds bare pieces so that the controller's random choices can be read from which segments,
// lanes and coins are active. Tests that loop over seeds reseed the generator themselves.
struct Pieces : LevelWorld {
    Pieces() { world.random().seed(kSeed); }
    // A piece root with `n` segments 10 apart and an end marker; returns the controller.
    PlatformSizeController& piece(int n) {
        // The controller is added before its segments exist. That works because it makes its
        // choices after the block has filled `platforms` and `endPoint`, and before build returns,
        // so tests can look at once.
        return world.build([&]() -> PlatformSizeController& {
            auto& root = world.create("piece");
            auto& c = root.add<PlatformSizeController>();
            for (int i = 0; i < n; ++i) {
                auto& s = world.create("seg", &root);
                s.setLocalPosition({0, 0, 10.0f * static_cast<float>(i)});
                for (int l = 0; l < 3; ++l) {
                    auto& g = world.create("group", &s);
                    // In lane group l, child l is the extra group; the tests index by lane twice
                    // to reach it.
                    for (int k = 0; k < 3; ++k) world.create(k == l ? "extra" : "coin", &g).setActive(false);
                    g.setActive(false);
                }
                c.platforms.push_back(s.handle());
            }
            auto& end = world.create("end", &root);
            // The extra 4 tells a marker that kept its place from one moved to a segment's end:
            // four segments end at 40, but the marker starts at 44.
            end.setLocalPosition({0, 0, 10.0f * static_cast<float>(n) + 4.0f});  // a gap after the last
            c.endPoint = end.handle();
            return c;
        });
    }
    // Returns the index of the active lane group, or -1 if there is none. It reads each group's
    // own flag, so it also works for a segment that is itself hidden.
    static int shownLane(SceneObject& seg) {
        int lane = -1;
        for (int l = 0; l < 3; ++l)
            if (seg.child(static_cast<std::size_t>(l)).activeSelf()) {
                EXPECT_EQ(lane, -1) << "one lane per segment";
                lane = l;
            }
        return lane;
    }
};

TEST_F(Pieces, ShowsALeadingRunOfSegmentsAndMovesTheEndMarkerToTheirEnd) {
    for (int seed = 0; seed < 30; ++seed) {
        world.random().seed(static_cast<unsigned>(seed));
        auto& c = piece(4);
        // Counts active segments from the front; the loop further down makes sure that nothing
        // after the first hidden one is active.
        int shown = 0;
        while (shown < 4 && c.platforms[static_cast<std::size_t>(shown)]->activeSelf()) ++shown;
        ASSERT_GE(shown, 1);
        for (int i = shown; i < 4; ++i) EXPECT_FALSE(c.platforms[static_cast<std::size_t>(i)]->activeSelf());
        // The marker stands where the next child after the last shown segment stands; after
        // the last segment that child is the marker itself, which keeps its place.
        const float expected = shown < 4 ? 10.0f * static_cast<float>(shown) : 44.0f;
        EXPECT_FLOAT_EQ(c.endPoint->position().z, expected);
        world.destroyNow(c.object());
    }
    // With a single segment there is nothing to hide: at least one must stay.
    auto& one = piece(1);
    EXPECT_TRUE(one.platforms[0]->activeSelf());
}

TEST_F(Pieces, EachRunOfFiveSegmentsSharesOneLaneAndItsExtraChoice) {
    bool sawExtra = false, sawNoExtra = false;
    for (int seed = 0; seed < 40; ++seed) {
        world.random().seed(static_cast<unsigned>(seed));
        auto& c = piece(7);
        // Seven segments make a full run, 0 to 4, and a short one, 5 and 6, so the cut-off at the
        // end of the piece is covered too.
        for (int run : {0, 5}) {
            auto& first = *c.platforms[static_cast<std::size_t>(run)];
            const int lane = shownLane(first);
            // Stops here if no lane shows, because -1 cast to size_t below would index far out of
            // range.
            ASSERT_GE(lane, 0);
            const bool extra = first.child(static_cast<std::size_t>(lane)).child(static_cast<std::size_t>(lane)).activeSelf();
            (extra ? sawExtra : sawNoExtra) = true;
            for (int i = run; i < std::min(run + 5, 7); ++i) {
                auto& seg = *c.platforms[static_cast<std::size_t>(i)];
                EXPECT_EQ(shownLane(seg), lane) << "segment " << i;  // hidden segments get coins too
                auto& group = seg.child(static_cast<std::size_t>(lane));
                EXPECT_EQ(group.child(static_cast<std::size_t>(lane)).activeSelf(), extra);
                // The plain coin groups were built inactive and must stay so; the controller may
                // only touch the extra one.
                for (int k = 0; k < 3; ++k) {
                    if (k == lane) continue;
                    EXPECT_FALSE(group.child(static_cast<std::size_t>(k)).activeSelf());
                }
            }
        }
        world.destroyNow(c.object());
    }
    // Without both outcomes among the seeds, the comparison above could pass with the choice stuck
    // on one value.
    EXPECT_TRUE(sawExtra);
    EXPECT_TRUE(sawNoExtra);
}

TEST_F(Pieces, AnEmptyPieceFailsWithoutMovingItsMarker) {
    // Starts before the piece is built, because the failure is logged during the build and does
    // not reach the caller.
    engine::LogCapture cap;
    auto& c = piece(0);
    // 10 * 0 + 4, the place where piece() put it.
    EXPECT_EQ(c.endPoint->position().z, 4.0f);
    EXPECT_TRUE(cap.contains("PlatformSizeController"));
}

TEST_F(LevelWorld, CoinsTouchingAnEnemyRemoveThemselvesAndOthersLeaveThem) {
    for (const char* tag : {"Enemy", "Player", "Ground"}) {
        SCOPED_TRACE(tag);
        // Keeps a handle, as the coin may be destroyed during the frames below.
        auto coin = coinAt({0, 1, 5}).handle();
        auto& other = world.create("other");
        other.setTag(tag);
        other.setPosition({0, 1, 5});
        other.add<engine::BoxCollider>();
        frames(2);
        // One side must be a std::string; comparing two char pointers would compare addresses, not
        // text.
        EXPECT_EQ(coin.alive(), std::string(tag) != "Enemy");
        world.destroyNow(other);
        if (coin) world.destroyNow(*coin);
    }
}

// Anchors read their JSON file by platform type and put one obstacle under themselves. Templates
// and data files have to be in place before the first frame, which is when the anchors fill.
struct Anchors : LevelWorld {
    Anchors() { world.random().seed(kSeed); }
    SceneObject& anchor(zavtik::PlatformType type, glm::vec3 at = {0, 0, 50}) {
        auto& a = world.create("anchor");
        a.setPosition(at);
        a.add<zavtik::PlatformObstacleGenreater>().platformType = type;
        return a;
    }
    void obstacles(std::initializer_list<const char*> names) {
        for (const char* n : names) world.registerTemplate(marker(n));
    }
};

TEST_F(Anchors, EveryGroupIsEquallyLikelyWhateverItsSize) {
    obstacles({"A", "B1", "B2", "B3"});
    // One group gives its type by name and the other by number; both spellings must load.
    dataFiles({{"obstacles/Type_1.json",
                R"({"obstacleTypeDatas": [{"obstacleType": "Round", "platforms": ["A"]},
                                          {"obstacleType": 3, "platforms": ["B1", "B2", "B3"]}]})"}});
    std::map<std::string, int> picks;
    // A group is drawn first, then a template within it: A should get 600 / 2 = 300 and each B 300
    // / 3 = 100. Drawing evenly from all four templates would give A only 150.
    for (int i = 0; i < 600; ++i) anchor(zavtik::PlatformType::Type_1);
    frames(1);
    for (auto* a : world.roots())
        if (a->name() == "anchor") {
            ASSERT_EQ(a->childCount(), 1u);
            ++picks[a->child(0).name()];
        }
    // The spread of A's count is about 12 and that of each B about 9, so both tolerances are close
    // to four times the spread.
    EXPECT_NEAR(picks["A"], 300, 45);
    for (const char* b : {"B1", "B2", "B3"}) EXPECT_NEAR(picks[b], 100, 35) << b;
}

TEST_F(Anchors, ClearCoinsWithinThreeOfTheOrigin) {
    obstacles({"A"});
    dataFiles({{"obstacles/Type_2.json", R"({"obstacleTypeDatas": [{"platforms": ["A"]}]})"}});
    // Radius 0.5: this sphere reaches in to 2.1, the other only to 3.3. The anchor stands at z 50,
    // so the distance is measured from the world's origin and not from the anchor.
    auto nearCoin = coinAt({0, 0, 2.6f}).handle();
    auto farCoin = coinAt({0, 0, 3.8f}).handle();
    anchor(zavtik::PlatformType::Type_2);
    frames(2);
    EXPECT_FALSE(nearCoin.alive());
    EXPECT_TRUE(farCoin.alive());
}

TEST_F(Anchors, AMissingOrBadAssetIsReportedAndOnlyThatAnchorStaysEmpty) {
    obstacles({"A"});
    struct Case {
        const char* text;  // nullptr: no file
        const char* problem;
    } cases[] = {
        {nullptr, "obstacles/Type_1.json: file not found"},
        {"{ not json", "obstacles/Type_1.json: not valid JSON"},
        {R"({"obstacleTypeDatas": [{"platforms": ["Nope"]}]})", "no obstacle template named 'Nope'"},
        {R"({"obstacleTypeDatas": [{"obstacleType": "Wobbly", "platforms": ["A"]}]})", "obstacleType must be one of"},
        {R"({"obstacleTypeDatas": []})", "Obstacle\\Type_1 has no obstacle groups"},
        {R"({"obstacleTypeDatas": [{"platforms": []}]})", "obstacle group 0 is empty"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.problem);
        if (c.text)
            dataFiles({{"obstacles/Type_1.json", c.text}, {"obstacles/Type_2.json", R"({"obstacleTypeDatas": [{"platforms": ["A"]}]})"}});
        else
            dataFiles({{"obstacles/Type_2.json", R"({"obstacleTypeDatas": [{"platforms": ["A"]}]})"}});
        engine::LogCapture cap;
        auto& bad = anchor(zavtik::PlatformType::Type_1);
        // Its file is valid in each case, so it shows that one anchor's bad data does not stop
        // another from filling.
        auto& good = anchor(zavtik::PlatformType::Type_2);
        frames(1);
        EXPECT_TRUE(cap.contains(c.problem));
        // One line for the designer: the anchor and the file's problem, no C++ type name.
        ASSERT_EQ(cap.lines().size(), 1u);
        // rfind with start position 0 can only match at the beginning, so 0 means that the line
        // starts with this text.
        EXPECT_EQ(cap.lines()[0].text.rfind("Obstacle anchor 'anchor' left empty: ", 0), 0u) << cap.lines()[0].text;
        EXPECT_FALSE(cap.contains("Genreater")) << cap.lines()[0].text;
        EXPECT_EQ(bad.childCount(), 0u);
        EXPECT_EQ(good.childCount(), 1u);
        world.destroyNow(bad);
        world.destroyNow(good);
        // The next dataFiles call only writes the files it is given; removing the folder keeps
        // this case's files out of the next one.
        std::filesystem::remove_all(tmp);
    }
}

}  // namespace
}  // namespace test
