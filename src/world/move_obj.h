#pragma once
// Endless obstacle motions chosen by ObstacleType at the first frame: a side-to-side sweep
// between minX and maxX (Round, and Spikes not named "Obstacle_SpikeBall"), a pendulum swing
// of +-15 degrees about local z (Spikes on an object named exactly "Obstacle_SpikeBall"), or
// a punch that strikes to the local origin and pulls back to (2.6, 0, 0) (Boxing). Careat and
// Barrier stand still. Each step is one tween whose completion starts the next.
#include "core/tasks.h"
#include "core/types.h"
#include "engine/core/world.h"
#include "engine/tween/ease.h"

namespace zavtik {

// How far from the camera an obstacle's motion stays awake. The fog makes everything 150 units
// or more from the camera the fog colour, which is also the sky's (the renderer's fogEnd), and
// no moving part of an obstacle reaches farther than 10 units from where its motion started;
// so an obstacle asleep beyond 160 units is never seen, and it is brought up to date before
// it can be. Behind the camera the same distance applies.
inline constexpr float kWakeDistance = 160.0f;

// Lets the motion of `o` sleep while it is farther than kWakeDistance from the main camera
// (see engine::Tweens, "sleeping"); call it once its first tween has started.
void sleepWhenFar(engine::SceneObject& o);

class MoveObj : public engine::Component {
public:
    // --- fields, in declaration order
    float minX = 0.0f;
    float maxX = 0.0f;
    float speed = 0.5f;  // seconds per sweep
    engine::Ease ease = engine::Ease::Linear;
    ObstacleType obstacleType = ObstacleType::Careat;
    Task myTask;

    void SpikeBlead();
    void MoveRight();
    void MoveLeft();
    void SpikeBall();
    void Right_RotateSpikeBall();
    void Left_RotateSpikeBall();
    void BoxingPunch();
    void Hit();
    void ResetHit();

    static constexpr float kSwingDegrees = 15.0f;
    static constexpr float kSwingSeconds = 1.0f;
    static constexpr float kPunchReach = 2.6f;

protected:
    void onFirstFrame() override;
};

}  // namespace zavtik
