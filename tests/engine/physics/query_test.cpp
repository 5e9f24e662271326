// Overlap-sphere queries and run-time resizing.
#include "physics_fixture.h"

namespace engine::testing {
namespace {

std::vector<std::string> namesOf(const std::vector<Collider*>& cs) {
    std::vector<std::string> out;
    for (auto* c : cs) out.push_back(c->object().name());
    return out;
}
using Strings = std::vector<std::string>;

struct QueryTest : PhysicsTest {
    SceneObject& ground = box("Ground", {0, 0, 0}, {4, 1, 10});
    SceneObject& coin = box("Coin", {0, 1.2f, 1}, {0.5f, 0.5f, 0.5f}, true);
    SceneObject& far = box("Far", {0, 0, 30}, {4, 1, 4});
    SceneObject& runner = capsuleBody("Runner", {0, 1.55f, 0});
    QueryTest() {
        coin.get<BoxCollider>()->setLayer(2);
        runner.get<CapsuleCollider>()->setLayer(1);
    }
};

TEST_F(QueryTest, FindsTriggersAndSolidsByTheirRealShapes) {
    EXPECT_EQ(namesOf(physics.overlapSphere({0, 0.8f, 1}, 0.5f)), (Strings{"Ground", "Coin"}));
    EXPECT_EQ(namesOf(physics.overlapSphere({0, 0.8f, 1}, 0.5f, kAllLayers, false)), Strings{"Ground"});
    EXPECT_EQ(namesOf(physics.overlapSphere({0, 0.8f, 1}, 0.5f, ~layerBit(2))), Strings{"Ground"});
    EXPECT_TRUE(physics.overlapSphere({0, 0, 20}, 3.0f).empty());
    // Near the ground box's corner: bounds overlap, the shapes don't.
    EXPECT_EQ(namesOf(physics.overlapSphere({2.4f, 0.9f, 5.4f}, 0.6f)), Strings{});
    EXPECT_EQ(namesOf(physics.overlapSphere({2.3f, 0.8f, 5.3f}, 0.6f)), Strings{"Ground"});
    EXPECT_THROW(physics.overlapSphere({0, 0, 0}, -1.0f), std::invalid_argument);
}

TEST_F(QueryTest, TheQueryingBodyIsLeftOutByMaskOrByObject) {
    // A ground probe at the runner's feet overlaps its own capsule too.
    const glm::vec3 feet = runner.position() - glm::vec3(0, 1.0f, 0);
    EXPECT_EQ(namesOf(physics.overlapSphere(feet, 0.2f)), (Strings{"Ground", "Runner"}));
    EXPECT_EQ(namesOf(physics.overlapSphere(feet, 0.2f, ~layerBit(1))), Strings{"Ground"});
    EXPECT_EQ(namesOf(physics.overlapSphere(feet, 0.2f, kAllLayers, true, &runner)), Strings{"Ground"});
    // Layers that do not collide are still seen by queries.
    physics.setLayersCollide(1, 0, false);
    EXPECT_EQ(namesOf(physics.overlapSphere(feet, 0.2f, layerBit(0))), Strings{"Ground"});
}

TEST_F(QueryTest, SeesObjectsMovedSinceTheLastStep) {
    step();
    // A level build moves pieces right after creating them and clears coins at once.
    far.setPosition({0, 0, 0.5f});
    coin.setPosition({0, 5, 0});
    EXPECT_EQ(namesOf(physics.overlapSphere({0, 0, 0.5f}, 0.4f)), (Strings{"Ground", "Far"}));
    EXPECT_EQ(namesOf(physics.overlapSphere({0, 5, 0}, 0.1f)), Strings{"Coin"});
    // A child follows its parent.
    SceneObject& piece = world.create("Piece");
    SceneObject& c2 = world.create("Coin2", &piece);
    c2.setLocalPosition({0, 0, 2});
    c2.add<SphereCollider>(0.3f).setTrigger(true);
    piece.setPosition({10, 0, 0});
    piece.setLocalScale(glm::vec3(2.0f));  // radius 0.6 at world scale, centre at x 10, z 4
    EXPECT_EQ(namesOf(physics.overlapSphere({10, 0, 4.5f}, 0.0f)), Strings{"Coin2"});
    EXPECT_EQ(namesOf(physics.overlapSphere({10, 0, 4.7f}, 0.0f)), Strings{});
}

TEST_F(PhysicsTest, ResizingABoxChangesWhatItOverlaps) {
    // The game-over volume, resized once the track length is known.
    SceneObject& gameOver = box("GameOver", {0, -3, 0}, {1, 1, 1}, true);
    SceneObject& marker = world.create("Marker");
    marker.setPosition({0, -3, 150});
    marker.add<Recorder>();
    marker.add<SphereCollider>(0.5f);
    step();
    EXPECT_TRUE(physics.overlapSphere({0, -3, 150}, 0.1f, kAllLayers, true, &marker).empty());
    auto& volume = *gameOver.get<BoxCollider>();
    const float zf = 200;
    volume.setSize({50, 1, zf});
    volume.setCentre({0, 0, zf * 0.5f + 50});
    EXPECT_EQ(namesOf(physics.overlapSphere({0, -3, 150}, 0.1f, kAllLayers, true, &marker)), Strings{"GameOver"});
    EXPECT_TRUE(physics.overlapSphere({0, -3, 0}, 0.1f).empty());  // the old place is empty now
    step();
    // Two unmoving volumes: the resize alone makes the pair.
    EXPECT_EQ(logOf(marker), Strings{"enter GameOver"});
    EXPECT_THROW(volume.setSize({1, 0, 1}), std::invalid_argument);
    volume.setSize({1, 1, 1});  // the small box is still at the far centre: it still overlaps
    step();
    EXPECT_EQ(logOf(marker), Strings{"enter GameOver"});
    volume.setCentre({0, 0, 0});
    step();
    EXPECT_EQ(logOf(marker), (Strings{"enter GameOver", "leave GameOver"}));
}

}  // namespace
}  // namespace engine::testing
