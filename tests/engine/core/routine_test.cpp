/*
 * Covers routines, coroutines that a component owns and the world resumes. Host offers one routine
 * per kind of wait and logs each step it reaches, so the log shows how far a routine got.
 * startRoutine() runs the body up to its first wait and returns an id for asking about it or
 * stopping it. Later steps run only inside World::frame(), which is why the tests alternate frames
 * with checks on the log.
 */
#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/core/world.h"

using engine::World;

namespace {
constexpr float kDt = 0.1f;

// The routines are member functions that write to log after each wait, so they need a living Host
// whenever they resume.
struct Host : engine::Component {
    std::vector<std::string> log;
    engine::Routine frames() {
        log.push_back("start");
        co_await engine::nextFrame();
        log.push_back("frame1");
        co_await engine::nextFrame();
        log.push_back("frame2");
    }
    engine::Routine seconds(double s) {
        log.push_back("wait");
        co_await engine::waitRealSeconds(s);
        log.push_back("done");
    }
    engine::Routine endOfFrame() {
        co_await engine::endOfFrame();
        log.push_back("eof");
    }
    engine::Routine failing() {
        // Waiting first makes the throw happen while a frame resumes the routine, not inside
        // startRoutine().
        co_await engine::nextFrame();
        throw std::runtime_error("boom");
    }
};
}  // namespace

TEST(Routines, StartRunsTheFirstStepAtOnceAndFrameWaitsResumeOncePerFrame) {
    World w;
    auto& h = w.create("host").add<Host>();
    auto id = h.startRoutine(h.frames());
    EXPECT_EQ(h.log, (std::vector<std::string>{"start"}));
    EXPECT_TRUE(h.routineRunning(id));
    w.frame(kDt);
    EXPECT_EQ(h.log.back(), "frame1");
    w.frame(kDt);
    EXPECT_EQ(h.log.back(), "frame2");
    // Running off the end of the body ends the routine without a stop call.
    EXPECT_FALSE(h.routineRunning(id));
}

TEST(Routines, RealTimeWaitsIgnoreTheTimeScale) {
    World w;
    // Scaled time stands still, so only a wait on real time can finish.
    w.time().timeScale = 0.0f;
    auto& h = w.create("host").add<Host>();
    h.startRoutine(h.seconds(0.3));
    w.frame(kDt);
    w.frame(kDt);
    EXPECT_EQ(h.log.back(), "wait");
    w.frame(kDt);  // 0.3 s of real time have passed
    EXPECT_EQ(h.log.back(), "done");
}

TEST(Routines, EndOfFrameWaitResumesAfterTheLateHooksOfTheSameFrame) {
    struct Late : engine::Component {
        std::vector<std::string>* log = nullptr;
        void onLateFrame() override { log->push_back("late"); }
    };
    World w;
    auto& h = w.create("host").add<Host>();
    // Writes into the same log as the routine, which makes their order visible.
    auto& late = w.create("late").add<Late>();
    late.log = &h.log;
    w.frame(kDt);  // let Late start
    h.log.clear();
    struct Kick : engine::Component {
        Host* host = nullptr;
        bool done = false;
        // Starts the routine once, in the middle of a frame and before that frame's late hooks.
        void onFrame() override {
            if (!done) host->startRoutine(host->endOfFrame());
            done = true;
        }
    };
    w.create("kick").add<Kick>().host = &h;
    w.frame(kDt);  // Kick starts the routine in its frame hook: it resumes after this frame's late hooks
    w.frame(kDt);
    // The first frame gives "late" and then "eof"; the second only "late", as the routine has
    // ended.
    EXPECT_EQ(h.log, (std::vector<std::string>{"late", "eof", "late"}));
}

TEST(Routines, DisablingOrDestroyingTheOwnerEndsItsRoutines) {
    World w;
    auto& o = w.create("host");
    auto& h = o.add<Host>();
    auto a = h.startRoutine(h.seconds(1.0));
    o.setActive(false);
    EXPECT_FALSE(h.routineRunning(a));
    o.setActive(true);
    // 20 frames of 0.1 s make 2 s, twice the wait, so a routine that had survived would have
    // logged "done".
    for (int i = 0; i < 20; ++i) w.frame(kDt);
    EXPECT_EQ(h.log.back(), "wait");  // never resumed

    // This routine is waiting for the next frame when its owner is destroyed.
    auto b = h.startRoutine(h.frames());
    w.destroyNow(o);
    w.frame(kDt);  // no crash, nothing resumes on a dead owner
    (void)b;
}

TEST(Routines, StopAndErrorsEndTheRoutine) {
    World w;
    engine::LogCapture cap;
    auto& h = w.create("host").add<Host>();
    auto a = h.startRoutine(h.frames());
    h.stopRoutine(a);
    w.frame(kDt);
    // Stopped at its first wait, so "frame1" is never logged.
    EXPECT_EQ(h.log, (std::vector<std::string>{"start"}));
    auto b = h.startRoutine(h.failing());
    // The resume throws here. The routine ends, and the log holds both the message and the owner's
    // name.
    w.frame(kDt);
    EXPECT_FALSE(h.routineRunning(b));
    EXPECT_TRUE(cap.contains("boom"));
    EXPECT_TRUE(cap.contains("'host'"));
}

TEST(Routines, InactiveOwnerCannotStartOne) {
    World w;
    engine::LogCapture cap;
    auto& o = w.create("host");
    auto& h = o.add<Host>();
    o.setActive(false);
    auto id = h.startRoutine(h.frames());
    EXPECT_FALSE(id);
    // Not even "start" was logged: calling frames() only creates the routine, and its body waits
    // for startRoutine(), which refused it.
    EXPECT_TRUE(h.log.empty());
    EXPECT_TRUE(cap.contains("inactive"));
}
