/*
 * Drives an Animator with hand-picked frame lengths and counts the callbacks of its clip events.
 * Switching a parameter on starts the clip tied to it, each world frame moves the clip's time on,
 * and the events that time passes are fired. A plain clip then holds its end until the parameter
 * goes off, while a looping one wraps round and fires again.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/anim/animator.h"
#include "engine/core/log.h"
#include "engine/core/world.h"

using engine::Animator;

TEST(Animator, ParameterIdsComeFromTheNameAlone) {
    EXPECT_EQ(Animator::parameterId("Slide"), Animator::parameterId("Slide"));
    EXPECT_NE(Animator::parameterId("Slide"), Animator::parameterId("slide"));
    engine::World w;
    auto& a = w.create("m").add<Animator>();
    EXPECT_FALSE(a.getBool("Run"));  // never set: false
    a.setBool(Animator::parameterId("Run"), true);
    EXPECT_TRUE(a.getBool("Run"));
    a.setBool("Run", false);
    EXPECT_FALSE(a.getBool(Animator::parameterId("Run")));
    // The name and its id reach the same parameter, so setting it both ways still leaves one.
    EXPECT_EQ(a.parameterCount(), 1u);
}

TEST(Animator, AClipPlaysWhileItsParameterIsOnAndFiresItsEventsOncePerPlay) {
    engine::World w;
    auto& a = w.create("m").add<Animator>();
    int ends = 0, mids = 0;
    const int slide = Animator::parameterId("Slide");
    // The events are listed out of time order on purpose: the one at 0.5 comes before the one at
    // 0.2.
    a.addClip({"slide", slide, 0.5f, false, {{0.5f, "end", [&] { ++ends; }}, {0.2f, "mid", [&] { ++mids; }}}});
    w.frame(0.1f);
    EXPECT_FALSE(a.clipPlaying("slide"));
    a.setBool(slide, true);
    EXPECT_FLOAT_EQ(a.clipTime("slide"), 0.0f);
    // Four steps bring the clip to about 0.4, past the event at 0.2 but short of the one at 0.5.
    for (int i = 0; i < 4; ++i) w.frame(0.1f);
    EXPECT_EQ(mids, 1);
    EXPECT_EQ(ends, 0);
    w.frame(0.1f);
    EXPECT_EQ(ends, 1);
    for (int i = 0; i < 5; ++i) w.frame(0.1f);  // holds its end, no more events
    EXPECT_EQ(ends, 1);
    EXPECT_FLOAT_EQ(a.clipTime("slide"), 0.5f);
    a.setBool(slide, true);  // already on: no restart
    EXPECT_FLOAT_EQ(a.clipTime("slide"), 0.5f);
    a.setBool(slide, false);
    EXPECT_FALSE(a.clipPlaying("slide"));
    a.setBool(slide, true);
    // One long frame jumps over both events and the end, yet each fires once, taking both counts
    // from 1 to 2.
    w.frame(0.6f);
    EXPECT_EQ(mids, 2);
    EXPECT_EQ(ends, 2);
}

TEST(Animator, AnEventMayStopItsClipAndAThrowingOneIsLogged) {
    engine::LogCapture cap;
    engine::World w;
    auto& a = w.create("model").add<Animator>();
    const int p = Animator::parameterId("Slide");
    int after = 0;
    a.addClip({"slide", p, 0.3f, false,
               {{0.1f, "bad", [] { throw std::runtime_error("boom"); }},
                {0.3f, "stop", [&] { a.setBool(p, false); }},
                {0.3f, "after", [&] { ++after; }}}});
    a.setBool(p, true);
    // A single frame covers all three events. The throw at 0.1 does not escape it or keep the
    // event at 0.3 from running.
    w.frame(1.0f);
    EXPECT_TRUE(cap.contains("boom"));
    EXPECT_FALSE(a.clipPlaying("slide"));
    EXPECT_EQ(after, 0);  // the clip stopped before its later events
}

TEST(Animator, ALoopingClipRunsItsEventsEveryLoopAndThePoseSeesEachStep) {
    engine::World w;
    auto& a = w.create("m").add<Animator>();
    int steps = 0, loops = 0;
    float seen = 0;
    a.pose = [&](Animator&, float dt) {
        ++steps;
        seen += dt;
    };
    // Switched on before the clip is added, so the clip has to start from a parameter that is
    // already on.
    a.setBool("Run", true);
    a.addClip({"run", Animator::parameterId("Run"), 0.25f, true, {{0.0f, "step", [&] { ++loops; }}}});
    for (int i = 0; i < 10; ++i) w.frame(0.1f);
    EXPECT_EQ(steps, 10);
    EXPECT_NEAR(seen, 1.0f, 1e-5);
    EXPECT_EQ(loops, 5);  // at 0, 0.25, 0.5, 0.75 and 1.0
    // Ten steps make 1.0, exactly four loops of 0.25, so the time is back at the start.
    EXPECT_NEAR(a.clipTime("run"), 0.0f, 1e-4);
}
