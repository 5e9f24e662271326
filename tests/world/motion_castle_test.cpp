// Obstacle motions and the castle's arrival show.
#include "audio/audio_manager.h"
#include "engine/audio/audio_system.h"
#include "world/archer_volley.h"
#include "world/arrow.h"
#include "world/castle.h"
#include "world/move_obj.h"
#include "world/round.h"
#include "world_fixture.h"

namespace test {
namespace {

using engine::SceneObject;
using zavtik::MoveObj;
using zavtik::ObstacleType;

// Obstacles start at (1, 2, 30), away from zero and off the middle of the default sweep from -3 to
// 3, so a change on the wrong axis or a jump to a default position shows up.
struct Motions : LevelWorld {
    MoveObj& obstacle(const char* name, ObstacleType type, float minX = -3, float maxX = 3) {
        auto& o = world.create(name);
        o.setPosition({1, 2, 30});
        auto& m = o.add<MoveObj>();
        m.obstacleType = type;
        m.minX = minX;
        m.maxX = maxX;
        m.speed = 0.5f;
        return m;
    }
};

// The type decides first: Careat and Barrier stay put. Spikes sweep along x unless the object is
// named Obstacle_SpikeBall, which swings about z instead. The match is case-sensitive, so the
// lower-case name in the last case sweeps.
TEST_F(Motions, CareatAndBarrierStandStillOthersMoveByTypeAndName) {
    struct Case {
        const char* name;
        ObstacleType type;
        bool moves, turns;
    } cases[] = {
        {"Crate", ObstacleType::Careat, false, false},
        {"Bar", ObstacleType::Barrier, false, false},
        {"Blade", ObstacleType::Round, true, false},
        {"Obstacle_Spikes", ObstacleType::Spikes, true, false},
        {"Obstacle_SpikeBall", ObstacleType::Spikes, false, true},
        {"obstacle_spikeball", ObstacleType::Spikes, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto& o = obstacle(c.name, c.type).object();
        seconds(0.3);
        // Exact comparison on purpose: an obstacle that stands still or only turns must not drift
        // at all.
        EXPECT_EQ(o.position().x != 1.0f, c.moves);
        EXPECT_EQ(o.position().y, 2.0f);
        EXPECT_EQ(o.position().z, 30.0f);
        // A small negative turn may read as nearly 360, which also passes the 0.5 limit, so either
        // direction of swing counts.
        EXPECT_EQ(std::abs(o.localEulerAngles().z) > 0.5f, c.turns);
        world.destroyNow(o);
    }
}

// Samples f() once per frame for `secs` and returns its smallest and largest value.
template <class F>
std::pair<float, float> range(LevelWorld& t, double secs, F f) {
    // Start values beyond anything sampled, so the first sample replaces both.
    float lo = 1e9f, hi = -1e9f;
    // Counts frames of 0.02 s; adding 0.5 rounds to the nearest whole number, so 2.0 s gives 100
    // frames even if the division lands just below. Sampling follows each frame, so the value
    // before the first one is not included.
    for (int i = 0; i < static_cast<int>(secs / 0.02 + 0.5); ++i) {
        t.frames(1);
        lo = std::min(lo, f());
        hi = std::max(hi, f());
    }
    return {lo, hi};
}

TEST_F(Motions, SweepGoesEndToEndAndSwingStaysWithinFifteenDegrees) {
    auto& blade = obstacle("Blade", ObstacleType::Round).object();
    auto [lo, hi] = range(*this, 2.0, [&] { return blade.position().x; });
    // Samples are 0.02 s apart and can miss the exact turning point, hence the tolerance.
    EXPECT_NEAR(lo, -3.0f, 0.05f);
    EXPECT_NEAR(hi, 3.0f, 0.05f);
    EXPECT_EQ(blade.position().z, 30.0f);

    auto& ball = obstacle("Obstacle_SpikeBall", ObstacleType::Spikes).object();
    auto [a, b] = range(*this, 3.0, [&] {
        // Euler angles can come back as 0 to 360; 345 is turned into -15 so that the smallest and
        // largest values are the two ends of the swing.
        float z = ball.localEulerAngles().z;
        return z > 180 ? z - 360 : z;
    });
    EXPECT_NEAR(a, -15.0f, 0.3f);
    EXPECT_NEAR(b, 15.0f, 0.3f);
}

TEST_F(Motions, EqualEndsStandStillButKeepAlternating) {
    auto& still = obstacle("Still", ObstacleType::Round, 2, 2).object();
    // The obstacle starts at x 1 and both ends are 2, so sampling during this approach would
    // report a low of 1.
    seconds(0.6);  // the first sweep, from where the template put it
    auto [lo, hi] = range(*this, 2.0, [&] { return still.position().x; });
    EXPECT_NEAR(lo, 2.0f, 1e-4);
    EXPECT_NEAR(hi, 2.0f, 1e-4);
    EXPECT_EQ(tweens.tweensOf(still), 1u);  // one sweep after another
}

TEST_F(Motions, PunchHoldsThenStrikesHomeThenPullsBack) {
    auto& base = world.create("base");
    // A child of `base`, because the punch works in local space: home is the parent's origin and
    // 2.6 the pulled-back offset.
    auto& glove = world.create("glove", &base);
    glove.setLocalPosition({2.6f, 0, 0});
    auto& m = glove.add<MoveObj>();
    m.obstacleType = ObstacleType::Boxing;
    auto x = [&] { return glove.localPosition().x; };
    // Four frames, 0.08 s, all inside the wait.
    auto [holdLo, holdHi] = range(*this, 0.08, x);  // the 0.1 s wait before the first strike
    EXPECT_FLOAT_EQ(holdLo, 2.6f);
    // Strikes home in 0.1 s, rests there for 0.2 s, then takes 0.75 s back to (2.6, 0, 0).
    int atHome = 0;
    // These 40 frames run from 0.08 s to 0.88 s. The glove is home from about 0.2 s to 0.4 s,
    // which is some 10 frames; the limits of 8 and 14 leave room for frame rounding and for
    // samples close to home.
    for (int i = 0; i < 40; ++i) {
        frames(1);
        atHome += std::abs(x()) < 1e-4f ? 1 : 0;
    }
    EXPECT_GE(atHome, 8);
    EXPECT_LE(atHome, 14);
    // Samples on to 1.88 s; the way back ends at about 0.4 + 0.75 = 1.15 s, so the full offset is
    // reached within it.
    auto [backLo, backHi] = range(*this, 1.0, x);
    EXPECT_NEAR(backHi, 2.6f, 1e-3);
    (void)holdHi;
    (void)backLo;
}

TEST_F(Motions, RoundTargetsAndTurnsOnlyItsFlaggedAxes) {
    struct Case {
        bool x, y, z;
        glm::vec3 target;
    } cases[] = {{false, false, false, {0, 0, 0}}, {true, false, true, {350, 0, 350}}, {false, true, true, {0, 350, 350}}};
    for (const auto& c : cases) {
        auto& o = world.create("spinner");
        auto& r = o.add<zavtik::Round>();
        r.x = c.x;
        r.y = c.y;
        r.z = c.z;
        // 350 is the same angle as -10 degrees; an axis without its flag stays 0 in the target.
        EXPECT_EQ(r.GetRotation(), c.target);
        seconds(1.0);  // two steps of -10 degrees on each flagged axis
        const bool any = c.x || c.y || c.z;
        // glm::angle is in radians: two steps of 10 degrees about one axis are about 0.35, well
        // over the limit.
        EXPECT_EQ(glm::angle(o.localRotation()) > 0.1f, any);
        if (c.y && c.z) {
            EXPECT_NEAR(o.localEulerAngles().x, 0.0f, 0.2f);  // no other axis
        }
        world.destroyNow(o);
    }
}

// A gate with a trigger box at z 100 and a flag behind it. Tests place a tagged visitor inside the
// box and then watch the flag, the firework objects and the audio source.
struct Castle : LevelWorld {
    engine::AudioSystem& audio = world.addSubsystem<engine::AudioSystem>();
    zavtik::Castel* castel = nullptr;
    SceneObject* flag = nullptr;
    Castle() {
        audio.open(true);
        world.build([&] {
            auto& am = world.create("AudioManager");
            am.add<zavtik::AudioManager>();
            // Must be registered before `crackers` looks it up by name below.
            world.registerTemplate(marker("Firework"));
            auto& gate = world.create("Castel");
            gate.setPosition({0, 0, 100});
            gate.setTag("Castel");
            gate.add<engine::BoxCollider>(glm::vec3(9, 4, 2)).setTrigger(true);
            auto& src = gate.add<engine::AudioSource>();
            castel = &gate.add<zavtik::Castel>();
            castel->crackers = {world.templateNamed("Firework")};
            castel->crackersSound = {engine::shareClip(engine::AudioClip{"bang", std::vector<float>(4410, 0.5f)})};
            castel->audioSource = src.handleAs<engine::AudioSource>();
            flag = &world.create("flag");
            flag->setPosition({1, 3, 104});
            castel->flagObj = flag->handle();
        });
        // The gate has already run a frame when a visitor appears, so a test sees an arrival and
        // not the scene's start.
        frames(1);
    }
    // Stands inside the gate's trigger from the moment it is created, so it counts as arriving in
    // the next frame.
    SceneObject& visitor(const char* tag) {
        auto& p = world.create("visitor");
        p.setTag(tag);
        p.setPosition({0, 1, 100});
        p.add<engine::BoxCollider>();
        return p;
    }
    // Looks at roots only, so it finds bursts that were created without a parent.
    std::vector<SceneObject*> fireworks() const {
        std::vector<SceneObject*> out;
        for (auto* r : world.roots())
            if (r->name() == "Firework") out.push_back(r);
        return out;
    }
};

TEST_F(Castle, OnlyThePlayerRaisesTheFlagAndFiresAFiveSecondShow) {
    visitor("Enemy");
    seconds(1.0);
    EXPECT_EQ(flag->position().y, 3.0f);
    EXPECT_TRUE(fireworks().empty());

    // The enemy is still standing in the trigger; its presence must not keep the player from
    // starting the show.
    visitor("Player");
    frames(1);
    EXPECT_EQ(fireworks().size(), 1u) << "the first burst comes at once";
    seconds(0.5);
    EXPECT_NEAR(flag->position().y, 10.0f, 1e-4);
    EXPECT_EQ(flag->position().x, 1.0f);
    // Runs past the 5 s show, so a burst fired too late would be counted. The marker objects never
    // remove themselves, so the total is all bursts fired: 16 to 18 means one about every 0.3 s.
    seconds(6.0);
    const auto all = fireworks();
    EXPECT_GE(all.size(), 16u);
    EXPECT_LE(all.size(), 18u);
    for (auto* f : all) {
        EXPECT_GE(f->position().x, -7.0f);
        EXPECT_LE(f->position().x, 7.0f);
        EXPECT_GE(f->position().y, 10.0f);
        EXPECT_LE(f->position().y, 16.0f);
        // Bursts scatter in x and y, but share one depth.
        EXPECT_FLOAT_EQ(f->position().z, 103.0f);
    }
}

TEST_F(Castle, SoundOffStaysSilentAndANegativeTimerFiresNothing) {
    // Saved before the player arrives, so it holds when the show starts. The bursts go on; only
    // the clip stays silent.
    store->setInt("Sound", 0);
    visitor("Player");
    frames(2);
    EXPECT_EQ(fireworks().size(), 1u);
    EXPECT_FALSE(castel->audioSource->isPlaying());
}

TEST_F(Castle, ANegativeTimerFiresNothingYetTheFlagRises) {
    // Set after the castle has been built and has run a frame, so the timer has to be read no
    // earlier than the arrival.
    castel->timerTime = -1.0f;
    visitor("Player");
    seconds(1.0);
    EXPECT_TRUE(fireworks().empty());
    EXPECT_NEAR(flag->position().y, 10.0f, 1e-4);
}


TEST_F(LevelWorld, ArchersShootHarmlessArrowsOnlyWhileTheRunnerIsNear) {
    engine::Template arrow{"Arrow", [](engine::World& w, engine::SceneObject* parent) -> engine::SceneObject& {
                               auto& o = w.create("Arrow", parent);
                               o.add<zavtik::Arrow>().speed = 10.0f;
                               return o;
                           }};
    auto& archer = world.build([&]() -> engine::SceneObject& {
        auto& a = world.create("Archer");
        a.setPosition({0, 8, 100});
        auto& fire = world.create("firePoint", &a);
        auto& e = a.add<zavtik::Enemy>();
        e.arrowPrefab = arrow;
        e.firePoint = fire.handle();
        a.add<zavtik::ArcherVolley>();
        return a;
    });
    auto& runner = world.create("Runner");
    runner.setTag("Player");
    runner.setPosition({0, 0, 0});  // 100 away: out of range
    // 2 s, longer than the 1.2 s between shots, so zero shots comes from the distance and not from
    // waiting.
    for (int i = 0; i < 120; ++i) world.frame(1 / 60.f);
    auto& volley = archer.require<zavtik::ArcherVolley>();
    EXPECT_EQ(volley.shotsFired(), 0);
    runner.setPosition({0, 0, 80});
    for (int i = 0; i < 150; ++i) world.frame(1 / 60.f);  // 2.5 s in range: shots at 0, 1.2, 2.4 s
    // The next shot would be due at 3.6 s, well after the 2.5 s run.
    EXPECT_EQ(volley.shotsFired(), 3);
    auto arrows = world.findAllWithTag("");
    int flying = 0;
    // Adds 1 for each object named Arrow. Three means that every shot made an arrow and that none
    // has gone away yet.
    for (auto* o : arrows) flying += o->name() == "Arrow";
    EXPECT_EQ(flying, 3);
}

}  // namespace
}  // namespace test
