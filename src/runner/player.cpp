#include "runner/player.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <stdexcept>

#include "ads/ads_manager.h"
#include "audio/audio_manager.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/physics/physics_world.h"
#include "engine/render/mesh_renderer.h"
#include "engine/tween/tweens.h"
#include "runner/camera_controller.h"
#include "runner/player_animator.h"
#include "runner/player_controller.h"
#include "runner/runner_links.h"
#include "core/saved_keys.h"
#include "shell/pause_menu.h"
#include "shell/saved_checks.h"
#include "shell/ui_manager.h"

namespace zavtik {

Player::Player()
    : idelAimId(engine::Animator::parameterId("Idel")),
      runAimId(engine::Animator::parameterId("Run")),
      jumpAimId(engine::Animator::parameterId("Jump")),
      slideAimId(engine::Animator::parameterId("Slide")),
      fallingAimId(engine::Animator::parameterId("Falling")) {}

// --- set-up

namespace {
const engine::Template& selectedBody(engine::World& world) {
    const auto& selected = RunnerLinksOf(world).selectedCharacterTemplate;
    if (!selected) throw std::logic_error("Player: no link to the shop's characters");
    return selected();
}

// The height of the top face of a box collider straight above or below `at`, or -infinity when
// `at` is not over that face (or the collider is no box).
float topUnder(const engine::Collider& c, glm::vec3 at) {
    const engine::ColliderShape shape = c.shape();
    if (shape.kind != engine::ColliderShape::Kind::Box) return -std::numeric_limits<float>::infinity();
    const glm::mat4 toWorld = c.object().worldMatrix();
    const glm::vec3 local = glm::vec3(glm::inverse(toWorld) * glm::vec4(at, 1.0f)) - c.centre();
    const glm::vec3 half = shape.halfExtents;
    if (std::abs(local.x) > half.x || std::abs(local.z) > half.z) return -std::numeric_limits<float>::infinity();
    return (toWorld * glm::vec4(c.centre() + glm::vec3(local.x, half.y, local.z), 1.0f)).y;
}
}  // namespace

void Player::onEnabled() {
    auto self = handleAs<Player>();
    UIManager::I(world())->ChangePlayerColor.set([self] { self->ChangePlayerColor(); });
    PlayerController::MoveDirecation(world()).add(this, [self](Direcation d) { self->Move(d); });
    shell_ = UIManager::I(world());
    shell_->OnGameStart.add(this, [self] { self->StartGame(); });
    rb = object().require<engine::RigidBody>().handleAs<engine::RigidBody>();
    CurentPlayerPrefab(world().instantiate(selectedBody(world()), &object()));
    useSlideShape(false);
}

void Player::onDisabled() {
    PlayerController::MoveDirecation(world()).remove(this);
    if (auto* ui = shell_.get()) ui->OnGameStart.remove(this);  // gone first at teardown: nothing to remove
}

// --- every frame: forward, then the ground probe

void Player::onFrame() {
    if (isGameStart) object().translate(object().forward() * (speed * world().time().deltaTime));
    bool grounded = false;
    float floor = -std::numeric_limits<float>::infinity();
    const glm::vec3 feet = object().position();
    if (auto* physics = world().subsystem<engine::PhysicsWorld>()) {
        physics->overlapSphere(probeHits_, collisionPoint->position(), radius, engine::kAllLayers, true);
        for (engine::Collider* c : probeHits_)
            if (c->object().tag() == "Ground") {
                grounded = true;
                if (!c->isTrigger()) floor = std::max(floor, topUnder(*c, feet));
            }
    }
    isGrounded = grounded;
    landOn(floor);
    if (jumping_) {
        ++jumpFrames_;
        if (!grounded)
            leftGround_ = true;
        else if (leftGround_ || (jumpFrames_ > kJumpSettleFrames && std::abs(rb->velocity().y) <= kStandingSpeedY))
            jumping_ = false;  // landed (or never got off the ground, under something)
    }
}


// A landing puts the feet on the floor. A fast one (a slam comes down at 16 units a second, a
// third of a unit per physics step) would otherwise end its step deep in the road, and the
// contact's push-out takes a quarter of a second to lift it back. Only a fall through the top
// face since the last frame counts: running into the side of a raised floor is not landing.
void Player::landOn(float floor) {
    const float feet = object().position().y;
    const bool through = lastFeetY_ >= floor - kLandingSlop && feet < floor - kLandingSlop;
    if (through && rb->velocity().y <= 0.0f) {
        object().translate({0, floor - feet, 0});
        const glm::vec3 v = rb->velocity();
        rb->setVelocity({v.x, 0.0f, v.z});
    }
    lastFeetY_ = object().position().y;
}

// --- swipes

void Player::StartGame() {
    isGameStart = true;
    setAnim(runAimId, true);
}

void Player::Move(Direcation direcation) {
    if (!isGameStart) return;
    if (direcation == Direcation::Left) {
        AudioManager::I(world())->PlaySound(SoundType::SwipeLeft);
        changeLane(-kLaneWidth);
    } else if (direcation == Direcation::Up) {
        Jump();
    } else if (direcation == Direcation::Right) {
        AudioManager::I(world())->PlaySound(SoundType::SwipeRight);
        changeLane(kLaneWidth);
    } else if (direcation == Direcation::Down) {
        slide();
    }
}

// A lane change steps from the lane the runner is going to, not from where a running lane tween
// has got to: two quick opposite swipes end on a lane, never between two.
void Player::changeLane(float step) {
    const glm::vec3 p = object().position();
    const float from = laneTween_.isActive() ? newPos.x : NearestLane(p.x);
    const float x = std::clamp(from + step, -kLaneWidth, kLaneWidth);
    newPos = {x, p.y, p.z};
    laneTween_.kill(false);
    laneTween_ = engine::tweens(world()).moveX(object(), x, kLaneTweenSeconds).ease(engine::Ease::Linear);
}

float Player::NearestLane(float x) {
    return std::clamp(std::round(x / kLaneWidth), -1.0f, 1.0f) * kLaneWidth;
}

// One press is one jump: the probe still touches the ground for a few frames after take-off,
// so a jump lasts from the press until the runner has left the ground and come back down, and
// Up while rising or falling does nothing.
void Player::Jump() {
    if (!isGrounded || jumping_ || std::abs(rb->velocity().y) > kStandingSpeedY) return;
    jumping_ = true;
    leftGround_ = false;
    jumpFrames_ = 0;
    isGrounded = false;
    AudioManager::I(world())->PlaySound(SoundType::SwipeUP);
    setAnim(jumpAimId, true);
    setAnim(runAimId, false);
    rb->addForce(glm::vec3(0, 1, 0) * (jumpForce * rb->mass() * 20.0f), engine::ForceMode::Force);
}

void Player::slide() {
    useSlideShape(true);
    if (!isGrounded) {
        rb->addForce(glm::vec3(0, -1, 0) * (jumpForce * 2.0f), engine::ForceMode::Impulse);
        AudioManager::I(world())->PlaySound(SoundType::SwipeDown);
        isSliding = true;
        setAnim(slideAimId, true);
        return;
    }
    if (isSliding) return;
    isSliding = true;
    setAnim(slideAimId, true);
}

void Player::SlideUp() {
    useSlideShape(false);
    setAnim(slideAimId, false);
    isSliding = false;
}

// Swapping the two shapes is not leaving a volume: the trigger leaves that the swap itself
// causes are not taken for the runner walking out of it.
void Player::useSlideShape(bool sliding) {
    swappingShapes_ = true;
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{swappingShapes_};
    capsuleCollider->setEnabled(!sliding);
    boxCollider->setEnabled(sliding);
}

void Player::HeadRingEffectShow() { headRingEffect->setActive(true); }

void Player::setAnim(std::int32_t id, bool value) { aim->setBool(id, value); }

// --- touching the world

void Player::onContact(const engine::Contact& contact) {
    engine::SceneObject& other = contact.other();
    if (other.tag() == "Ground") {
        if (isGameStart || isLevelComplete) {
            setAnim(runAimId, true);
            setAnim(jumpAimId, false);
        }
        isGrounded = true;
    }
    if (other.tag() == "Enemy") {
        isGameStart = false;
        scheduleGameOver(3.0f);
        guardedStep("failure haptic", [this] { AudioManager::I(world())->Vibrate(HapticKind::Failure); });
        const glm::vec3 at = contact.points.empty() ? object().position()
                                                    : contact.points[contact.points.size() / 2].point;
        hit(other, at);
        engine::SceneObject* cam = world().mainCamera();
        if (!cam) throw engine::MissingObjectError("no main camera to shake");
        engine::tweens(world()).shakePosition(*cam, 0.1f, 0.5f, 10, 90.0f, false, true);
    }
}

void Player::onTriggerEntered(engine::Collider& other) {
    engine::SceneObject& o = other.object();
    auto ref = o.handle();
    if (o.tag() == "Coin") {
        auto ui = UIManager::I(world());
        ui->GamePlayCoin(ui->GamePlayCoin() + 1);
        world().destroy(o);
        coinCollecteEffectPrefab->play();
        AudioManager::I(world())->PlaySound(SoundType::CoinCollectSound);
    }
    if (ref && o.tag() == "Enemy") {
        isGameStart = false;
        scheduleGameOver(5.0f);
        guardedStep("failure haptic", [this] { AudioManager::I(world())->Vibrate(HapticKind::Failure); });
        hit(o, object().position());
    }
    if (ref && o.tag() == "Castel") {
        isGameStart = false;
        setAnim(idelAimId, true);
        setAnim(runAimId, false);
        startRoutine(WaitForTask(Task([this] { levelCompleteTask(); }), 3.0f));
    }
}

// The game over is scheduled once, before anything of the hit that can fail (a splash template
// missing, a manager gone): no single failed step keeps the run from ending on its panel.
void Player::scheduleGameOver(float seconds) {
    if (isGameOver) return;
    isGameOver = true;
    startRoutine(WaitForTask(Task([this] { gameOverTask(); }), seconds));
}

// The effects of a hit, each on its own: one that fails is logged and the others still happen.
void Player::hit(engine::SceneObject& enemy, glm::vec3 splashAt) {
    auto target = enemy.handle();
    guardedStep("splash", [&] {
        engine::SceneObject& splash = world().instantiate(splashEffectPrefab, splashAt, glm::quat(1, 0, 0, 0));
        splash.setParent(target.get(), true);
    });
    rb->addForce(glm::vec3(0, 0, 1) * (jumpForce * -0.5f), engine::ForceMode::Impulse);
    guardedStep("falling animation", [&] { setAnim(fallingAimId, true); });
    guardedStep("death sound", [this] { AudioManager::I(world())->PlaySound(SoundType::DeathSound); });
}

void Player::guardedStep(const char* what, const std::function<void()>& step) {
    try {
        step();
    } catch (const std::exception& e) {
        engine::logError(std::string("Player: ") + what + " failed: " + e.what());
    }
}

void Player::onTriggerLeft(engine::Collider& other) {
    if (swappingShapes_) return;
    if (other.object().tag() == "Finish") finish(other.object());
}

// The level is won here: the next level and the run's coins are banked at once, in one write,
// before the show, and the run can no longer be paused (the walk to the castle always ends on
// the level-complete screen). Each later step stands on its own, and a finish whose castle
// can't be walked to ends the run on its panel all the same.
void Player::finish(engine::SceneObject& finishLine) {
    isGameStart = false;
    isLevelComplete = true;
    PauseMenu::RunFinished(world());
    UIManager::I(world())->BankRunCoins(true);
    auto line = finishLine.handle();
    guardedStep("camera release", [&] {
        engine::SceneObject* cam = world().mainCamera();
        if (!cam) throw engine::MissingObjectError("no main camera");
        auto camera = cam->require<CameraController>().handleAs<CameraController>();
        camera->ResteCamera();
        startRoutine(WaitForTask(Task([camera] {
                                     if (auto* c = camera.get()) c->isFollow = false;
                                 }),
                                 0.75f));
    });
    bool walking = false;
    guardedStep("walk to the castle", [&] {
        engine::SceneObject* parent = line->parent();
        if (!parent) throw engine::MissingObjectError("finish line '" + line->path() + "' has no parent");
        GoToCastel(parent->require("finishRoad/CASTEAL465").position());
        walking = true;
    });
    if (!walking) startRoutine(WaitForTask(Task([this] { levelCompleteTask(); }), kCastleWalkSeconds + 3.0f));
    guardedStep("finish effects", [&] {
        for (std::size_t i = 0; i < 3; ++i) {
            AudioManager::I(world())->Vibrate(HapticKind::Success);
            line->child(i).require<engine::ParticleSystem>().play();
        }
    });
}

void Player::GoToCastel(glm::vec3 castelPos) {
    auto& tw = engine::tweens(world());
    tw.lookAt(object(), castelPos, 0.1f).ease(engine::Ease::Linear);
    tw.moveZ(object(), castelPos.z, kCastleWalkSeconds).ease(engine::Ease::Linear);
    tw.moveX(object(), castelPos.x, kCastleWalkSeconds).ease(engine::Ease::Linear);
}

// --- the run's end

// Real seconds that hold while the run is paused.
engine::Routine Player::WaitForTask(Task OnComplete, float seconds) {
    for (double left = seconds; left > 1e-6; left -= PauseMenu::RunSeconds(world())) co_await engine::nextFrame();
    OnComplete.raise();
}

engine::Routine Player::SlowDownEffect(Task OnComplete) {
    while (speed >= 0.0f) {
        object().translate(object().forward() * (speed * world().time().deltaTime));
        speed -= 1.0f;
        co_await engine::endOfFrame();
    }
    OnComplete.raise();
}

// The interstitial is asked for first, but a failed request never keeps the panel away.
void Player::gameOverTask() { endOnPanel(DisplayPanel::GameOverPanel); }

void Player::levelCompleteTask() { endOnPanel(DisplayPanel::LevelCompletePanel); }

void Player::endOnPanel(DisplayPanel panel) {
    guardedStep("interstitial", [this] { ADSManager::I(world())->IntertitialShow(); });
    UIManager::I(world())->coinPanel->setActive(true);
    UIManager::I(world())->PanelON(panel);
}

void Player::RestartGame() { world().loadScene(0); }

// --- appearance

std::int32_t Player::CurentColor() const {
    return ReadInRange(world(), Saved::CurentColor, 0, static_cast<std::int32_t>(std::min(playerColors.size(), splashPrefab.size())) - 1);
}

void Player::CurentColor(std::int32_t value) { Saved::CurentColor.set(world(), value); }

void Player::CurentPlayerPrefab(engine::SceneObject& model) {
    curentPlayerPrefab = model.handle();
    const auto& registered = RunnerLinksOf(world()).runnerRegistered;
    if (!registered) throw std::logic_error("Player: no link to the shop's runner slot");
    registered(handleAs<Player>());
    PlayerAnimator& look = model.require<PlayerAnimator>();
    curentPlayerAnimator = look.handleAs<PlayerAnimator>();
    if (look.playerType == PlayerType::Colored) {
        const auto c = static_cast<std::size_t>(CurentColor());
        wear(playerColors.at(c));
        splashEffectPrefab = splashPrefab.at(c);
    } else {
        splashEffectPrefab = look.splashPrefab;
    }
}

void Player::ChangePlayerColor() {
    if (curentPlayerAnimator->playerType != PlayerType::Colored) return;
    const int count = static_cast<int>(playerColors.size());
    if (count < 2) return;  // nothing else to change to
    int r = world().random().range(0, count);
    while (r == CurentColor()) r = world().random().range(0, count);
    CurentColor(r);
    wear(playerColors.at(static_cast<std::size_t>(r)));
    splashEffectPrefab = splashPrefab.at(static_cast<std::size_t>(r));
}

void Player::wear(engine::MaterialPtr material) {
    curentPlayerPrefab->child(1).require<engine::MeshRenderer>().material = std::move(material);
}

}  // namespace zavtik
