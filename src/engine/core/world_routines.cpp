// Routines: started by components, resumed by the frame on frames, seconds or the frame's end.
#include "engine/core/world.h"

#include "engine/core/delegate.h"
#include "engine/core/log.h"

namespace engine {

RoutineId World::startRoutine(Component& owner, Routine routine) {
    auto h = routine.release();
    if (!h) return {};
    if (owner.destroyed_ || !owner.object_->activeInHierarchy_) {
        h.destroy();
        logError("routine not started: '" + owner.object_->path() + "' is inactive or destroyed");
        return {};
    }
    auto slot = std::make_unique<RoutineSlot>();
    slot->id = nextRoutineId_++;
    slot->handle = h;
    slot->owner = &owner;
    slot->ownerToken = owner.token_;
    RoutineSlot& ref = *slot;
    routines_.push_back(std::move(slot));
    RoutineId id{ref.id};
    step(ref);
    return id;
}

void World::step(RoutineSlot& slot) {
    slot.running = true;
    slot.handle.resume();
    slot.running = false;
    auto& p = slot.handle.promise();
    bool ownerGone = slot.ownerToken.expired() || !*slot.ownerToken.lock();
    if (p.error) {
        auto e = p.error;
        p.error = nullptr;
        if (!ownerGone) reportError(*slot.owner, "routine", e);
        else reportCallbackError("routine", e);
        slot.stopRequested = true;
    }
    if (slot.handle.done() || slot.stopRequested || ownerGone) {
        slot.handle.destroy();
        slot.handle = {};
        slot.dead = true;
        return;
    }
    slot.wait = p.wait == WaitKind::None ? WaitKind::NextFrame : p.wait;
    p.wait = WaitKind::None;
    switch (slot.wait) {
        case WaitKind::RealSeconds:
            slot.until = time_.realTime + p.seconds;
            break;
        case WaitKind::ScaledSeconds:
            slot.until = time_.time + p.seconds;
            break;
        default:
            break;
    }
    slot.frame = time_.frameCount + (routinePhaseDepth_ > 0 && slot.wait == WaitKind::EndOfFrame ? 1 : 0);
}

void World::resumeDue(bool endOfFramePhase) {
    // Frame times come in as floats (1/50 s is 0.0199999996 s), so a wait of 1.5 s over 75 of them
    // adds up to 1.49999997 s: without this slack it would end a frame late. 10 us is far below
    // any frame, and far above what a float frame time loses over a wait of minutes.
    constexpr double kEps = 1e-5;
    std::size_t n = routines_.size();
    if (endOfFramePhase) ++routinePhaseDepth_;
    for (std::size_t i = 0; i < n; ++i) {
        RoutineSlot& s = *routines_[i];
        if (s.dead || s.running) continue;
        bool due = false;
        if (endOfFramePhase) {
            due = s.wait == WaitKind::EndOfFrame && s.frame <= time_.frameCount;
        } else {
            switch (s.wait) {
                case WaitKind::NextFrame: due = s.frame < time_.frameCount; break;
                case WaitKind::RealSeconds: due = time_.realTime + kEps >= s.until; break;
                case WaitKind::ScaledSeconds: due = time_.time + kEps >= s.until; break;
                default: break;
            }
        }
        if (due) step(s);
    }
    if (endOfFramePhase) --routinePhaseDepth_;
    compactRoutines();
}

void World::compactRoutines() {
    std::erase_if(routines_, [](const std::unique_ptr<RoutineSlot>& s) { return s->dead && !s->running; });
}

// A routine that is running right now ends when it next suspends; any other ends at once.
void World::endRoutine(RoutineSlot& s) {
    if (s.running) {
        s.stopRequested = true;
        return;
    }
    s.handle.destroy();
    s.handle = {};
    s.dead = true;
}

void World::stopRoutine(RoutineId id) {
    for (auto& s : routines_) {
        if (s->id != id.value || s->dead) continue;
        endRoutine(*s);
        return;
    }
}

void World::stopRoutinesOf(Component& owner) {
    for (auto& s : routines_)
        if (s->owner == &owner && !s->dead) endRoutine(*s);
}

bool World::routineRunning(RoutineId id) const {
    for (auto& s : routines_)
        if (s->id == id.value) return !s->dead && !s->stopRequested;
    return false;
}

}  // namespace engine
