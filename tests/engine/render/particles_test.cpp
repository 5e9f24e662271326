// Particle emission and life, simulated by the RenderWorld in the animation phase.
#include <gtest/gtest.h>

#include "engine/core/world.h"
#include "engine/render/particle_system.h"
#include "engine/render/render_world.h"

using namespace engine;

namespace {
// Steps small particle systems through world frames of a tenth of a second and checks counts,
// positions and playing state after each stretch. ParticleWorld supplies a world with its
// RenderWorld and systems that wait for play(). Settings are made before the first frame that
// should see them, because play() creates no particles itself; births, motion and deaths happen
// inside world.frame().
constexpr float kDt = 0.1f;

struct ParticleWorld {
    World world;
    ParticleWorld() { ensureRenderWorld(world); }
    ParticleSystem& add(const char* name = "Fx", glm::vec3 at = {0, 0, 0}) {
        auto& o = world.create(name);
        o.setPosition(at);
        auto& ps = o.add<ParticleSystem>();
        ps.playOnEnable = false;
        // Both ends of the range are equal, so every particle lives exactly one second and the
        // counts can be foretold.
        ps.lifetime = {1.0f, 1.0f};
        return ps;
    }
};
}  // namespace

TEST(Particles, BurstsGoOutOnTimeAndTheSystemEndsWhenTheyDie) {
    ParticleWorld pw;
    auto& ps = pw.add();
    ps.duration = 0.5f;
    ps.bursts = {{0.3f, 5}, {0.0f, 10}};  // out of order on purpose
    ps.play();
    EXPECT_TRUE(ps.isPlaying());
    EXPECT_EQ(ps.particleCount(), 0u);  // nothing before the next simulation step
    pw.world.frame(kDt);
    EXPECT_EQ(ps.particleCount(), 10u);
    pw.world.frame(kDt);
    pw.world.frame(kDt);
    pw.world.frame(kDt);  // t = 0.3
    EXPECT_EQ(ps.particleCount(), 15u);
    EXPECT_TRUE(ps.isPlaying());
    // Twelve frames have now run, so t = 1.1: the burst from 0 is gone, while the five born at 0.3
    // last until 1.3. Emission ended at 0.5, but the system counts as playing until its last
    // particle dies.
    for (int i = 0; i < 8; ++i) pw.world.frame(kDt);  // the first ten die at 1.0 s
    EXPECT_EQ(ps.particleCount(), 5u);
    EXPECT_FALSE(ps.isEmitting());
    EXPECT_TRUE(ps.isPlaying());
    for (int i = 0; i < 4; ++i) pw.world.frame(kDt);
    EXPECT_EQ(ps.particleCount(), 0u);
    EXPECT_FALSE(ps.isPlaying());
}

TEST(Particles, RateLoopsAndStop) {
    ParticleWorld pw;
    auto& ps = pw.add();
    ps.looping = true;
    ps.duration = 0.2f;
    ps.rateOverTime = 20;  // two per 0.1 s frame
    ps.bursts = {{0.0f, 1}};
    ps.play();
    for (int i = 0; i < 4; ++i) pw.world.frame(kDt);
    // Rate: 2 per frame after the first step; bursts at each cycle start (t = 0, 0.2, 0.4).
    EXPECT_GE(ps.particleCount(), 9u);
    EXPECT_LE(ps.particleCount(), 10u);
    ps.stop();
    EXPECT_FALSE(ps.isPlaying());
    std::size_t n = ps.particleCount();
    pw.world.frame(kDt);
    EXPECT_EQ(ps.particleCount(), n);  // no new ones, the old ones live on
    ps.stop(true);
    EXPECT_EQ(ps.particleCount(), 0u);
}

TEST(Particles, MoveWithGravityAndFollowTheirSpace) {
    ParticleWorld pw;
    auto& world = pw.add("World", {5, 0, 0});
    auto& local = pw.add("Local", {5, 0, 0});
    for (auto* ps : {&world, &local}) {
        ps->startSpeed = {0, 0};
        ps->gravity = 1.0f;
        ps->bursts = {{0, 1}};
        ps->lifetime = {5, 5};
        ps->play();
    }
    // Set after play() but still in time, since the particle is not born until the next frame.
    local.worldSpace = false;
    pw.world.frame(kDt);  // born
    pw.world.frame(kDt);
    pw.world.frame(kDt);
    ASSERT_EQ(world.particleCount(), 1u);
    EXPECT_EQ(world.particles()[0].position.x, 5.0f);
    // Gravity is a multiple of 9.81. The birth frame adds no motion, so three frames give 0.2 s of
    // fall and a speed of -1.962.
    EXPECT_NEAR(world.particles()[0].velocity.y, -9.81f * 0.2f, 1e-4f);
    EXPECT_LT(world.particles()[0].position.y, 0.0f);
    EXPECT_EQ(local.particles()[0].position.x, 0.0f);  // in the object's own space
    // Moving the emitter leaves world-space particles behind.
    world.object().setPosition({0, 0, 0});
    pw.world.frame(kDt);
    EXPECT_EQ(world.particles()[0].position.x, 5.0f);
}

TEST(Particles, PlayOnEnableAndDeactivationClears) {
    ParticleWorld pw;
    auto& o = pw.world.create("Fx");
    // Inactive before the component is added, so the burst can be set before the system is first
    // enabled. playOnEnable keeps its default here.
    o.setActive(false);
    auto& ps = o.add<ParticleSystem>();
    ps.bursts = {{0, 3}};
    EXPECT_FALSE(ps.isPlaying());
    o.setActive(true);
    EXPECT_TRUE(ps.isPlaying());
    pw.world.frame(kDt);
    EXPECT_EQ(ps.particleCount(), 3u);
    o.setActive(false);
    EXPECT_EQ(ps.particleCount(), 0u);
    EXPECT_FALSE(ps.isPlaying());
    EXPECT_TRUE(pw.world.subsystem<RenderWorld>()->particleSystems().empty());
}

TEST(Particles, ScaledTimeDrivesThemAndTheCapHolds) {
    ParticleWorld pw;
    auto& ps = pw.add();
    // The burst asks for ten; the six over the cap are dropped, not kept for later.
    ps.maxParticles = 4;
    ps.bursts = {{0, 10}};
    ps.lifetime = {1, 1};
    ps.play();
    // Stopped before the first frame: the burst at time 0 still goes out, and the 30 frames after
    // it, 3 s unscaled, must not age particles that live 1 s.
    pw.world.time().timeScale = 0.0f;
    pw.world.frame(kDt);
    EXPECT_EQ(ps.particleCount(), 4u);
    for (int i = 0; i < 30; ++i) pw.world.frame(kDt);
    EXPECT_EQ(ps.particleCount(), 4u);  // paused with the game
    EXPECT_EQ(ps.particles()[0].age, 0.0f);
}
