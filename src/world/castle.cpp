/*
 * Raises the flag and runs a fireworks display when the player enters the trigger. The burst
 * routine is made at the first frame and started on arrival, while a second routine waits and then
 * stops it. Both work through FireCaracker, the id of the display, and the time left is kept in
 * the component, so it outlasts a single routine.
 */
#include "world/castle.h"

#include "audio/audio_manager.h"
#include "engine/core/random.h"
#include "engine/physics/collider.h"
#include "engine/tween/tweens.h"
#include "shell/pause_menu.h"

namespace zavtik {

void Castel::onFirstFrame() { prepared_ = CrackerFire(); }

engine::Routine Castel::CrackerFire() {
    // A routine made after a stop finds timerSet_ true and carries on with remaining_ instead of
    // starting again from timerTime.
    if (!timerSet_) {
        timerSet_ = true;
        remaining_ = timerTime;
    }
    while (remaining_ >= 0.0f) {
        const int count = static_cast<int>(crackers.size());
        const int i = world().random().range(0, count);
        auto& firework = world().instantiate(crackers.at(static_cast<std::size_t>(i)));
        if (AudioManager::I(world())->Sound() == 1) audioSource->playOneShot(crackersSound.at(static_cast<std::size_t>(i)));
        const float a = world().random().range(-7.0f, 7.0f);
        const float b = world().random().range(10.0f, 16.0f);
        firework.setPosition({a, b, object().position().z + 3.0f});
        remaining_ -= world().time().deltaTime;
        // The small tolerance keeps a rounding remainder from costing one more frame.
        for (double left = kBurstPause; left > 1e-6; left -= PauseMenu::RunSeconds(world())) co_await engine::nextFrame();
    }
}

engine::Routine Castel::WaitForTask(Task OnComplete, float seconds) {
    for (double left = seconds; left > 1e-6; left -= PauseMenu::RunSeconds(world())) co_await engine::nextFrame();
    if (OnComplete) OnComplete();
}

void Castel::startFireworks() {
    if (routineRunning(FireCaracker)) return;  // already going: one routine per castle
    // The first start uses up prepared_; once it is no longer valid, a new routine is made.
    engine::Routine r = prepared_.valid() ? std::move(prepared_) : CrackerFire();
    FireCaracker = startRoutine(std::move(r));
}

void Castel::stopFireworks() { stopRoutine(FireCaracker); }

void Castel::onTriggerEntered(engine::Collider& other) {
    if (other.object().tag() != "Player") return;
    auto& flag = *flagObj;
    engine::tweens(world()).moveY(flag, kFlagHeight, kFlagSeconds).ease(engine::Ease::Linear);
    startFireworks();
    startRoutine(WaitForTask(Task::Fn([this] { stopFireworks(); }), kFireworkSeconds));
}

}  // namespace zavtik
