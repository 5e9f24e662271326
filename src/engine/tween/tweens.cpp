// The tween pool and the frame step: delays, loops, completion, killing. Sleeping is in
// tween_sleep.cpp, the kinds of tween in tween_kinds.cpp.
#include <algorithm>
#include <cmath>
#include <exception>
#include <string>

#include "engine/core/delegate.h"
#include "engine/core/log.h"
#include "engine/tween/tween_sleep.h"
#include "engine/tween/tween_slot.h"

namespace engine {

namespace {
// Frame times are floats summed in doubles: 60 frames of 1/60 s must end a 1 s tween.
constexpr double kEps = 1e-6;
using Status = detail::TweenState::Status;

std::string pathOf(const Handle<SceneObject>& h) {
    if (auto* o = h.get()) return o->path();
    return "a destroyed object";
}
}  // namespace

Tweens::Tweens() : sleep_(std::make_unique<TweenSleep>(*this)) {}

Tweens::~Tweens() {
    sleep_.reset();
    for (auto& s : pool_) {
        if (!s->state) continue;
        s->state->owner = nullptr;
        if (s->state->status == Status::Active) s->state->status = Status::Killed;
    }
}

Tweens& tweens(World& world) {
    if (auto* t = world.subsystem<Tweens>()) return *t;
    throw MissingObjectError("the world has no Tweens subsystem");
}

// --- the pool

TweenHandle Tweens::create(SceneObject& target, Kind kind, float duration, Slot*& out) {
    out = nullptr;
    if (target.destroyed()) return {};
    // A tween for a sleeping object joins it asleep, from the frame it would have started in.
    TweenSleep::Sleeper* z = sleep_->joining(target);
    std::uint32_t index;
    if (!free_.empty()) {
        index = free_.back();
        free_.pop_back();
        Slot& s = slot(index);
        auto path = std::move(s.path);  // keeps its capacity for the next shake
        // The last tween's shared state, when no handle holds it any more, serves again.
        auto state = s.state.use_count() == 1 ? std::move(s.state) : nullptr;
        s = Slot{};
        s.path = std::move(path);
        s.path.clear();
        s.state = std::move(state);
    } else {
        index = static_cast<std::uint32_t>(pool_.size());
        pool_.push_back(std::make_unique<Slot>());
        // Every slot appears at most once in each list, so this is all they will ever need.
        if (active_.capacity() < pool_.size()) active_.reserve(pool_.size() * 2);
        if (free_.capacity() < pool_.size()) free_.reserve(pool_.size() * 2);
    }
    Slot& s = slot(index);
    if (s.state)
        *s.state = detail::TweenState{};
    else
        s.state = std::make_shared<detail::TweenState>();
    s.state->owner = this;
    s.state->slot = index;
    s.target = target.handle();
    s.kind = kind;
    s.duration = std::isfinite(duration) ? std::max(0.0f, duration) : 0.0f;
    s.ease = defaultEase == Ease::Unset ? Ease::Linear : defaultEase;
    s.serial = ++serial_;
    if (z) {
        s.asleep = true;
        z->slots.push_back(index);
    } else {
        active_.push_back(index);
    }
    out = &s;
    return TweenHandle(s.state);
}

void Tweens::reserve(std::size_t tweens) {
    if (pool_.size() >= tweens) return;
    pool_.reserve(tweens);
    free_.reserve(tweens * 2);
    active_.reserve(tweens * 2);
    while (pool_.size() < tweens) {
        free_.push_back(static_cast<std::uint32_t>(pool_.size()));
        pool_.push_back(std::make_unique<Slot>());
        pool_.back()->state = std::make_shared<detail::TweenState>();
    }
}

Tweens::Slot* Tweens::slotOf(const TweenHandle& h) {
    if (!h.owner()) return nullptr;
    Slot& s = slot(h.state_->slot);
    // Changing a sleeping tween changes it from now on: bring it up to date first.
    if (s.asleep && !s.dead)
        if (auto* o = s.target.get()) sleep_->catchUp(*o);
    return s.dead ? nullptr : &s;
}

void Tweens::end(Slot& s, Status status) {
    s.dead = true;
    s.state->status = status;
}

void Tweens::release(std::uint32_t i) {
    Slot& s = slot(i);
    // The state stays with the slot (ended: a handle still holding it reads Completed or Killed);
    // create() takes it again only if no handle holds it by then.
    s.target.reset();
    s.guard.reset();
    s.get = nullptr;
    s.set = nullptr;
    s.onComplete = nullptr;
    s.asleep = false;
    free_.push_back(i);
}

void Tweens::compact() {
    std::size_t w = 0;
    for (std::size_t r = 0; r < active_.size(); ++r) {
        std::uint32_t i = active_[r];
        if (!slot(i).dead) {
            active_[w++] = i;
            continue;
        }
        release(i);
    }
    active_.resize(w);
}

// --- the frame

void Tweens::animate(const Time& time) { advance(time.deltaTime, time.unscaledDeltaTime); }

void Tweens::advance(float scaledDelta, float unscaledDelta) {
    if (advancing_) return;
    advancing_ = true;
    const double scaled = std::max(0.0f, scaledDelta), unscaled = std::max(0.0f, unscaledDelta);
    sleep_->beginFrame(scaled, unscaled);
    // Tweens created by callbacks during this pass start in the next frame.
    const std::size_t n = active_.size();
    for (std::size_t i = 0; i < n; ++i) tick(active_[i], scaled, unscaled);
    compact();
    advancing_ = false;
}

// --- sleeping (tween_sleep.cpp)

void Tweens::sleepWhenFar(SceneObject& o) { sleep_->sleepWhenFar(o); }
void Tweens::setWakeZone(Handle<SceneObject> centre, float radius) { sleep_->setZone(std::move(centre), radius); }
const Handle<SceneObject>& Tweens::wakeZoneCentre() const { return sleep_->zoneCentre(); }
void Tweens::setSleepingEnabled(bool on) { sleep_->setEnabled(on); }
std::size_t Tweens::sleepingCount() const { return sleep_->sleepingCount(); }
void Tweens::objectDestroyed(SceneObject& object) { sleep_->objectDestroyed(object); }

void Tweens::tick(std::uint32_t index, double scaledDt, double unscaledDt) {
    Slot& s = slot(index);
    if (s.dead) return;
    if (!targetAlive(s)) {
        end(s, Status::Killed);
        return;
    }
    if (s.paused) return;
    SceneObject& o = *s.target.raw();
    double dt = s.unscaled ? unscaledDt : scaledDt;
    if (!s.started) {
        if (s.delayLeft > 0) {
            s.delayLeft -= dt;
            if (s.delayLeft > kEps) return;
            dt = std::max(0.0, -s.delayLeft);
            s.delayLeft = 0;
        }
        try {
            startup(s, o);
        } catch (...) {
            failed(index, "start");
            return;
        }
    }

    const bool endless = s.loops < 0;
    bool done = false;
    s.elapsed += dt;
    if (s.duration <= 0) {
        // An instant tween: done at once, or one loop per frame when endless.
        if (endless) {
            ++s.cycle;
            setupCycle(s);
        } else {
            s.cycle = s.loops - 1;
            setupCycle(s);
            done = true;
        }
        s.elapsed = 0;
    } else if (s.elapsed + kEps >= s.duration) {
        auto k = static_cast<std::int64_t>(std::floor((s.elapsed + kEps) / s.duration));
        if (!endless) k = std::clamp<std::int64_t>(k, 0, std::max<std::int64_t>(0, s.loops - 1 - s.cycle));
        if (k > 0) {
            s.cycle += k;
            s.elapsed = std::max(0.0, s.elapsed - static_cast<double>(k) * s.duration);
            setupCycle(s);
        }
        // (>=: the loop count may have been lowered below the loops already played)
        done = !endless && s.cycle >= s.loops - 1 && s.elapsed + kEps >= s.duration;
    }
    s.state->loopsDone = s.cycle;

    float t = done || s.duration <= 0 ? 1.0f : static_cast<float>(std::clamp(s.elapsed / s.duration, 0.0, 1.0));
    if (s.duration <= 0 && endless) t = 0.0f;  // sits at the start of the new loop
    bool backwards = s.loopType == LoopType::Yoyo && (s.cycle % 2) == 1;
    try {
        apply(s, o, evaluate(s.ease, backwards ? 1.0f - t : t));
    } catch (...) {
        failed(index, "update");
        return;
    }
    if (done) finish(index);
}

void Tweens::finish(std::uint32_t index) {
    Slot& s = slot(index);
    end(s, Status::Completed);
    s.state->loopsDone = s.loops < 0 ? s.cycle + 1 : s.loops;
    if (!s.onComplete) return;
    // The callback may create tweens (growing the pool) or destroy the target; keep what
    // we need on the stack.
    auto fn = std::move(s.onComplete);
    s.onComplete = nullptr;
    Handle<SceneObject> who = s.target;
    try {
        fn();
    } catch (...) {
        reportCallbackError("tween completion on '" + pathOf(who) + "'", std::current_exception());
    }
}

void Tweens::failed(std::uint32_t index, const char* what) {
    Slot& s = slot(index);
    end(s, Status::Killed);
    reportCallbackError(std::string("tween ") + what + " on '" + pathOf(s.target) + "'", std::current_exception());
}

void Tweens::completeNow(std::uint32_t index) {
    Slot& s = slot(index);
    if (s.dead) return;
    if (!targetAlive(s)) {
        end(s, Status::Killed);
        return;
    }
    SceneObject& o = *s.target.raw();
    try {
        if (!s.started) {
            s.delayLeft = 0;
            startup(s, o);
        }
        if (s.loops >= 0 && s.cycle != s.loops - 1) {
            s.cycle = s.loops - 1;
            setupCycle(s);
        }
        bool backwards = s.loopType == LoopType::Yoyo && (s.cycle % 2) == 1;
        apply(s, o, backwards ? 0.0f : 1.0f);
    } catch (...) {
        failed(index, "completion");
        return;
    }
    finish(index);
}

void Tweens::killSlot(std::uint32_t index, bool complete) {
    if (Slot& s = slot(index); s.asleep && !s.dead)
        if (auto* o = s.target.get()) sleep_->catchUp(*o);
    if (complete) {
        completeNow(index);
        return;
    }
    Slot& s = slot(index);
    if (!s.dead) end(s, Status::Killed);
}

// --- killing and counting

int Tweens::killTweensOf(const SceneObject& o, bool complete) {
    sleep_->wake(o);
    int killed = 0;
    const std::size_t n = active_.size();
    for (std::size_t i = 0; i < n; ++i) {
        std::uint32_t index = active_[i];
        Slot& s = slot(index);
        if (s.dead || s.target.get() != &o) continue;
        ++killed;
        killSlot(index, complete);
    }
    return killed;
}

int Tweens::killAll(bool complete) {
    sleep_->wakeEveryone();
    int killed = 0;
    const std::size_t n = active_.size();
    for (std::size_t i = 0; i < n; ++i) {
        std::uint32_t index = active_[i];
        if (slot(index).dead) continue;
        ++killed;
        killSlot(index, complete);
    }
    return killed;
}

std::size_t Tweens::activeCount() const {
    std::size_t n = 0;
    for (auto i : active_)
        if (!pool_[i]->dead && targetAlive(*pool_[i])) ++n;
    sleep_->eachHeld([&](std::uint32_t i) {
        if (!pool_[i]->dead && targetAlive(*pool_[i])) ++n;
    });
    return n;
}

std::size_t Tweens::tweensOf(const SceneObject& o) const {
    std::size_t n = 0;
    for (auto i : active_) {
        const Slot& s = *pool_[i];
        if (!s.dead && s.target.get() == &o && targetAlive(s)) ++n;
    }
    if (const auto* held = sleep_->heldOf(o))
        for (auto i : *held)
            if (!pool_[i]->dead && targetAlive(*pool_[i])) ++n;
    return n;
}

}  // namespace engine
