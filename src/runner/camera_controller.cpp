#include "runner/camera_controller.h"

#include <algorithm>

#include "engine/tween/tweens.h"
#include "runner/player.h"
#include "runner/player_controller.h"

namespace zavtik {

void CameraController::onEnabled() {
    auto self = handleAs<CameraController>();
    PlayerController::MoveDirecation.add(this, [self](Direcation d) { self->Move(d); });
    player = target->require<Player>().handleAs<Player>();
}

void CameraController::onDisabled() { PlayerController::MoveDirecation.remove(this); }

void CameraController::onLateFrame() {
    if (!isFollow) return;
    const glm::vec3 p = object().position();
    object().setPosition({p.x, p.y, target->position().z + offset.z});
}

void CameraController::Move(Direcation direcation) {
    if (!player->isGameStart) return;
    const glm::vec3 p = object().position();
    float x = 0.0f;
    if (direcation == Direcation::Left)
        x = std::clamp(p.x - 3.0f, -3.0f, 3.0f);
    else if (direcation == Direcation::Right)
        x = std::clamp(p.x + 3.0f, -3.0f, 3.0f);
    else
        return;
    newPos = {x, p.y, p.z};
    engine::tweens(world()).moveX(object(), x, kSideSeconds);
}

void CameraController::ResteCamera() {
    engine::tweens(world()).moveX(object(), 0.0f, kCentreSeconds).ease(engine::Ease::Linear);
}

}  // namespace zavtik
