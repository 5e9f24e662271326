/*
 * Keeps obstacles moving by chaining tweens: each motion method starts one tween, and its
 * completion calls the opposite method. The first frame picks the motion by obstacle type, starts
 * it, and then registers the object for sleeping when far from the camera. No per-frame code is
 * involved, so a motion lasts only as long as each completion starts the next step.
 */
#include "world/move_obj.h"

#include "engine/core/random.h"
#include "engine/tween/tweens.h"

namespace zavtik {

void sleepWhenFar(engine::SceneObject& o) {
    auto* tw = o.world().subsystem<engine::Tweens>();
    if (!tw) return;
    // The zone belongs to the tween subsystem and is shared, so it is set only when its centre is
    // not alive. Without a main camera it stays unset and the next call tries again.
    if (!tw->wakeZoneCentre().alive())
        if (auto* camera = o.world().mainCamera()) tw->setWakeZone(camera->handle(), kWakeDistance);
    tw->sleepWhenFar(o);
}

void MoveObj::onFirstFrame() {
    switch (obstacleType) {
        case ObstacleType::Round: myTask = [this] { SpikeBlead(); }; break;
        case ObstacleType::Spikes:
            if (object().name() == "Obstacle_SpikeBall")
                myTask = [this] { SpikeBall(); };
            else
                myTask = [this] { SpikeBlead(); };
            break;
        case ObstacleType::Boxing: myTask = [this] { BoxingPunch(); }; break;
        case ObstacleType::Careat:
        case ObstacleType::Barrier: break;
    }
    // An empty task marks a type that stands still, which has no tween to put to sleep.
    if (myTask) {
        myTask();
        sleepWhenFar(object());
    }
}

void MoveObj::SpikeBlead() {
    // The upper bound is exclusive, so five of the ten values, 0 to 9, go each way.
    if (world().random().range(0, 10) % 2 == 1)
        MoveLeft();
    else
        MoveRight();
}

void MoveObj::MoveRight() {
    const glm::vec3 p = object().position();
    // The duration is fixed, whatever the distance: from x = 0 between -4 and 4, the first sweep
    // covers 4 units and later ones 8 in the same time.
    engine::tweens(world()).move(object(), {maxX, p.y, p.z}, speed).ease(ease).bindTo(*this).onComplete([this] {
        MoveLeft();
    });
}

void MoveObj::MoveLeft() {
    const glm::vec3 p = object().position();
    engine::tweens(world()).move(object(), {minX, p.y, p.z}, speed).ease(ease).bindTo(*this).onComplete([this] {
        MoveRight();
    });
}

void MoveObj::SpikeBall() {
    if (world().random().range(0, 10) % 2 == 1)
        Left_RotateSpikeBall();
    else
        Right_RotateSpikeBall();
}

void MoveObj::Right_RotateSpikeBall() {
    engine::tweens(world())
        .rotateLocal(object(), glm::vec3(0.0f, 0.0f, kSwingDegrees), kSwingSeconds)
        .ease(ease)
        .bindTo(*this)
        .onComplete([this] { Left_RotateSpikeBall(); });
}

void MoveObj::Left_RotateSpikeBall() {
    engine::tweens(world())
        .rotateLocal(object(), glm::vec3(0.0f, 0.0f, -kSwingDegrees), kSwingSeconds)
        .ease(ease)
        .bindTo(*this)
        .onComplete([this] { Right_RotateSpikeBall(); });
}

void MoveObj::BoxingPunch() { Hit(); }

// One full punch cycle takes 0.1 + 0.1 s here and 0.2 + 0.75 s in ResetHit, 1.15 s in all.
void MoveObj::Hit() {
    engine::tweens(world())
        .moveLocal(object(), glm::vec3(0.0f), 0.1f)
        .delay(0.1f)
        .ease(ease)
        .bindTo(*this)
        .onComplete([this] { ResetHit(); });
}

void MoveObj::ResetHit() {
    engine::tweens(world())
        .moveLocal(object(), glm::vec3(kPunchReach, 0.0f, 0.0f), 0.75f)
        .delay(0.2f)
        .ease(ease)
        .bindTo(*this)
        .onComplete([this] { Hit(); });
}

}  // namespace zavtik
