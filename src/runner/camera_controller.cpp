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

// Like the runner's lane change, the side move steps from the lane the camera is going to, so
// it ends on the runner's lane whatever the timing of the swipes.
void CameraController::Move(Direcation direcation) {
    if (!player->isGameStart) return;
    const glm::vec3 p = object().position();
    float step = 0.0f;
    if (direcation == Direcation::Left)
        step = -Player::kLaneWidth;
    else if (direcation == Direcation::Right)
        step = Player::kLaneWidth;
    else
        return;
    const float from = sideTween_.isActive() ? newPos.x : Player::NearestLane(p.x);
    const float x = std::clamp(from + step, -Player::kLaneWidth, Player::kLaneWidth);
    newPos = {x, p.y, p.z};
    sideTween_.kill(false);
    auto self = handleAs<CameraController>();
    sideTween_ = engine::tweens(world()).moveX(object(), x, kSideSeconds).onComplete([self, x] {
        // The easing's last value can miss the lane by a rounding error: land on it.
        if (auto* c = self.get()) {
            const glm::vec3 at = c->object().position();
            c->object().setPosition({x, at.y, at.z});
        }
    });
}

void CameraController::ResteCamera() {
    sideTween_.kill(false);
    newPos.x = 0.0f;
    sideTween_ = engine::tweens(world()).moveX(object(), 0.0f, kCentreSeconds).ease(engine::Ease::Linear);
}

}  // namespace zavtik
