/*
 * Adds short cosmetic effects to a run: the runner's model stretches, squashes and leans, coins
 * sparkle and ring higher in a streak, a hit flashes, and changed counters bump. Each late frame
 * takes a snapshot of player and interface, compares it with the last one to start effects, then
 * advances their timers; lane changes alone come from the PlayerController's event. The effects
 * write to objects that others use too, such as the model and the sound table, so settle puts
 * these back when effects stop midway.
 */
#include "content/juice.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/quaternion.hpp>

#include "audio/audio_manager.h"
#include "core/saved_keys.h"
#include "engine/physics/rigid_body.h"
#include "runner/player.h"
#include "runner/player_controller.h"
#include "shell/ui_manager.h"

namespace zavtik {
namespace {
constexpr float kPi = 3.14159265f;
// Gives 0 at t = 0 and 1 at t = 1 but passes above 1 on the way: at t = 0.5, u is -0.5 and the
// result is 1 - 0.3375 + 0.425 = 1.0875.
float easeOutBack(float t) {  // 0..1, overshooting a little
    const float c = 1.7f;
    const float u = t - 1.0f;
    return 1.0f + (c + 1.0f) * u * u * u + c * u * u;
}
}  // namespace

bool RunJuice::ReducedMotion(const engine::World& world) { return Saved::ReducedMotion.get(world) == 1; }
void RunJuice::SetReducedMotion(const engine::World& world, bool on) { Saved::ReducedMotion.set(world, on ? 1 : 0); }

void RunJuice::onEnabled() {
    auto self = handleAs<RunJuice>();
    PlayerController::MoveDirecation(world()).add(this, [self](Direcation d) { self->onMove(static_cast<int>(d)); });
    reduced_ = ReducedMotion(world());
    // The texts as they stand become the baseline, so that a number already on show does not count
    // as a change and bump.
    if (auto* t = runCounterText.get()) lastRun_ = t->text;
    if (auto* t = totalCounterText.get()) lastTotal_ = t->text;
}

void RunJuice::onDisabled() {
    PlayerController::MoveDirecation(world()).remove(this);
    settle();
}

float RunJuice::nextCoinPitch() const {
    return 1.0f + kPitchStep * static_cast<float>(std::min(streak_, kMaxStreakSteps));
}

// Writes to the AudioManager's own table, so a raised pitch stays until it is set back:
// startEffects does so when the streak runs out, settle when effects end early.
void RunJuice::setCoinPitch(float pitch) {
    auto audio = AudioManager::I(world());
    if (auto* a = audio.get())
        for (auto& s : a->sounds)
            if (s.type == SoundType::CoinCollectSound) s.pitch = pitch;
}

// Runs after the runner's own listener, so a lane change has already set its target.
void RunJuice::onMove(int direction) {
    Player* p = player.get();
    if (!p || !p->isGameStart || reduced_) return;
    const auto d = static_cast<Direcation>(direction);
    // Other directions need nothing here, since startEffects recognises jumps and landings by
    // vertical speed.
    if (d != Direcation::Left && d != Direcation::Right) return;
    const float dx = p->newPos.x - p->object().position().x;
    if (std::abs(dx) < 0.01f) return;  // already in the outer lane
    lean_ = kLeanSeconds;
    leanSign_ = dx > 0 ? 1.0f : -1.0f;
    if (auto* ps = dust.get()) ps->emit(7);
}

void RunJuice::settle() {
    if (auto* m = model_.get()) m->setLocalScale(glm::vec3(1.0f));
    if (auto* f = flash.get()) f->color.a = 0.0f;
    if (auto* r = runCounter.get()) r->object().setLocalScale(glm::vec3(1.0f));
    if (auto* r = totalCounter.get()) r->object().setLocalScale(glm::vec3(1.0f));
    lean_ = squash_ = flash_ = bumpRun_ = bumpTotal_ = 0;
    if (streak_ > 0) setCoinPitch(1.0f);
    streak_ = 0;
}

void RunJuice::onLateFrame() {
    // Polled every frame because the switch only writes the saved value and does not tell this
    // component.
    const bool reduced = ReducedMotion(world());
    if (reduced != reduced_) {
        reduced_ = reduced;
        if (reduced) settle();
    }
    Player* p = player.get();
    followModel(p);
    const float dt = world().time().deltaTime;  // a paused run holds everything
    const Seen now = see(p);
    if (reduced_) {
        // The baselines keep moving while effects are off; otherwise turning them back on would
        // treat everything since as one sudden change.
        lastCoins_ = now.coins, wasOver_ = now.over, lastVy_ = now.vy, lastRun_ = now.run, lastTotal_ = now.total;
        return;
    }
    startEffects(p, now, dt);
    animate(dt);
}

void RunJuice::followModel(Player* p) {
    engine::SceneObject* model = p ? p->CurentPlayerPrefab() : nullptr;
    if (model != model_.get()) {
        // The model left behind gets its normal scale back, as animate no longer touches it and a
        // swap in mid-squash would leave it deformed.
        if (auto* old = model_.get()) old->setLocalScale(glm::vec3(1.0f));
        model_ = model ? model->handle() : engine::Handle<engine::SceneObject>{};
    }
}

RunJuice::Seen RunJuice::see(const Player* p) const {
    Seen now;
    auto ui = UIManager::I(world());
    now.coins = ui ? ui->GamePlayCoin() : 0;
    now.over = p && p->isGameOver;
    now.vy = p && p->rb ? p->rb->velocity().y : 0.0f;
    // Texts are compared, not the saved total: reading the store every frame costs more.
    now.run = runCounterText ? runCounterText->text : std::string();
    now.total = totalCounterText ? totalCounterText->text : std::string();
    return now;
}

void RunJuice::startEffects(const Player* p, const Seen& now, float dt) {
    // Jump and landing.
    if (p && p->isGameStart) {
        // Acts on the frame the speed crosses 3, such as 0 to 7, so a continuing rise does not
        // restart the stretch. Landing is a fall faster than 2.5 that has nearly stopped, such as
        // -6 to 0.
        if (now.vy > 3.0f && lastVy_ <= 3.0f) squash_ = kSquashSeconds, squashAmount_ = 0.16f;
        if (lastVy_ < -2.5f && now.vy > -0.5f) {
            squash_ = kSquashSeconds, squashAmount_ = -0.2f;
            if (auto* ps = dust.get()) ps->emit(6);
        }
    }
    lastVy_ = now.vy;

    // Coins: a sparkle, and each one of a streak a little higher.
    if (now.coins > lastCoins_) {
        // Within the window the streak grows by the coins gained, otherwise it starts at 1. Going
        // from 4 to 5 coins gives 1, then 5 to 7 in time gives 3.
        streak_ = streakTimer_ > 0 ? streak_ + (now.coins - lastCoins_) : 1;
        streakTimer_ = kStreakSeconds;
        setCoinPitch(nextCoinPitch());
        if (auto* ps = sparkle.get()) ps->emit(3 + std::min(streak_, kMaxStreakSteps));
    }
    lastCoins_ = now.coins;
    if (streakTimer_ > 0 && dt > 0) {
        streakTimer_ -= dt;
        if (streakTimer_ <= 0) {
            streak_ = 0;
            setCoinPitch(1.0f);
        }
    }

    // The hit.
    if (now.over && !wasOver_) flash_ = kFlashSeconds;
    wasOver_ = now.over;

    // Counters that change bump.
    if (now.run != lastRun_) bumpRun_ = kBumpSeconds;
    if (now.total != lastTotal_) bumpTotal_ = kBumpSeconds;
    lastRun_ = now.run, lastTotal_ = now.total;
}

void RunJuice::animate(float dt) {
    if (auto* m = model_.get()) {
        glm::vec3 scale(1.0f);
        if (squash_ > 0) {
            squash_ = std::max(0.0f, squash_ - dt);
            // A half sine: 0 at the start, full at mid-time, 0 at the end. Landing with -0.2 gives
            // a height of 0.8 and a width of 1.12 at the middle, which roughly keeps the volume.
            const float k = std::sin(kPi * (1.0f - squash_ / kSquashSeconds)) * squashAmount_;
            scale = {1.0f - k * 0.6f, 1.0f + k, 1.0f - k * 0.6f};
        }
        m->setLocalScale(scale);
        if (lean_ > 0) {
            lean_ = std::max(0.0f, lean_ - dt);
            const float a = std::sin(kPi * (1.0f - lean_ / kLeanSeconds)) * kLeanDegrees * leanSign_;
            // On top of the pose, which sets the root's rotation afresh every frame.
            m->setLocalRotation(m->localRotation() * glm::angleAxis(glm::radians(-a), glm::vec3(0, 0, 1)));
        }
    }
    if (auto* f = flash.get()) {
        flash_ = std::max(0.0f, flash_ - dt);
        f->color.a = 0.55f * (flash_ / kFlashSeconds);
    }
    auto bump = [dt](float& left, engine::UiRect* r) {
        if (!r) return;
        if (left <= 0) return;
        left = std::max(0.0f, left - std::max(dt, 0.0f));
        // The bump starts from a scale of 1.22, dips to about 0.98 halfway as the easing
        // overshoots, and ends at exactly 1.
        const float t = 1.0f - left / kBumpSeconds;
        const float s = 1.0f + 0.22f * (1.0f - easeOutBack(t));
        r->object().setLocalScale(glm::vec3(left > 0 ? s : 1.0f));
    };
    bump(bumpRun_, runCounter.get());
    // The total lands while the end screens count the coins in: real time would do as well,
    // but nothing pauses there.
    bump(bumpTotal_, totalCounter.get());
}

engine::ParticleSystem& juiceDust(engine::World& w, engine::SceneObject& runner) {
    auto& o = w.create("dustPuff", &runner);
    o.setLocalPosition({0, 0.1f, -0.2f});
    auto& ps = o.add<engine::ParticleSystem>();
    // Nothing plays by itself: RunJuice emits bursts of 7 on a lane change and 6 on a landing.
    ps.playOnEnable = false;
    ps.maxParticles = 24;
    ps.lifetime = {0.3f, 0.45f};
    ps.startSpeed = {0.8f, 1.8f};
    ps.startSize = {0.25f, 0.45f};
    ps.endSize = 1.8f;
    ps.startColor = {0.93f, 0.88f, 0.78f, 0.8f};
    ps.startColorAlt = {1.0f, 0.97f, 0.9f, 0.6f};
    ps.spreadAngle = 70.0f;
    ps.drag = 2.5f;
    ps.shapeRadius = 0.25f;
    return ps;
}

engine::ParticleSystem& juiceSparkle(engine::World& w, engine::SceneObject& runner) {
    auto& o = w.create("coinSparkle", &runner);
    o.setLocalPosition({0, 1.6f, 0.4f});
    auto& ps = o.add<engine::ParticleSystem>();
    ps.playOnEnable = false;
    ps.maxParticles = 32;
    ps.lifetime = {0.3f, 0.5f};
    ps.startSpeed = {1.5f, 3.0f};
    ps.startSize = {0.25f, 0.4f};
    ps.endSize = 0.3f;
    ps.startColor = {1.0f, 0.95f, 0.55f, 1.0f};
    ps.startColorAlt = {1.0f, 1.0f, 1.0f, 1.0f};
    ps.sprite = "star";
    ps.additive = true;
    ps.worldSpace = false;  // rides along with the runner
    return ps;
}

}  // namespace zavtik
