// TweenHandle: the chained set-up calls and the queries, each a no-op on a dead tween.
#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/tween/tween_slot.h"

namespace engine {

namespace {
using Status = detail::TweenState::Status;
}

// Unset is resolved during this call, so a later change of defaultEase does not reach this tween.
TweenHandle& TweenHandle::ease(Ease e) {
    if (auto* t = owner())
        if (auto* s = t->slotOf(*this)) s->ease = e == Ease::Unset ? Tweens::defaultEase : e;
    return *this;
}

// Ignored after the start, when the start values have been read. Negative, infinite and NaN delays
// become 0.
TweenHandle& TweenHandle::delay(float seconds) {
    if (auto* t = owner())
        if (auto* s = t->slotOf(*this); s && !s->started)
            s->delayLeft = std::isfinite(seconds) ? std::max(0.0f, seconds) : 0.0f;
    return *this;
}

TweenHandle& TweenHandle::loops(int count, LoopType type) {
    if (auto* t = owner())
        if (auto* s = t->slotOf(*this)) {
            // Any negative count means endless, and 0 is raised to 1.
            s->loops = count < 0 ? -1 : std::max(1, count);
            s->loopType = type;
            // A running rotation has its loop ends cached for the old loop type, so they are
            // rebuilt.
            if (s->started) t->setupCycle(*s);
        }
    return *this;
}

TweenHandle& TweenHandle::from() {
    auto* t = owner();
    Tweens::Slot* s = t ? t->slotOf(*this) : nullptr;
    if (!s || s->isFrom || !t->targetAlive(*s)) return *this;
    if (s->started) {
        logError("tween on '" + s->target.deref().path() + "': from() after the tween started is ignored");
        return *this;
    }
    // These kinds have no given start value to begin from, so they stay ordinary tweens.
    if (s->kind == Tweens::Kind::Shake || s->kind == Tweens::Kind::LookAt) return *this;
    s->isFrom = true;
    t->applyFrom(*s, *s->target.raw());
    return *this;
}

TweenHandle& TweenHandle::relative() {
    auto* t = owner();
    Tweens::Slot* s = t ? t->slotOf(*this) : nullptr;
    if (!s || s->isRelative || s->started || !t->targetAlive(*s)) return *this;
    s->isRelative = true;
    // from() has already placed the target using an absolute value, so it is placed again. With
    // the target at 2 and 5 given, from() puts it at 5; relative() then moves it to 7, with a
    // change of -5 back to 2.
    if (s->isFrom) t->applyFrom(*s, *s->target.raw());
    return *this;
}

TweenHandle& TweenHandle::snapping(bool on) {
    if (auto* t = owner())
        if (auto* s = t->slotOf(*this)) s->snap = on;
    return *this;
}

TweenHandle& TweenHandle::onComplete(std::function<void()> fn) {
    if (auto* t = owner())
        if (auto* s = t->slotOf(*this)) s->onComplete = std::move(fn);
    return *this;
}

TweenHandle& TweenHandle::unscaled(bool on) {
    if (auto* t = owner())
        if (auto* s = t->slotOf(*this)) s->unscaled = on;
    return *this;
}

TweenHandle& TweenHandle::bindTo(const Component& c) {
    if (auto* t = owner())
        if (auto* s = t->slotOf(*this)) {
            s->guard = c.handle().token();
            // An expired guard looks the same as one that was not set, so this flag tells them
            // apart.
            s->guarded = true;
        }
    return *this;
}

void TweenHandle::kill(bool complete) {
    if (auto* t = owner()) t->killSlot(state_->slot, complete);
}

void TweenHandle::pause() {
    if (auto* t = owner())
        if (auto* s = t->slotOf(*this)) s->paused = true;
}

void TweenHandle::play() {
    if (auto* t = owner())
        if (auto* s = t->slotOf(*this)) s->paused = false;
}

bool TweenHandle::isActive() const {
    auto* t = owner();
    if (!t) return false;
    const Tweens::Slot& s = t->slot(state_->slot);
    // The target is checked too, as it can die while the shared status still says Active.
    return !s.dead && t->targetAlive(s);
}

bool TweenHandle::isPlaying() const {
    return isActive() && !state_->owner->slot(state_->slot).paused;
}

// Reads the shared state directly, because owner() is null as soon as the status leaves Active.
bool TweenHandle::isComplete() const { return state_ && state_->status == Status::Completed; }

std::int64_t TweenHandle::completedLoops() const { return state_ ? state_->loopsDone : 0; }

}  // namespace engine
