// The tween pool and the frame step: delays, loops, completion, killing, and the handle.
#include <algorithm>
#include <cmath>
#include <exception>
#include <string>

#include "engine/core/delegate.h"
#include "engine/core/log.h"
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

Tweens::Tweens() = default;

Tweens::~Tweens() {
    for (auto& z : sleepers_)
        if (auto* o = z->target.get(); o && o->sleeper() == z.get()) o->setSleeper(nullptr);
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
Tweens& tweens() { return tweens(World::current()); }

// --- the pool

TweenHandle Tweens::create(SceneObject& target, Kind kind, float duration, Slot*& out) {
    out = nullptr;
    if (target.destroyed()) return {};
    // A tween for a sleeping object joins it asleep, from the frame it would have started in.
    Sleeper* z = sleeperOf(target);
    if (z)
        replay(*z, lastFrame());
    else if (replaying_ && replaying_->target.raw() == &target)
        z = replaying_;  // a completion inside a replay: it goes on in the replay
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
        if (auto* o = s.target.get())
            if (Sleeper* z = sleeperOf(*o)) replay(*z, lastFrame());
    return s.dead ? nullptr : &s;
}

bool Tweens::targetAlive(const Slot& s) const {
    if (!s.target.alive()) return false;
    if (!s.guarded) return true;
    auto g = s.guard.lock();
    return g && *g;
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
    const std::uint64_t f = frame_++;
    updateZone();
    if (sleeping_ > 0) {
        // The times of this frame, for the objects that sleep through it.
        if (log_.size() > logHead_ && log_.back().scaled == scaled && log_.back().unscaled == unscaled &&
            log_.back().first + log_.back().count == f)
            ++log_.back().count;
        else
            log_.push_back({scaled, unscaled, f, 1});
    }
    // Tweens created by callbacks during this pass start in the next frame.
    const std::size_t n = active_.size();
    for (std::size_t i = 0; i < n; ++i) tick(active_[i], scaled, unscaled);
    compact();
    advancing_ = false;
}

// --- sleeping

void Tweens::Sleeper::catchUp(SceneObject&) { owner->replay(*this, owner->lastFrame()); }

Tweens::Sleeper* Tweens::sleeperOf(const SceneObject& o) const {
    auto* z = dynamic_cast<Sleeper*>(o.sleeper());
    return z && z->owner == this ? z : nullptr;
}

void Tweens::sleepWhenFar(SceneObject& o) {
    if (o.destroyed() || sleeperIndex_.count(&o)) return;
    std::uint32_t i;
    if (!freeSleepers_.empty()) {
        i = freeSleepers_.back();
        freeSleepers_.pop_back();
    } else {
        i = static_cast<std::uint32_t>(sleepers_.size());
        sleepers_.push_back(std::make_unique<Sleeper>());
        sleepers_.back()->owner = this;
    }
    Sleeper& z = *sleepers_[i];
    z.target = o.handle();
    z.where = o.position();
    z.asleep = false;
    z.slots.clear();
    // Such an object runs a chain of tweens for the whole scene, and a chain's next tween
    // starts before the last one's slot is free: room for that now (this is called when its
    // first tween starts, as the scene starts), so that play never grows the pool.
    z.slots.reserve(kSlotsPerSleeper);
    reserve((sleeperIndex_.size() + 1) * kSlotsPerSleeper + kSpareSlots);
    sleeperIndex_[&o] = i;
    awake_.push_back(i);
    byZDirty_ = true;
}

void Tweens::setWakeZone(Handle<SceneObject> centre, float radius) {
    zoneCentre_ = std::move(centre);
    zoneRadius_ = radius;
}

void Tweens::setSleepingEnabled(bool on) {
    sleepingEnabled_ = on;
    if (!on && zoneWasOn_) wakeAll();
}

// Everything wakes and the zone is off until it is switched on again.
void Tweens::wakeAll() {
    for (auto& z : sleepers_)
        if (z->asleep) wakeUp(*z);
    awake_.clear();
    for (std::uint32_t i = 0; i < sleepers_.size(); ++i)
        if (sleepers_[i]->target) awake_.push_back(i);
    zoneWasOn_ = false;
}

std::size_t Tweens::sleepingCount() const { return sleeping_; }

void Tweens::catchUpAll() {
    for (auto& z : sleepers_)
        if (z->asleep) replay(*z, lastFrame());
}

void Tweens::objectDestroyed(SceneObject& object) {
    auto it = sleeperIndex_.find(&object);
    if (it == sleeperIndex_.end()) return;
    const std::uint32_t i = it->second;
    Sleeper& z = *sleepers_[i];
    if (z.asleep) {
        // Its tweens die with it, silently, the way awake ones do.
        object.setSleeper(nullptr);
        for (std::uint32_t k : z.slots) {
            Slot& s = slot(k);
            if (!s.dead) end(s, Status::Killed);
            release(k);
        }
        z.slots.clear();
        z.asleep = false;
        --sleeping_;
    } else {
        std::erase(awake_, i);
    }
    forgetSleeper(i);
}

void Tweens::forgetSleeper(std::uint32_t i) {
    Sleeper& z = *sleepers_[i];
    if (z.asleep) wakeUp(z);
    if (auto* o = z.target.raw()) sleeperIndex_.erase(o);
    z.target.reset();
    freeSleepers_.push_back(i);
    byZDirty_ = true;
}

// Inside advance, before the frame's ticks: whatever left the zone sleeps from this frame on,
// whatever entered it catches up to the frame before and joins this one awake.
void Tweens::updateZone() {
    SceneObject* centre = sleepingEnabled_ ? zoneCentre_.get() : nullptr;
    if (!centre) {
        if (zoneWasOn_) wakeAll();
        log_.clear();
        logHead_ = 0;
        return;
    }
    zoneWasOn_ = true;
    if (byZDirty_) {
        byZ_.clear();
        for (std::uint32_t i = 0; i < sleepers_.size(); ++i)
            if (sleepers_[i]->target) byZ_.push_back(i);
        std::sort(byZ_.begin(), byZ_.end(),
                  [this](std::uint32_t a, std::uint32_t b) { return sleepers_[a]->where.z < sleepers_[b]->where.z; });
        byZDirty_ = false;
    }
    const glm::vec3 c = centre->position();
    const float r2 = zoneRadius_ * zoneRadius_;
    // Hysteresis: an object at the edge does not fall asleep and wake again every frame.
    const float sleep2 = (zoneRadius_ + 2.0f) * (zoneRadius_ + 2.0f);
    // Those awake that left.
    for (std::size_t k = 0; k < awake_.size();) {
        const std::uint32_t i = awake_[k];
        Sleeper& z = *sleepers_[i];
        if (!z.target.alive()) {
            awake_[k] = awake_.back();
            awake_.pop_back();
            forgetSleeper(i);
            continue;
        }
        const glm::vec3 d = z.where - c;
        if (glm::dot(d, d) > sleep2) {
            fallAsleep(z);
            awake_[k] = awake_.back();
            awake_.pop_back();
            continue;
        }
        ++k;
    }
    // Those asleep that came within reach: only the ones whose z is.
    auto lo = std::lower_bound(byZ_.begin(), byZ_.end(), c.z - zoneRadius_,
                               [this](std::uint32_t a, float z) { return sleepers_[a]->where.z < z; });
    for (auto it = lo; it != byZ_.end(); ++it) {
        Sleeper& z = *sleepers_[*it];
        if (z.where.z > c.z + zoneRadius_) break;
        if (!z.asleep || !z.target) continue;
        const glm::vec3 d = z.where - c;
        if (glm::dot(d, d) <= r2) {
            wakeUp(z);
            awake_.push_back(*it);
        }
    }
    if (sleeping_ == 0) {
        log_.clear();
        logHead_ = 0;
        return;
    }
    // Frames no sleeper needs any more.
    if (log_.size() - logHead_ > 64 && (frame_ & 63) == 0) {
        std::uint64_t oldest = frame_;
        for (auto& z : sleepers_)
            if (z->asleep) oldest = std::min(oldest, z->since);
        while (logHead_ < log_.size() && log_[logHead_].first + log_[logHead_].count <= oldest) ++logHead_;
        if (logHead_ * 2 > log_.size()) trimLog();
    }
}

void Tweens::trimLog() {
    log_.erase(log_.begin(), log_.begin() + static_cast<std::ptrdiff_t>(logHead_));
    logHead_ = 0;
}

void Tweens::fallAsleep(Sleeper& z) {
    SceneObject* o = z.target.get();
    if (!o || z.asleep) return;
    // Called inside advance before the ticks: this frame is the first one it misses.
    z.since = lastFrame();
    z.slots.clear();
    std::size_t w = 0;
    for (std::size_t r = 0; r < active_.size(); ++r) {
        std::uint32_t i = active_[r];
        Slot& s = slot(i);
        if (!s.dead && s.target.raw() == o) {
            s.asleep = true;
            z.slots.push_back(i);
        } else {
            active_[w++] = i;
        }
    }
    active_.resize(w);
    z.asleep = true;
    ++sleeping_;
    o->setSleeper(&z);
}

void Tweens::wakeUp(Sleeper& z) {
    if (!z.asleep) return;
    // Inside advance the current frame is still to come for it; outside, every begun frame is over.
    replay(z, advancing_ ? lastFrame() - 1 : lastFrame());
    z.asleep = false;
    --sleeping_;
    if (auto* o = z.target.raw(); o && o->sleeper() == &z) o->setSleeper(nullptr);
    // Back into the active list, in creation order.
    for (std::uint32_t i : z.slots) {
        Slot& s = slot(i);
        s.asleep = false;
        auto at = std::lower_bound(active_.begin(), active_.end(), s.serial,
                                   [this](std::uint32_t a, std::uint64_t serial) { return slot(a).serial < serial; });
        active_.insert(at, i);
    }
    z.slots.clear();
}

void Tweens::replay(Sleeper& z, std::uint64_t through) {
    if (!z.asleep || z.since > through) return;
    SceneObject* o = z.target.raw();
    // While replaying, the object's pose is read and written as it would be awake.
    if (o && o->sleeper() == &z) o->setSleeper(nullptr);
    const bool wasAdvancing = advancing_;
    advancing_ = true;  // tweens created meanwhile start on the next replayed frame
    Sleeper* outer = replaying_;
    replaying_ = &z;
    auto e = std::upper_bound(log_.begin() + static_cast<std::ptrdiff_t>(logHead_), log_.end(), z.since,
                              [](std::uint64_t f, const FrameTimes& t) { return f < t.first; });
    std::size_t entry = static_cast<std::size_t>(e - log_.begin());
    entry = entry > logHead_ ? entry - 1 : logHead_;
    for (std::uint64_t f = z.since; f <= through && !z.slots.empty(); ++f) {
        while (entry < log_.size() && log_[entry].first + log_[entry].count <= f) ++entry;
        if (entry >= log_.size()) break;  // (never: every frame slept through is logged)
        const FrameTimes& t = log_[entry];
        const std::size_t n = z.slots.size();
        for (std::size_t k = 0; k < n; ++k) tick(z.slots[k], t.scaled, t.unscaled);
        std::size_t w = 0;
        for (std::size_t k = 0; k < z.slots.size(); ++k) {
            std::uint32_t i = z.slots[k];
            if (slot(i).dead)
                release(i);
            else
                z.slots[w++] = i;
        }
        z.slots.resize(w);
    }
    advancing_ = wasAdvancing;
    replaying_ = outer;
    z.since = through + 1;
    if (o && !o->destroyed() && z.asleep) o->setSleeper(&z);
}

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
        if (auto* o = s.target.get())
            if (Sleeper* z = sleeperOf(*o)) replay(*z, lastFrame());
    if (complete) {
        completeNow(index);
        return;
    }
    Slot& s = slot(index);
    if (!s.dead) end(s, Status::Killed);
}

// --- killing and counting

int Tweens::killTweensOf(const SceneObject& o, bool complete) {
    if (Sleeper* z = sleeperOf(o)) wakeUp(*z);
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
    for (auto& z : sleepers_)
        if (z->asleep) wakeUp(*z);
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
    for (auto& z : sleepers_)
        if (z->asleep)
            for (auto i : z->slots)
                if (!pool_[i]->dead && targetAlive(*pool_[i])) ++n;
    return n;
}

std::size_t Tweens::tweensOf(const SceneObject& o) const {
    std::size_t n = 0;
    for (auto i : active_) {
        const Slot& s = *pool_[i];
        if (!s.dead && s.target.get() == &o && targetAlive(s)) ++n;
    }
    if (Sleeper* z = sleeperOf(o))
        for (auto i : z->slots)
            if (!pool_[i]->dead && targetAlive(*pool_[i])) ++n;
    return n;
}

}  // namespace engine
