#pragma once
// The runner: the object tagged "Player" with a rigid body, a capsule collider for running
// and jumping, a box collider for sliding, a ground probe point and, as a child, the model
// of the selected character. Once a run starts it runs along +z by itself; swipes change
// lanes (x = -3, 0, 3), jump and slide. Ground, coins, enemies, the finish line and the
// castle drive the run to its end.
#include <cstdint>
#include <functional>
#include <glm/glm.hpp>
#include <vector>

#include "core/tasks.h"
#include "core/types.h"
#include "engine/anim/animator.h"
#include "engine/core/world.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/capsule_collider.h"
#include "engine/physics/rigid_body.h"
#include "engine/render/material.h"
#include "engine/render/particle_system.h"
#include "engine/tween/tween_handle.h"

namespace zavtik {

class PlayerAnimator;
class UIManager;

class Player : public engine::Component {
public:
    Player();

    // --- fields, in declaration order ("scene": set by the recipe)
    engine::Handle<engine::BoxCollider> boxCollider;          // scene; on only while sliding
    engine::Handle<engine::CapsuleCollider> capsuleCollider;  // scene; on whenever not sliding
    engine::Template splashEffectPrefab;                      // the splash left where the runner is hit
    engine::Handle<engine::SceneObject> headRingEffect;       // scene
    engine::Handle<engine::SceneObject> collisionPoint;       // scene; centre of the ground probe
    float radius = 0.3f;                                      // scene; ground probe radius
    engine::Handle<engine::ParticleSystem> coinCollecteEffectPrefab;  // scene
    engine::Handle<engine::Animator> aim;                     // the current model's, handed over by it
    std::vector<engine::MaterialPtr> playerColors;            // scene
    std::vector<engine::Template> splashPrefab;               // scene; one per colour
    glm::vec3 newPos{0.0f};
    engine::Handle<engine::RigidBody> rb;
    float speed = 9.0f;      // scene; units per second
    float jumpForce = 16.0f;  // scene
    bool isGameStart = false;
    bool isGameOver = false;
    bool isGrounded = false;
    bool isSliding = false;
    bool isLevelComplete = false;
    std::int32_t idelAimId, runAimId, jumpAimId, slideAimId, fallingAimId;
    engine::Handle<engine::SceneObject> curentPlayerPrefab;
    engine::Handle<PlayerAnimator> curentPlayerAnimator;

    // --- properties
    std::int32_t CurentColor() const;  // saved "CurentColor", default 0
    void CurentColor(std::int32_t value);
    engine::SceneObject* CurentPlayerPrefab() const { return curentPlayerPrefab.get(); }
    void CurentPlayerPrefab(engine::SceneObject& model);

    // --- operations
    void StartGame();
    void Move(Direcation direcation);
    void Jump();
    void SlideUp();
    void HeadRingEffectShow();
    void SetAimator(engine::Handle<engine::Animator> _anim) { aim = std::move(_anim); }
    void GoToCastel(glm::vec3 castelPos);
    engine::Routine WaitForTask(Task OnComplete, float seconds);
    engine::Routine SlowDownEffect(Task OnComplete);
    void RestartGame();
    void ChangePlayerColor();

    static constexpr float kLaneWidth = 3.0f;
    static constexpr float kLaneTweenSeconds = 0.1f;
    static constexpr float kCastleWalkSeconds = 3.0f;
    // Vertical speed below which the runner counts as standing (not rising, not falling).
    static constexpr float kStandingSpeedY = 0.5f;
    // Frames after which a jump that never left the ground (a low ceiling) counts as over.
    static constexpr int kJumpSettleFrames = 10;
    // A landing that ends more than this below the floor's top is put back on it.
    static constexpr float kLandingSlop = 0.01f;
    // The lane (-3, 0 or 3) nearest to x.
    static float NearestLane(float x);

protected:
    void onEnabled() override;
    void onDisabled() override;
    void onFrame() override;
    void onContact(const engine::Contact& contact) override;
    void onTriggerEntered(engine::Collider& other) override;
    void onTriggerLeft(engine::Collider& other) override;

private:
    void changeLane(float step);
    void slide();
    void useSlideShape(bool sliding);
    void landOn(float floor);
    void hit(engine::SceneObject& enemy, glm::vec3 splashAt);
    void scheduleGameOver(float seconds);
    void guardedStep(const char* what, const std::function<void()>& step);
    void endOnPanel(DisplayPanel panel);
    void finish(engine::SceneObject& finishLine);
    void setAnim(std::int32_t id, bool value);
    void wear(engine::MaterialPtr material);
    void gameOverTask();
    void levelCompleteTask();

    std::vector<engine::Collider*> probeHits_;
    engine::Handle<UIManager> shell_;  // whose game-start event the runner listens to
    bool swappingShapes_ = false;
    engine::TweenHandle laneTween_;  // the lane change under way
    bool jumping_ = false;           // from the press until the runner is back on the ground
    bool leftGround_ = false;
    int jumpFrames_ = 0;
    float lastFeetY_ = 0;  // the runner's height at the end of the last frame
};

}  // namespace zavtik
