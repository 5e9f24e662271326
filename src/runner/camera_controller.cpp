#include "runner/camera_controller.h"

#include <algorithm>
#include <cmath>

#include "engine/render/camera.h"
#include "engine/tween/tweens.h"
#include "runner/player.h"
#include "runner/player_controller.h"

namespace zavtik {

void CameraController::onEnabled() {
    auto self = handleAs<CameraController>();
    PlayerController::MoveDirecation(world()).add(this, [self](Direcation d) { self->Move(d); });
    player = target->require<Player>().handleAs<Player>();
}

void CameraController::onDisabled() { PlayerController::MoveDirecation(world()).remove(this); }

void CameraController::onLateFrame() {
    if (!isFollow) {
        if (framed_) return;
        framed_ = true;
        // The finish that let the camera go: its castle anchor, as the runner finds it.
        engine::SceneObject* line = world().findWithTag("Finish");
        engine::SceneObject* piece = line ? line->parent() : nullptr;
        engine::SceneObject* castle = piece ? piece->find("finishRoad/CASTEAL465") : nullptr;
        if (castle) FrameCastle(castle->position());
        return;
    }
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

// The castle's parts, from its anchor: the keep 8 high from 2 to 8 ahead, the flag rising to 10
// with its pole to 11, the fireworks at 7 to either side, 10 to 16 high, 3 before the anchor.
// The camera looks straight along the track from the height of the middle of the shot.
void CameraController::castleShot(glm::vec3 castle, float aspect, float fovDegrees, glm::vec3& eye,
                                  glm::vec3& lookAtPoint) {
    constexpr float kHalfWidth = 8.0f;  // fireworks and towers, with a little air
    constexpr float kBottom = 0.0f, kTop = 17.0f;
    constexpr float kPlane = -2.0f;  // the depth the shot is framed at, from the anchor
    // The banner covers the bottom of the screen and the play view's counters its top: the
    // castle goes between 12% and 78% of the height.
    constexpr float kLow = 0.12f, kHigh = 0.78f;
    const float tanV = std::tan(glm::radians(fovDegrees) * 0.5f);
    const float tanH = tanV * std::max(aspect, 0.1f);
    const float halfV = (kTop - kBottom) / (2.0f * (kHigh - kLow));  // half the view's height at the plane
    const float dist = std::max(kHalfWidth / tanH, halfV / tanV);
    const float midY = kBottom + (0.5f - kLow) * 2.0f * dist * tanV;
    lookAtPoint = {castle.x, midY, castle.z + kPlane};
    eye = {castle.x, midY, castle.z + kPlane - dist};
}

void CameraController::FrameCastle(glm::vec3 castle) {
    const glm::vec2 screen = world().input().screenSize();
    const float aspect = screen.y > 0 ? screen.x / screen.y : 0.5625f;
    float fov = 58.0f;
    if (auto* cam = object().get<engine::Camera>()) fov = cam->fieldOfView;
    glm::vec3 eye, look;
    castleShot(castle, aspect, fov, eye, look);
    // The end rotation is the one the camera would have looking from where it ends.
    const glm::vec3 was = object().position();
    const glm::quat turned = object().rotation();
    object().setPosition(eye);
    object().lookAt(look);
    const glm::quat end = object().rotation();
    object().setPosition(was);
    object().setRotation(turned);
    // Sideways the centring tween (ResteCamera) may still run: leave x to it.
    auto& tw = engine::tweens(world());
    tw.moveY(object(), eye.y, kFrameSeconds).ease(engine::Ease::InOutSine);
    tw.moveZ(object(), eye.z, kFrameSeconds).ease(engine::Ease::InOutSine);
    tw.rotate(object(), end, kFrameSeconds).ease(engine::Ease::InOutSine);
}

void CameraController::ResteCamera() {
    sideTween_.kill(false);
    newPos.x = 0.0f;
    sideTween_ = engine::tweens(world()).moveX(object(), 0.0f, kCentreSeconds).ease(engine::Ease::Linear);
}

}  // namespace zavtik
