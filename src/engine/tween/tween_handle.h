#pragma once
// TweenHandle: a weak reference to one tween, and the builder that sets it up.
//
//   tweens.moveX(runner, 3.0f, 0.1f).ease(Ease::Linear).onComplete([] { ... });
//
// The set-up calls apply to the live tween at once and return the handle, so they chain.
// Once the tween has finished, been killed or lost its target, every call on the handle
// does nothing and every query reads false: holding a handle to a dead tween is harmless,
// also after the Tweens subsystem itself is gone.
#include <cstdint>
#include <functional>
#include <memory>

#include "engine/tween/ease.h"

namespace engine {

class Tweens;
class Component;

// How a tween with several loops repeats: jump back to the start, play backwards on every
// second loop, or add the whole change again on each loop (endless turns and drifts).
enum class LoopType { Restart, Yoyo, Incremental };

enum class Space { World, Local };

// Which components of a position a position tween drives; the others are left alone, so
// a one-axis tween can run alongside physics or another tween on a different axis.
enum class Axis : std::uint8_t { X = 1, Y = 2, Z = 4, All = 7 };

namespace detail {
// Shared by a tween and its handles; the subsystem updates it when the tween ends.
struct TweenState {
    enum class Status { Active, Completed, Killed };
    Tweens* owner = nullptr;  // null once the subsystem is gone
    std::uint32_t slot = 0;
    Status status = Status::Active;
    std::int64_t loopsDone = 0;
};
}  // namespace detail

class TweenHandle {
public:
    TweenHandle() = default;

    // --- set-up
    // The easing curve; Ease::Unset means Tweens::defaultEase.
    TweenHandle& ease(Ease e);
    // Seconds to wait before starting. The start value is read when the wait is over.
    TweenHandle& delay(float seconds);
    // Total number of loops (1 = play once, -1 = endless) and how they repeat.
    TweenHandle& loops(int count, LoopType type = LoopType::Restart);
    // Starts at the given value (applied at once) and goes to the value the target has now.
    TweenHandle& from();
    // The given value is an offset from the start value instead of an absolute one.
    TweenHandle& relative();
    // Rounds the driven values to whole numbers (positions, scales, plain values, shakes).
    TweenHandle& snapping(bool on = true);
    // Runs once when the tween reaches its end, or when it is killed with completing.
    // A Delegate<> can be passed as it is. An exception is logged with the target's path.
    TweenHandle& onComplete(std::function<void()> fn);
    // Advances with real time, unaffected by the time scale.
    TweenHandle& unscaled(bool on = true);
    // The tween also dies, silently, when this component is destroyed.
    TweenHandle& bindTo(const Component& c);

    // --- control
    // Stops the tween. With complete: the target jumps to the end value (for endless loops,
    // the end of the current loop) and the completion callback runs; without: the target
    // keeps its current value and no callback runs.
    void kill(bool complete = false);
    void pause();
    void play();

    // --- queries (all false on an empty handle)
    // The tween exists: not finished, not killed, and its target is alive.
    bool isActive() const;
    // Active and not paused (a tween still in its delay counts as playing).
    bool isPlaying() const;
    // Ran to its end, or was killed with completing.
    bool isComplete() const;
    // Loops finished so far (0 while the first one runs).
    std::int64_t completedLoops() const;
    explicit operator bool() const { return isActive(); }

    // Forgets the tween (the tween itself goes on).
    void reset() { state_.reset(); }

private:
    friend class Tweens;
    explicit TweenHandle(std::shared_ptr<detail::TweenState> s) : state_(std::move(s)) {}
    Tweens* owner() const { return state_ && state_->status == detail::TweenState::Status::Active ? state_->owner : nullptr; }
    std::shared_ptr<detail::TweenState> state_;
};

}  // namespace engine
