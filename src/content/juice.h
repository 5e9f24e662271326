#pragma once
// The small touches that make a run feel alive, all cheap on software GL: a dust puff and a
// short lean on each lane change, stretch on the jump and squash with a puff on landing, a
// sparkle and a rising pitch on coins picked up one after another, a short white flash on a
// hit (besides the camera's shake), and a bump of the coin counters when coins arrive.
// All of them follow the game's scaled time (a paused run holds them) and none draws from
// the game's shared random generator. The saved "ReducedMotion" (1) switches every one off;
// the pause panel's MotionButton toggles it.
#include <string>

#include "engine/core/world.h"
#include "engine/render/particle_system.h"
#include "engine/ui/ui_rect.h"
#include "engine/ui/widgets.h"

namespace zavtik {

class Player;

class RunJuice : public engine::Component {
public:
    // --- scene
    engine::Handle<Player> player;
    engine::Handle<engine::ParticleSystem> dust;     // at the runner's feet
    engine::Handle<engine::ParticleSystem> sparkle;  // over the runner, for coin streaks
    engine::Handle<engine::Image> flash;             // full screen, clear when idle
    engine::Handle<engine::UiRect> runCounter;       // the play view's coin pill
    engine::Handle<engine::Text> runCounterText;
    engine::Handle<engine::UiRect> totalCounter;     // the saved coin total's panel
    engine::Handle<engine::Text> totalCounterText;

    static constexpr float kLeanDegrees = 11.0f;
    static constexpr float kLeanSeconds = 0.22f;
    static constexpr float kSquashSeconds = 0.2f;
    static constexpr float kStreakSeconds = 0.8f;  // coins closer than this count as one streak
    static constexpr float kPitchStep = 0.06f;
    static constexpr int kMaxStreakSteps = 8;
    static constexpr float kFlashSeconds = 0.18f;
    static constexpr float kBumpSeconds = 0.22f;

    static bool ReducedMotion(const engine::World& world);
    static void SetReducedMotion(const engine::World& world, bool on);

    float nextCoinPitch() const;

protected:
    void onEnabled() override;
    void onDisabled() override;
    void onLateFrame() override;

private:
    // What the effects follow, read once a frame.
    struct Seen {
        int coins = 0;  // the run's
        bool over = false;
        float vy = 0;   // the runner's upward speed
        std::string run, total;  // the counters' texts
    };

    void onMove(int direction);
    void settle();  // every effect back to rest
    void setCoinPitch(float pitch);
    void followModel(Player* p);  // the character's model, which a change of character swaps
    Seen see(const Player* p) const;
    void startEffects(const Player* p, const Seen& now, float dt);  // for what changed since the last frame
    void animate(float dt);

    float lean_ = 0, leanSign_ = 0;          // time left, side
    float squash_ = 0, squashAmount_ = 0;    // time left, + stretch (jump) / - squash (landing)
    float streakTimer_ = 0;
    int streak_ = 0;
    int lastCoins_ = 0;
    float flash_ = 0;
    float bumpRun_ = 0, bumpTotal_ = 0;
    std::string lastTotal_, lastRun_;
    float lastVy_ = 0;
    bool wasOver_ = false;
    bool reduced_ = false;
    engine::Handle<engine::SceneObject> model_;
};

// The runner's puff of dust ("dustPuff", at the feet) and its coin-streak sparkle
// ("coinSparkle", over the head): particle systems that only emit when told.
engine::ParticleSystem& juiceDust(engine::World& w, engine::SceneObject& runner);
engine::ParticleSystem& juiceSparkle(engine::World& w, engine::SceneObject& runner);

}  // namespace zavtik
