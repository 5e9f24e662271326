#pragma once
// The castle at the finish. When the runner ("Player") enters its trigger volume the flag
// rises to y = 10 in 0.5 s and fireworks go off at random spots high above the castle, one
// burst every 0.3 s of real time with its own bang, until a stop 5 s later.
//
// The firework routine is one routine per castle: stopping it keeps where it was, so a
// further arrival resumes it (its remaining time included); once its time has run out it
// does nothing more.
#include <vector>

#include "core/tasks.h"
#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/core/world.h"

namespace zavtik {

class Castel : public engine::Component {
public:
    // --- fields, in declaration order
    float timerTime = 20.0f;
    std::vector<engine::Template> crackers;
    std::vector<engine::ClipRef> crackersSound;  // parallel to crackers
    engine::Handle<engine::AudioSource> audioSource;
    engine::Handle<engine::SceneObject> flagObj;
    engine::RoutineId FireCaracker;  // the firework routine once started

    // The firework routine, not started.
    engine::Routine CrackerFire();
    // Waits `seconds` of real time, then calls OnComplete if it is set.
    engine::Routine WaitForTask(Task OnComplete, float seconds);

    static constexpr float kFlagHeight = 10.0f;
    static constexpr float kFlagSeconds = 0.5f;
    static constexpr float kFireworkSeconds = 5.0f;
    static constexpr float kBurstPause = 0.3f;

protected:
    void onFirstFrame() override;
    void onTriggerEntered(engine::Collider& other) override;

private:
    void startFireworks();
    void stopFireworks();
    engine::Routine prepared_;  // made at the first frame, started on the first arrival
    bool timerSet_ = false;
    float remaining_ = 0.0f;
};

}  // namespace zavtik
