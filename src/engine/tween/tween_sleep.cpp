// Sleeping tweens: the wake zone, falling asleep and waking, the missed frames and their replay.
#include "engine/tween/tween_sleep.h"

#include <algorithm>

#include "engine/tween/tween_slot.h"

namespace engine {

TweenSleep::~TweenSleep() {
    for (auto& z : sleepers_)
        if (auto* o = z->target.get(); o && o->sleeper() == z.get()) o->setSleeper(nullptr);
}

void TweenSleep::Sleeper::catchUp(SceneObject&) { owner->replay(*this, owner->lastFrame()); }

void TweenSleep::sleepWhenFar(SceneObject& o) {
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
    pool_.reserve((sleeperIndex_.size() + 1) * kSlotsPerSleeper + kSpareSlots);
    sleeperIndex_[&o] = i;
    awake_.push_back(i);
    byZDirty_ = true;
}

void TweenSleep::setEnabled(bool on) {
    enabled_ = on;
    if (!on && zoneWasOn_) wakeAll();
}

void TweenSleep::wake(const SceneObject& o) {
    if (Sleeper* z = sleeperOf(o)) wakeUp(*z);
}

void TweenSleep::wakeEveryone() {
    for (auto& z : sleepers_)
        if (z->asleep) wakeUp(*z);
}

// Everything wakes and the zone is off until it is switched on again.
void TweenSleep::wakeAll() {
    for (auto& z : sleepers_)
        if (z->asleep) wakeUp(*z);
    awake_.clear();
    for (std::uint32_t i = 0; i < sleepers_.size(); ++i)
        if (sleepers_[i]->target) awake_.push_back(i);
    zoneWasOn_ = false;
}

void TweenSleep::objectDestroyed(SceneObject& object) {
    auto it = sleeperIndex_.find(&object);
    if (it == sleeperIndex_.end()) return;
    const std::uint32_t i = it->second;
    Sleeper& z = *sleepers_[i];
    if (z.asleep) {
        // Its tweens die with it, silently, the way awake ones do.
        object.setSleeper(nullptr);
        for (std::uint32_t k : z.slots) {
            Tweens::Slot& s = pool_.slot(k);
            if (!s.dead) pool_.end(s, detail::TweenState::Status::Killed);
            pool_.release(k);
        }
        z.slots.clear();
        z.asleep = false;
        --sleeping_;
    } else {
        std::erase(awake_, i);
    }
    forgetSleeper(i);
}

void TweenSleep::forgetSleeper(std::uint32_t i) {
    Sleeper& z = *sleepers_[i];
    if (z.asleep) wakeUp(z);
    if (auto* o = z.target.raw()) sleeperIndex_.erase(o);
    z.target.reset();
    freeSleepers_.push_back(i);
    byZDirty_ = true;
}

// --- the frame

void TweenSleep::beginFrame(double scaled, double unscaled) {
    const std::uint64_t f = frame_++;
    updateZone();
    if (sleeping_ == 0) return;
    // The times of this frame, for the objects that sleep through it.
    if (log_.size() > logHead_ && log_.back().scaled == scaled && log_.back().unscaled == unscaled &&
        log_.back().first + log_.back().count == f)
        ++log_.back().count;
    else
        log_.push_back({scaled, unscaled, f, 1});
}

// Before the frame's ticks: whatever left the zone sleeps from this frame on, whatever entered
// it catches up to the frame before and joins this one awake.
void TweenSleep::updateZone() {
    SceneObject* centre = enabled_ ? zoneCentre_.get() : nullptr;
    if (!centre) {
        if (zoneWasOn_) wakeAll();
        clearLog();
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
    wakeInReach(c);
    if (sleeping_ == 0) {
        clearLog();
        return;
    }
    dropUnneededFrames();
}

// Those asleep that came within the zone: only the ones whose z is within its reach.
void TweenSleep::wakeInReach(glm::vec3 c) {
    const float r2 = zoneRadius_ * zoneRadius_;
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
}

// Frames no sleeper needs any more, looked for every 64 frames.
void TweenSleep::dropUnneededFrames() {
    if (log_.size() - logHead_ <= 64 || (frame_ & 63) != 0) return;
    std::uint64_t oldest = frame_;
    for (auto& z : sleepers_)
        if (z->asleep) oldest = std::min(oldest, z->since);
    while (logHead_ < log_.size() && log_[logHead_].first + log_[logHead_].count <= oldest) ++logHead_;
    if (logHead_ * 2 > log_.size()) {
        log_.erase(log_.begin(), log_.begin() + static_cast<std::ptrdiff_t>(logHead_));
        logHead_ = 0;
    }
}

void TweenSleep::fallAsleep(Sleeper& z) {
    SceneObject* o = z.target.get();
    if (!o || z.asleep) return;
    // Called inside advance before the ticks: this frame is the first one it misses.
    z.since = lastFrame();
    z.slots.clear();
    auto& active = pool_.active_;
    std::size_t w = 0;
    for (std::size_t r = 0; r < active.size(); ++r) {
        std::uint32_t i = active[r];
        Tweens::Slot& s = pool_.slot(i);
        if (!s.dead && s.target.raw() == o) {
            s.asleep = true;
            z.slots.push_back(i);
        } else {
            active[w++] = i;
        }
    }
    active.resize(w);
    z.asleep = true;
    ++sleeping_;
    o->setSleeper(&z);
}

void TweenSleep::wakeUp(Sleeper& z) {
    if (!z.asleep) return;
    // Inside advance the current frame is still to come for it; outside, every begun frame is over.
    replay(z, pool_.advancing_ ? lastFrame() - 1 : lastFrame());
    z.asleep = false;
    --sleeping_;
    if (auto* o = z.target.raw(); o && o->sleeper() == &z) o->setSleeper(nullptr);
    // Back into the active list, in creation order.
    auto& active = pool_.active_;
    for (std::uint32_t i : z.slots) {
        Tweens::Slot& s = pool_.slot(i);
        s.asleep = false;
        auto at = std::lower_bound(active.begin(), active.end(), s.serial,
                                   [this](std::uint32_t a, std::uint64_t serial) { return pool_.slot(a).serial < serial; });
        active.insert(at, i);
    }
    z.slots.clear();
}

void TweenSleep::replay(Sleeper& z, std::uint64_t through) {
    if (!z.asleep || z.since > through) return;
    SceneObject* o = z.target.raw();
    // While replaying, the object's pose is read and written as it would be awake.
    if (o && o->sleeper() == &z) o->setSleeper(nullptr);
    const bool wasAdvancing = pool_.advancing_;
    pool_.advancing_ = true;  // tweens created meanwhile start on the next replayed frame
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
        for (std::size_t k = 0; k < n; ++k) pool_.tick(z.slots[k], t.scaled, t.unscaled);
        std::size_t w = 0;
        for (std::size_t k = 0; k < z.slots.size(); ++k) {
            std::uint32_t i = z.slots[k];
            if (pool_.slot(i).dead)
                pool_.release(i);
            else
                z.slots[w++] = i;
        }
        z.slots.resize(w);
    }
    pool_.advancing_ = wasAdvancing;
    replaying_ = outer;
    z.since = through + 1;
    if (o && !o->destroyed() && z.asleep) o->setSleeper(&z);
}

}  // namespace engine
