/*
 * Drives PlayerController through a world's input, one frame per event, and checks which
 * directions its MoveDirecation event raises. The fixture subscribes a lambda that appends each
 * direction to `got`; a test feeds pointer or key events and compares the list. Since `got` keeps
 * growing, tests that loop over cases clear it first.
 */
#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "runner/player_controller.h"

using zavtik::Direcation;
using zavtik::PlayerController;

namespace {
struct SwipeFixture : ::testing::Test {
    engine::World w;
    PlayerController* pc = nullptr;
    std::vector<Direcation> got;
    // Only the address matters: it is the key that ties `remove` to the matching `add`.
    int owner = 0;
    SwipeFixture() {
        pc = &w.create("PlayerController").add<PlayerController>();
        PlayerController::MoveDirecation(w).add(&owner, [this](Direcation d) { got.push_back(d); });
        w.frame(1 / 60.f);  // first frame
    }
    // The subscribed lambda captures `this`, so it is removed here, while `w` and `got` are still
    // alive.
    ~SwipeFixture() override { PlayerController::MoveDirecation(w).remove(&owner); }
    void press(glm::vec2 p) {
        w.input().feedPointerDown(p);
        w.frame(1 / 60.f);
    }
    void move(glm::vec2 p) {
        w.input().feedPointerMove(p);
        w.frame(1 / 60.f);
    }
    void release(glm::vec2 p) {
        w.input().feedPointerUp(p);
        w.frame(1 / 60.f);
    }
};
}  // namespace

TEST_F(SwipeFixture, StrokesResolveInTheOrderUpRightDownLeft) {
    struct Case {
        glm::vec2 travel;
        std::vector<Direcation> expect;
    };
    // The threshold is 20 and ties follow the order in the test's name: {25, -25} is far enough
    // both right and down and gives Right, while {-25, -25} gives Down rather than Left.
    const Case cases[] = {
        {{0, 20}, {Direcation::Up}},        // exactly the threshold fires
        {{0, 19}, {}},
        {{19, -19}, {}},
        {{-25, 25}, {Direcation::Up}},      // up-left
        {{25, 25}, {Direcation::Up}},       // up-right
        {{25, -25}, {Direcation::Right}},   // down-right
        {{-25, -25}, {Direcation::Down}},   // down-left
        {{-30, 0}, {Direcation::Left}},
    };
    for (const auto& c : cases) {
        got.clear();
        glm::vec2 start{200, 300};
        press(start);
        move(start + c.travel);
        release(start + c.travel);
        EXPECT_EQ(got, c.expect) << "travel " << c.travel.x << "," << c.travel.y;
        EXPECT_FALSE(pc->isFingerDown);
    }
}

TEST_F(SwipeFixture, OneStrokeGivesOneDirectionAndLogsItsLine) {
    engine::LogCapture cap;
    press({100, 100});
    move({100, 120});
    move({100, 200});  // still held, further along: nothing more
    // 200 to the right would be a stroke of its own, but this touch has already given its
    // direction.
    move({300, 200});
    release({300, 200});
    EXPECT_EQ(got, (std::vector<Direcation>{Direcation::Up}));
    EXPECT_EQ(cap.count("Swipe UP"), 1);
    // A tap raises nothing and goes back to idle.
    press({50, 50});
    EXPECT_TRUE(pc->isFingerDown);
    release({50, 50});
    EXPECT_FALSE(pc->isFingerDown);
    EXPECT_EQ(got.size(), 1u);
}

TEST_F(SwipeFixture, ZeroThresholdFiresUpInTheFrameOfThePress) {
    // A press with no travel already meets a threshold of 0, and up comes first in the order, so
    // no move is needed.
    pc->pixleDistToDetect = 0;
    press({10, 10});
    EXPECT_EQ(got, (std::vector<Direcation>{Direcation::Up}));
}

TEST_F(SwipeFixture, WithoutSubscribersAStrokeStillLogsAndResets) {
    PlayerController::MoveDirecation(w).remove(&owner);
    engine::LogCapture cap;
    press({0, 0});
    move({0, -40});
    EXPECT_EQ(cap.count("Swipe DOWN"), 1);
    EXPECT_FALSE(pc->isFingerDown);
    // Subscribes again so that the destructor's `remove` has an entry to take out.
    PlayerController::MoveDirecation(w).add(&owner, [this](Direcation d) { got.push_back(d); });
}

TEST_F(SwipeFixture, ArrowKeysWasdAndThePadGiveTheSameDirections) {
    const std::pair<const char*, Direcation> keys[] = {
        {"Left", Direcation::Left}, {"D", Direcation::Right}, {"W", Direcation::Up}, {"PadDown", Direcation::Down}};
    for (auto [key, dir] : keys) {
        got.clear();
        w.input().feedKey(key, true);
        w.frame(1 / 60.f);
        w.frame(1 / 60.f);  // held: no repeat
        w.input().feedKey(key, false);
        w.frame(1 / 60.f);
        // A single entry shows that neither holding the key nor letting it go raises a second
        // direction.
        EXPECT_EQ(got, (std::vector<Direcation>{dir})) << key;
    }
}
