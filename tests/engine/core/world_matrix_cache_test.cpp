// World matrices are kept between reads: every kind of change above or at an object must show
// in its next read, exactly as a matrix built from scratch.
#include <gtest/gtest.h>

#include <functional>
#include <glm/gtc/matrix_transform.hpp>
#include <string>
#include <vector>

#include "engine/core/world.h"

namespace {
using engine::SceneObject;

// Rebuilds the world matrix from local position, rotation and scale alone, recursing through
// parent() to the root, so no matrix kept between reads can enter the expected value.
glm::mat4 fromScratch(const SceneObject& o) {
    glm::mat4 m = glm::translate(glm::mat4(1.0f), o.localPosition()) * glm::mat4_cast(o.localRotation());
    m = glm::scale(m, o.localScale());
    // The parent's matrix goes on the left, so the object's own scale, rotation and translation
    // apply first.
    return o.parent() ? fromScratch(*o.parent()) * m : m;
}

TEST(WorldMatrixCache, EveryChangeAboveOrAtAnObjectShowsInItsNextRead) {
    engine::World w;
    auto& a = w.create("a");
    auto& b = w.create("b", &a);
    auto& c = w.create("c", &b);
    auto& other = w.create("other");
    other.setPosition({5, 0, 0});
    // The edits build on each other, so their order matters: "new parent moved" reaches c only
    // because the entry before it put b under other, and the last leaves the chain other, a, b, c.
    const std::vector<std::pair<std::string, std::function<void()>>> edits = {
        {"root moved", [&] { a.setLocalPosition({1, 2, 3}); }},
        {"middle turned", [&] { b.setLocalEulerAngles({0, 90, 0}); }},
        {"middle scaled", [&] { b.setLocalScale({2, 2, 2}); }},
        {"leaf moved in world space", [&] { c.setPosition({0, 0, 9}); }},
        {"root turned in world space", [&] { a.setRotation(glm::angleAxis(0.5f, glm::vec3(0, 0, 1))); }},
        {"middle reparented, world pose kept", [&] { b.setParent(&other); }},
        {"new parent moved", [&] { other.setLocalPosition({-3, 1, 0}); }},
        {"middle reparented, local pose kept", [&] { b.setParent(&a, false); }},
        {"root reparented under another", [&] { a.setParent(&other, false); }},
    };
    for (const auto& [what, edit] : edits) {
        (void)c.worldMatrix();  // cache everything first
        edit();
        // Compared without a tolerance, so even a rounding difference fails.
        EXPECT_EQ(c.worldMatrix(), fromScratch(c)) << what;
        EXPECT_EQ(b.worldMatrix(), fromScratch(b)) << what;
        // b stays c's parent throughout, so its matrix places c's local position.
        EXPECT_EQ(c.position(), glm::vec3(fromScratch(b) * glm::vec4(c.localPosition(), 1.0f))) << what;
    }
}

}  // namespace

// A run that never draws never takes the render world's list of moves: objects that moved and
// died must not pile up in it, scene after scene (headless memory stays flat over restarts).
TEST(MovesForRender, ObjectsThatDieWhileListedLeaveTheListWithTheirMemory) {
    engine::World w;
    w.trackMovesForRender(true);
    auto& keeper = w.create("keeper");
    for (int round = 0; round < 500; ++round) {
        for (int i = 0; i < 4; ++i) w.create("mover", &keeper).setPosition({float(i), 0, float(round)});
        keeper.setPosition({0, 0, float(round)});
        w.frame(1 / 60.0f);
        for (auto* c : std::vector<engine::SceneObject*>(keeper.children().begin(), keeper.children().end())) w.destroy(*c);
        w.frame(1 / 60.0f);
    }
    EXPECT_LE(w.movesForRenderListed(), 1u);  // the keeper, still alive and moved
    std::vector<engine::Handle<engine::SceneObject>> taken;
    w.takeMovesForRender(taken);
    EXPECT_EQ(taken.size(), 1u);
}
