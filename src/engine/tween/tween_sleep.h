#pragma once
// The sleeping part of the Tweens subsystem (see the top of tweens.h): which objects may sleep,
// the wake zone, the frame times the sleepers missed, and replaying them. It holds the slots of
// a sleeping object's tweens out of the pool's active list and gives them back, in creation
// order, when the object wakes. Private to the tween module's sources.
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/handle.h"
#include "engine/core/object.h"
#include "engine/tween/tweens.h"

namespace engine {

class TweenSleep {
public:
    // One object whose tweens may sleep.
    struct Sleeper final : PoseSleeper {
        TweenSleep* owner = nullptr;
        Handle<SceneObject> target;
        glm::vec3 where{0.0f};
        bool asleep = false;
        std::uint64_t since = 0;           // the first frame not yet advanced while asleep
        std::vector<std::uint32_t> slots;  // its tweens while asleep, in creation order
        void catchUp(SceneObject& object) override;
    };

    explicit TweenSleep(Tweens& pool) : pool_(pool) {}
    // Lets go of the objects it holds asleep (their poses stay where they are).
    ~TweenSleep();
    TweenSleep(const TweenSleep&) = delete;
    TweenSleep& operator=(const TweenSleep&) = delete;

    void sleepWhenFar(SceneObject& o);
    void setZone(Handle<SceneObject> centre, float radius) {
        zoneCentre_ = std::move(centre);
        zoneRadius_ = radius;
    }
    const Handle<SceneObject>& zoneCentre() const { return zoneCentre_; }
    void setEnabled(bool on);
    std::size_t sleepingCount() const { return sleeping_; }

    // Tweens::advance, before its ticks: counts the frame, puts to sleep what left the zone,
    // wakes what came into it, and keeps the frame's times for those asleep.
    void beginFrame(double scaled, double unscaled);

    // A tween of `target` is about to be made: brings a sleeping target up to date and says whose
    // sleep the new tween joins (nullptr: it starts awake). A completion inside a replay goes on
    // in that replay.
    Sleeper* joining(SceneObject& target) {
        if (!target.sleeper() && !replaying_) return nullptr;  // the usual case, on every tween made
        if (Sleeper* z = sleeperOf(target)) {
            replay(*z, lastFrame());
            return z;
        }
        return replaying_ && replaying_->target.raw() == &target ? replaying_ : nullptr;
    }
    // Brings `o` up to date when it sleeps: before one of its tweens is changed or killed.
    void catchUp(const SceneObject& o) {
        if (Sleeper* z = sleeperOf(o)) replay(*z, lastFrame());
    }
    // Wakes `o` (when it sleeps), or every object asleep, for good: the zone looks at them again
    // only once sleeping is switched off and on, or the zone's centre goes and comes back.
    void wake(const SceneObject& o);
    void wakeEveryone();
    // The slots held asleep: of `o` (nullptr when it is awake), or of every object.
    const std::vector<std::uint32_t>* heldOf(const SceneObject& o) const {
        const Sleeper* z = sleeperOf(o);
        return z ? &z->slots : nullptr;
    }
    template <class F>
    void eachHeld(F&& f) const {
        for (auto& z : sleepers_)
            if (z->asleep)
                for (std::uint32_t i : z->slots) f(i);
    }

    void objectDestroyed(SceneObject& object);

private:
    // What sleepWhenFar keeps ready in the pool: per object, and for everything else.
    static constexpr std::size_t kSlotsPerSleeper = 4;
    static constexpr std::size_t kSpareSlots = 32;
    // Frame times, one entry per run of equal frames.
    struct FrameTimes {
        double scaled, unscaled;
        std::uint64_t first;
        std::uint64_t count;
    };

    Sleeper* sleeperOf(const SceneObject& o) const {
        auto* z = dynamic_cast<Sleeper*>(o.sleeper());
        return z && z->owner == this ? z : nullptr;
    }
    // The last frame whose times are known (the one advancing, inside advance()).
    std::uint64_t lastFrame() const { return frame_ - 1; }
    void updateZone();
    void wakeInReach(glm::vec3 centre);
    void dropUnneededFrames();
    void fallAsleep(Sleeper& z);
    void wakeUp(Sleeper& z);
    void wakeAll();
    // Replays the frames `z` missed up to and including `through` (none when through < since).
    void replay(Sleeper& z, std::uint64_t through);
    void forgetSleeper(std::uint32_t i);
    void clearLog() {
        log_.clear();
        logHead_ = 0;
    }

    Tweens& pool_;
    std::vector<std::unique_ptr<Sleeper>> sleepers_;
    std::vector<std::uint32_t> freeSleepers_;
    std::unordered_map<const SceneObject*, std::uint32_t> sleeperIndex_;  // by target
    // Sleepers by where.z (rebuilt when one is added), and the ones awake: a frame looks only
    // at those awake and at those within the zone's reach along z.
    std::vector<std::uint32_t> byZ_;
    bool byZDirty_ = false;
    std::vector<std::uint32_t> awake_;
    bool zoneWasOn_ = false;
    Sleeper* replaying_ = nullptr;  // whose frames are being replayed
    std::size_t sleeping_ = 0;
    std::vector<FrameTimes> log_;  // frames from log_[logHead_].first on
    std::size_t logHead_ = 0;
    std::uint64_t frame_ = 1;  // frames begun, plus one (frame 0 never exists)
    Handle<SceneObject> zoneCentre_;
    float zoneRadius_ = 0.0f;
    bool enabled_ = true;
};

}  // namespace engine
