// The runner played as people play: quick opposite lane changes through every input, Up pressed
// again and again, and the height drawn on every frame of a jump.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "runner_fixture.h"

using test::RunnerWorld;
using zavtik::Direcation;

namespace {

constexpr float kFrame = 1.0f / 60.0f;

enum class Via { Keys, Pad, Strokes };

// Feeds one direction through the real input path of the player controller: a key or d-pad
// press, or a stroke (finger down one frame, moved past the threshold the next).
struct Player {
    RunnerWorld& r;
    Via via;
    void frame() { r.world->frame(kFrame); }
    void frames(int n) {
        for (int i = 0; i < n; ++i) frame();
    }
    // Feeds the events of the frame on which `d` fires; a stroke needs its press a frame before.
    void fire(Direcation d) {
        auto& in = r.world->input();
        if (via == Via::Strokes) {
            const glm::vec2 at{540, 960};
            const glm::vec2 step = d == Direcation::Left    ? glm::vec2(-60, 0)
                                   : d == Direcation::Right ? glm::vec2(60, 0)
                                   : d == Direcation::Up    ? glm::vec2(0, 60)
                                                            : glm::vec2(0, -60);
            in.feedPointerMove(at + step);
            in.feedPointerUp(at + step);  // a flick: the finger leaves on the frame it gets there
            frame();
            return;
        }
        static const char* keys[] = {"Left", "Right", "Up", "Down"};
        static const char* pad[] = {"PadLeft", "PadRight", "PadUp", "PadDown"};
        const char* k = (via == Via::Keys ? keys : pad)[static_cast<int>(d)];
        in.feedKey(k, true);
        frame();
        in.feedKey(k, false);
    }
    // Before `fire` of a stroke: the finger goes down (one frame).
    void prepare() {
        if (via != Via::Strokes) return;
        r.world->input().feedPointerDown({540, 960});
        frame();
    }
};

const char* name(Via v) { return v == Via::Keys ? "keys" : v == Via::Pad ? "d-pad" : "strokes"; }

void addController(RunnerWorld& r) { r.world->create("PlayerController").add<zavtik::PlayerController>(); }

}  // namespace

// Two lane changes `gap` frames apart, the second before the first has ended: the runner and
// the camera end exactly on the lane two steps from the start make, never between lanes.
TEST(RunnerPlay, QuickLaneChangesEndExactlyOnALaneWhateverTheTiming) {
    struct Case {
        float start;
        Direcation first, second;
        float lane;
    } const cases[] = {
        {0, Direcation::Left, Direcation::Right, 0},   {0, Direcation::Right, Direcation::Left, 0},
        {0, Direcation::Left, Direcation::Left, -3},   {3, Direcation::Left, Direcation::Left, -3},
        {-3, Direcation::Right, Direcation::Left, -3}, {3, Direcation::Right, Direcation::Left, 0},
    };
    for (Via via : {Via::Keys, Via::Pad, Via::Strokes}) {
        for (int gap = 1; gap <= 8; ++gap) {
            // One finger can't end a stroke and start the next on the same frame.
            if (via == Via::Strokes && gap < 2) continue;
            for (const Case& c : cases) {
                SCOPED_TRACE(testing::Message() << name(via) << ", " << gap << " frames apart, from " << c.start
                                                << " " << static_cast<int>(c.first) << " then "
                                                << static_cast<int>(c.second));
                RunnerWorld r;
                addController(r);
                r.start();
                Player p{r, via};
                if (c.start != 0) {  // settle in the starting lane first
                    const Direcation d = c.start < 0 ? Direcation::Left : Direcation::Right;
                    p.prepare();
                    p.fire(d);
                    p.frames(30);
                }
                ASSERT_NEAR(r.runnerObj().position().x, c.start, 1e-4);
                p.prepare();
                p.fire(c.first);
                if (via == Via::Strokes) {
                    p.frames(gap - 2);
                    p.prepare();
                } else {
                    p.frames(gap - 1);
                }
                p.fire(c.second);
                p.frames(30);
                // Physics may leave a rounding error on the body; a lane is a lane.
                EXPECT_NEAR(r.runnerObj().position().x, c.lane, 1e-4);
                EXPECT_EQ(r.player().newPos.x, c.lane);
                EXPECT_NEAR(r.camera().position().x, c.lane, 1e-4);
            }
        }
    }
}

namespace {
// The highest point of the runner's feet over the ground and the frames spent off it.
struct Leap {
    float peak = 0;
    int airborne = 0;
};

Leap jumpWithSecondUp(Via via, int gap) {
    RunnerWorld r;
    addController(r);
    r.start();
    Player p{r, via};
    const float ground = r.runnerObj().position().y;
    Leap leap;
    auto watch = [&](int n) {
        for (int i = 0; i < n; ++i) {
            p.frame();
            const float h = r.runnerObj().position().y - ground;
            leap.peak = std::max(leap.peak, h);
            leap.airborne += h > 0.05f;
        }
    };
    p.prepare();
    p.fire(Direcation::Up);
    if (gap > 0) {
        if (via == Via::Strokes) {
            watch(gap - 2);
            p.prepare();
        } else {
            watch(gap - 1);
        }
        p.fire(Direcation::Up);
    }
    watch(240);
    return leap;
}
}  // namespace

// One press is one jump: a second Up while the runner rises or falls adds nothing.
TEST(RunnerPlay, ASecondUpInTheAirDoesNothing) {
    for (Via via : {Via::Keys, Via::Strokes}) {
        const Leap one = jumpWithSecondUp(via, 0);
        ASSERT_GT(one.peak, 1.0f);
        ASSERT_GT(one.airborne, 10);
        for (int gap = 1; gap <= 10; ++gap) {
            if (via == Via::Strokes && gap < 2) continue;
            SCOPED_TRACE(testing::Message() << name(via) << ", second Up " << gap << " frames after the first");
            const Leap two = jumpWithSecondUp(via, gap);
            EXPECT_NEAR(two.peak, one.peak, 0.05f);
            EXPECT_NEAR(two.airborne, one.airborne, 2);
        }
    }
}

// Once landed, Up jumps again: the press is a jump, not a one-off.
TEST(RunnerPlay, UpAfterLandingJumpsAgain) {
    RunnerWorld r;
    addController(r);
    r.start();
    Player p{r, Via::Keys};
    const float ground = r.runnerObj().position().y;
    for (int jump = 0; jump < 3; ++jump) {
        SCOPED_TRACE(jump);
        p.fire(Direcation::Up);
        float peak = 0;
        for (int i = 0; i < 120; ++i) {
            p.frame();
            peak = std::max(peak, r.runnerObj().position().y - ground);
        }
        EXPECT_GT(peak, 1.0f);
        EXPECT_NEAR(r.runnerObj().position().y, ground, 0.05f);
    }
}

namespace {
// After the physics subsystem (added by the fixture): its render hook sees the drawn pose.
struct DrawnHeight : engine::Subsystem {
    engine::World* world = nullptr;
    std::vector<float> heights;
    void render() override {
        if (auto* o = world->findWithTag("Player")) heights.push_back(o->position().y);
    }
};
}  // namespace

// At 60 frames a second over 50 physics steps, the runner's drawn height changes on every
// frame of a jump; its simulated height does not (a step falls on only five frames of six).
TEST(RunnerPlay, AtSixtyFramesTheDrawnHeightChangesEveryFrameOfAJump) {
    RunnerWorld r;
    auto& seen = r.world->addSubsystem<DrawnHeight>();
    seen.world = r.world.get();
    r.start();
    const float ground = r.runnerObj().position().y;
    r.swipe(Direcation::Up);
    std::vector<float> simulated;
    seen.heights.clear();
    for (int i = 0; i < 120; ++i) {
        r.world->frame(kFrame);
        simulated.push_back(r.runnerObj().position().y);
    }
    ASSERT_EQ(seen.heights.size(), simulated.size());
    int inAir = 0, stillDrawn = 0, stillSimulated = 0;
    for (std::size_t i = 2; i < simulated.size(); ++i) {
        if (simulated[i] - ground < 0.1f || simulated[i - 1] - ground < 0.1f) continue;
        ++inAir;
        stillDrawn += seen.heights[i] == seen.heights[i - 1];
        stillSimulated += simulated[i] == simulated[i - 1];
    }
    EXPECT_GT(inAir, 30);
    EXPECT_EQ(stillDrawn, 0);
    EXPECT_GT(stillSimulated, 0);
}

// Each failing step of a hit is logged on its own; the game over was scheduled before any of
// them, so the run still ends on its panel.
TEST(RunnerPlay, AHitWhoseEffectsFailStillEndsOnThePanel) {
    for (bool volume : {false, true}) {
        SCOPED_TRACE(volume ? "enemy volume" : "enemy body");
        engine::LogCapture cap;
        RunnerWorld r;
        r.box("saw", "Enemy", {0, 1, 2}, {2, 2, 1}, volume);
        r.start();
        r.player().splashEffectPrefab = {};  // what a colour beyond the splash list used to leave
        r.seconds(6.5);
        EXPECT_TRUE(r.player().isGameOver);
        EXPECT_TRUE(cap.contains("Player: splash failed"));
        EXPECT_TRUE(r.panelOn("GameOverPanel"));
    }
}

// A slam (Down in the air) comes down at 16 units a second, a third of a unit per physics step:
// whenever it comes, the runner lands on the road, drawn and simulated, never in it.
TEST(RunnerPlay, ASlamLandsOnTheRoadNotInIt) {
    for (int after = 2; after <= 40; after += 2) {
        SCOPED_TRACE(testing::Message() << "Down " << after << " frames after Up");
        RunnerWorld r;
        auto& seen = r.world->addSubsystem<DrawnHeight>();
        seen.world = r.world.get();
        r.start();
        const float ground = r.runnerObj().position().y;
        ASSERT_NEAR(ground, 0.0f, 0.01f);
        r.swipe(Direcation::Up);
        float lowest = 0, lowestDrawn = 0;
        for (int i = 0; i < 150; ++i) {
            if (i == after) r.swipe(Direcation::Down);
            r.world->frame(kFrame);
            lowest = std::min(lowest, r.runnerObj().position().y);
        }
        for (float h : seen.heights) lowestDrawn = std::min(lowestDrawn, h);
        EXPECT_GT(lowest, ground - 0.02f);
        EXPECT_GT(lowestDrawn, ground - 0.02f);
        EXPECT_TRUE(r.player().isGrounded);
        EXPECT_NEAR(r.runnerObj().position().y, ground, 0.01f);
    }
}
