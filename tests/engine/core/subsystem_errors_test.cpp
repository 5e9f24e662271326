// A subsystem that throws in any phase of the frame: the error is logged once per throw with
// the subsystem and the phase, the other subsystems still run, and the frame completes,
// deferred destruction and scene reload included.
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "recorder.h"

namespace {

enum class Phase { Input, Fixed, Animate, Render, EndFrame, ObjectDestroyed };

// Throws in one phase, every time it is called there.
class Thrower : public engine::Subsystem {
public:
    explicit Thrower(Phase p) : phase_(p) {}
    const char* name() const override { return "probe"; }
    int throws = 0;

    void inputPhase(engine::Input&) override { maybeThrow(Phase::Input); }
    void fixedStep(float) override { maybeThrow(Phase::Fixed); }
    void animate(const engine::Time&) override { maybeThrow(Phase::Animate); }
    void render() override { maybeThrow(Phase::Render); }
    void endFrame() override { maybeThrow(Phase::EndFrame); }
    void objectDestroyed(engine::SceneObject&) override { maybeThrow(Phase::ObjectDestroyed); }

private:
    void maybeThrow(Phase p) {
        if (p != phase_) return;
        ++throws;
        throw std::runtime_error("boom");
    }
    Phase phase_;
};

// Added after the thrower: notes every phase it reaches.
class Witness : public engine::Subsystem {
public:
    std::vector<std::string> seen;
    void inputPhase(engine::Input&) override { seen.push_back("input"); }
    void fixedStep(float) override { seen.push_back("fixed"); }
    void animate(const engine::Time&) override { seen.push_back("animate"); }
    void render() override { seen.push_back("render"); }
    void endFrame() override { seen.push_back("end"); }
    void objectDestroyed(engine::SceneObject&) override { seen.push_back("destroyed"); }
};

int count(const std::vector<std::string>& v, const std::string& s) { return static_cast<int>(std::count(v.begin(), v.end(), s)); }

TEST(SubsystemErrors, AThrowInAnyPhaseIsLoggedWithItsPhaseAndTheFrameCompletes) {
    struct Case {
        Phase phase;
        const char* line;
        const char* witnessed;
    } cases[] = {
        {Phase::Input, "probe input phase: boom", "input"},
        {Phase::Fixed, "probe fixed step: boom", "fixed"},
        {Phase::Animate, "probe animate: boom", "animate"},
        {Phase::Render, "probe render: boom", "render"},
        {Phase::EndFrame, "probe end frame: boom", "end"},
        {Phase::ObjectDestroyed, "probe object destroyed: boom", "destroyed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        test::Journal j;
        engine::World w;
        auto& thrower = w.addSubsystem<Thrower>(c.phase);
        auto& witness = w.addSubsystem<Witness>();
        w.registerScene(0, [&j](engine::World& ww) { ww.create("scenery").add<test::Recorder>(j, "s"); });
        w.loadSceneNow(0);
        auto& keeper = w.create("keeper");
        w.makePersistent(keeper);
        auto doomed = w.create("doomed", &keeper).handle();
        auto oldScenery = w.find("scenery")->handle();

        engine::LogCapture cap;
        w.destroy(*doomed);
        w.loadScene(0);
        w.frame(w.time().fixedDeltaTime);  // one fixed step

        EXPECT_GT(thrower.throws, 0);
        EXPECT_EQ(cap.count(engine::LogLevel::Error, c.line), thrower.throws);
        EXPECT_EQ(static_cast<int>(cap.lines().size()), thrower.throws);
        EXPECT_GE(count(witness.seen, c.witnessed), 1);  // the next subsystem still ran
        EXPECT_FALSE(doomed.alive());                    // deferred destruction happened
        EXPECT_FALSE(oldScenery.alive());                // and the reload
        EXPECT_EQ(w.sceneLoads(), 2u);
        EXPECT_EQ(w.objectCount(), 2u);  // keeper and the new scenery
        EXPECT_EQ(count(witness.seen, "end"), 1);
        EXPECT_FALSE(w.inFrame());

        // A later frame runs in full; the new scenery has its first frame and frame hooks.
        j.lines.clear();
        w.frame(w.time().fixedDeltaTime);
        EXPECT_EQ(w.time().frameCount, 2u);
        EXPECT_EQ(count(witness.seen, "end"), 2);
        EXPECT_EQ(j.count("s.first"), 1);
        EXPECT_EQ(j.count("s.frame"), 1);
    }
}

}  // namespace
