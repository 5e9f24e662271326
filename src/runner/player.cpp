#include "runner/player.h"

#include <algorithm>
#include <stdexcept>

#include "ads/ads_manager.h"
#include "audio/audio_manager.h"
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
const engine::Template& selectedBody() {
    if (!RunnerLinks::selectedCharacterTemplate) throw std::logic_error("Player: no link to the shop's characters");
    return RunnerLinks::selectedCharacterTemplate();
}
}  // namespace

void Player::onEnabled() {
    auto self = handleAs<Player>();
    UIManager::I()->ChangePlayerColor.set([self] { self->ChangePlayerColor(); });
    PlayerController::MoveDirecation.add(this, [self](Direcation d) { self->Move(d); });
    shell_ = UIManager::I();
    shell_->OnGameStart.add(this, [self] { self->StartGame(); });
    rb = object().require<engine::RigidBody>().handleAs<engine::RigidBody>();
    CurentPlayerPrefab(world().instantiate(selectedBody(), &object()));
    useSlideShape(false);
}

void Player::onDisabled() {
    PlayerController::MoveDirecation.remove(this);
    if (auto* ui = shell_.get()) ui->OnGameStart.remove(this);  // gone first at teardown: nothing to remove
}

// --- every frame: forward, then the ground probe

void Player::onFrame() {
    if (isGameStart) object().translate(object().forward() * (speed * world().time().deltaTime));
    bool grounded = false;
    if (auto* physics = world().subsystem<engine::PhysicsWorld>()) {
        physics->overlapSphere(probeHits_, collisionPoint->position(), radius, engine::kAllLayers, true);
        for (engine::Collider* c : probeHits_)
            if (c->object().tag() == "Ground") {
                grounded = true;
                break;
            }
    }
    isGrounded = grounded;
}

// --- swipes

void Player::StartGame() {
    isGameStart = true;
    setAnim(runAimId, true);
}

void Player::Move(Direcation direcation) {
    if (!isGameStart) return;
    if (direcation == Direcation::Left) {
        AudioManager::I()->PlaySound(SoundType::SwipeLeft);
        changeLane(-kLaneWidth);
    } else if (direcation == Direcation::Up) {
        Jump();
    } else if (direcation == Direcation::Right) {
        AudioManager::I()->PlaySound(SoundType::SwipeRight);
        changeLane(kLaneWidth);
    } else if (direcation == Direcation::Down) {
        slide();
    }
}

void Player::changeLane(float step) {
    const glm::vec3 p = object().position();
    const float x = std::clamp(p.x + step, -kLaneWidth, kLaneWidth);
    newPos = {x, p.y, p.z};
    engine::tweens(world()).moveX(object(), x, kLaneTweenSeconds).ease(engine::Ease::Linear);
}

void Player::Jump() {
    if (!isGrounded) return;
    isGrounded = false;
    AudioManager::I()->PlaySound(SoundType::SwipeUP);
    setAnim(jumpAimId, true);
    setAnim(runAimId, false);
    rb->addForce(glm::vec3(0, 1, 0) * (jumpForce * rb->mass() * 20.0f), engine::ForceMode::Force);
}

void Player::slide() {
    useSlideShape(true);
    if (!isGrounded) {
        rb->addForce(glm::vec3(0, -1, 0) * (jumpForce * 2.0f), engine::ForceMode::Impulse);
        AudioManager::I()->PlaySound(SoundType::SwipeDown);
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
        AudioManager::I()->Vibrate(HapticKind::Failure);
        const glm::vec3 at = contact.points.at(contact.points.size() / 2).point;
        hit(other, at, 3.0f);
        engine::SceneObject* cam = world().mainCamera();
        if (!cam) throw engine::MissingObjectError("no main camera to shake");
        engine::tweens(world()).shakePosition(*cam, 0.1f, 0.5f, 10, 90.0f, false, true);
    }
}

void Player::onTriggerEntered(engine::Collider& other) {
    engine::SceneObject& o = other.object();
    auto ref = o.handle();
    if (o.tag() == "Coin") {
        auto ui = UIManager::I();
        ui->GamePlayCoin(ui->GamePlayCoin() + 1);
        world().destroy(o);
        coinCollecteEffectPrefab->play();
        AudioManager::I()->PlaySound(SoundType::CoinCollectSound);
    }
    if (ref && o.tag() == "Enemy") {
        isGameStart = false;
        AudioManager::I()->Vibrate(HapticKind::Failure);
        hit(o, object().position(), 5.0f);
    }
    if (ref && o.tag() == "Castel") {
        isGameStart = false;
        setAnim(idelAimId, true);
        setAnim(runAimId, false);
        startRoutine(WaitForTask(Task([this] { levelCompleteTask(); }), 3.0f));
    }
}

// Steps 3 to 8 of a hit (the caller has stopped the run and asked for the failure haptic).
void Player::hit(engine::SceneObject& enemy, glm::vec3 splashAt, float gameOverSeconds) {
    engine::SceneObject& splash = world().instantiate(splashEffectPrefab, splashAt, glm::quat(1, 0, 0, 0));
    splash.setParent(&enemy, true);
    rb->addForce(glm::vec3(0, 0, 1) * (jumpForce * -0.5f), engine::ForceMode::Impulse);
    setAnim(fallingAimId, true);
    AudioManager::I()->PlaySound(SoundType::DeathSound);
    if (!isGameOver) {
        isGameOver = true;
        startRoutine(WaitForTask(Task([this] { gameOverTask(); }), gameOverSeconds));
    }
}

void Player::onTriggerLeft(engine::Collider& other) {
    if (swappingShapes_) return;
    if (other.object().tag() == "Finish") finish(other.object());
}

void Player::finish(engine::SceneObject& finishLine) {
    isGameStart = false;
    isLevelComplete = true;
    engine::SceneObject* parent = finishLine.parent();
    if (!parent) throw engine::MissingObjectError("finish line '" + finishLine.path() + "' has no parent");
    const glm::vec3 castle = parent->require("finishRoad/CASTEAL465").position();
    engine::SceneObject* cam = world().mainCamera();
    if (!cam) throw engine::MissingObjectError("no main camera");
    auto camera = cam->require<CameraController>().handleAs<CameraController>();
    camera->ResteCamera();
    startRoutine(WaitForTask(Task([camera] {
                                 if (auto* c = camera.get()) c->isFollow = false;
                             }),
                             0.75f));
    GoToCastel(castle);
    for (std::size_t i = 0; i < 3; ++i) {
        AudioManager::I()->Vibrate(HapticKind::Success);
        finishLine.child(i).require<engine::ParticleSystem>().play();
    }
    auto ui = UIManager::I();
    ui->Level(ui->Level() + 1);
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

void Player::gameOverTask() {
    ADSManager::I()->IntertitialShow();
    UIManager::I()->coinPanel->setActive(true);
    UIManager::I()->PanelON(DisplayPanel::GameOverPanel);
}

void Player::levelCompleteTask() {
    ADSManager::I()->IntertitialShow();
    UIManager::I()->coinPanel->setActive(true);
    UIManager::I()->PanelON(DisplayPanel::LevelCompletePanel);
}

void Player::RestartGame() { world().loadScene(0); }

// --- appearance

std::int32_t Player::CurentColor() const { return Saved::CurentColor.get(); }

void Player::CurentColor(std::int32_t value) { Saved::CurentColor.set(value); }

void Player::CurentPlayerPrefab(engine::SceneObject& model) {
    curentPlayerPrefab = model.handle();
    if (!RunnerLinks::runnerRegistered) throw std::logic_error("Player: no link to the shop's runner slot");
    RunnerLinks::runnerRegistered(handleAs<Player>());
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
    int r = engine::random().range(0, count);
    while (r == CurentColor()) r = engine::random().range(0, count);
    CurentColor(r);
    wear(playerColors.at(static_cast<std::size_t>(r)));
    splashEffectPrefab = splashPrefab.at(static_cast<std::size_t>(r));
}

void Player::wear(engine::MaterialPtr material) {
    curentPlayerPrefab->child(1).require<engine::MeshRenderer>().material = std::move(material);
}

}  // namespace zavtik
