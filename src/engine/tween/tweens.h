#pragma once
// Tweens: timed interpolations of a scene object's pose, and of any value through a getter
// and a setter. The subsystem advances every tween once per frame in the animation phase
// (after routines, before late every frame), with the scaled frame time unless a tween is
// set to real time.
//
//   world.addSubsystem<Tweens>();
//   tweens(world).move(coin, target, 0.5f).onComplete([] { ... });
//
// A tween is bound to its target object and dies with it, silently (no callback), when the
// object is destroyed. An inactive target keeps its tweens ticking, the way designers expect
// from a tween: a panel hidden right after it starts sliding home still arrives home.
//
// Sleeping: the tweens of an object marked with sleepWhenFar stop advancing while the object
// is farther than the wake zone's radius from the zone's centre (the camera, for the game's
// obstacles). A sleeping tween costs nothing per frame and writes no pose; the subsystem keeps
// the frame times it missed and replays them, frame by frame, when the object comes back within
// the radius or when anything reads or writes the pose of the object or of one below it (see
// PoseSleeper). Replaying runs the same steps with the same times, completions and the tweens
// they start included, so the object ends exactly where it would be had it never slept.
//
// Memory: tweens live in a pool (a vector of slots reused after a tween ends); creating a
// tween may allocate (the pool, the callbacks, a shake's path), advancing never does. The pool
// can be grown ahead (reserve), and sleepWhenFar keeps room for its objects' chains of tweens.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/handle.h"
#include "engine/core/world.h"
#include "engine/tween/ease.h"
#include "engine/tween/tween_handle.h"

namespace engine {

class TweenSleep;

class Tweens : public Subsystem {
public:
    const char* name() const override { return "tweens"; }
    // The project's easing curve for tweens that set none of their own.
    static inline Ease defaultEase = Ease::OutQuad;

    Tweens();
    ~Tweens() override;
    Tweens(const Tweens&) = delete;
    Tweens& operator=(const Tweens&) = delete;

    void animate(const Time& time) override;
    // What animate does, with explicit frame times (for tools and benchmarks).
    void advance(float scaledDelta, float unscaledDelta);

    // --- position (world space unless told otherwise)
    TweenHandle move(SceneObject& o, glm::vec3 end, float duration, Space space = Space::World);
    TweenHandle moveLocal(SceneObject& o, glm::vec3 end, float duration) { return move(o, end, duration, Space::Local); }
    TweenHandle moveX(SceneObject& o, float x, float duration, Space space = Space::World);
    TweenHandle moveY(SceneObject& o, float y, float duration, Space space = Space::World);
    TweenHandle moveZ(SceneObject& o, float z, float duration, Space space = Space::World);
    // Drives only the components named by `axes`.
    TweenHandle moveAxes(SceneObject& o, Axis axes, glm::vec3 end, float duration, Space space);

    // --- rotation, by the shortest path. From Euler degrees (applied Z, X, then Y, like the
    // transform's own Euler helpers): each axis turns by the target minus the current angle
    // brought into [-180, 180], so one loop turns by at most half a turn; incremental loops
    // add that Euler change again on each loop. From a quaternion: the shortest turn to it.
    TweenHandle rotate(SceneObject& o, glm::vec3 eulerDegrees, float duration, Space space = Space::World);
    TweenHandle rotate(SceneObject& o, glm::quat end, float duration, Space space = Space::World);
    TweenHandle rotateLocal(SceneObject& o, glm::vec3 eulerDegrees, float duration) {
        return rotate(o, eulerDegrees, duration, Space::Local);
    }
    TweenHandle rotateLocal(SceneObject& o, glm::quat end, float duration) { return rotate(o, end, duration, Space::Local); }

    // --- local scale
    TweenHandle scale(SceneObject& o, glm::vec3 end, float duration);
    TweenHandle scale(SceneObject& o, float end, float duration) { return scale(o, glm::vec3(end), duration); }

    // --- turns the object's +z towards a world point (the end rotation is worked out when the
    // tween starts, with the same rule as SceneObject::lookAt).
    TweenHandle lookAt(SceneObject& o, glm::vec3 point, float duration, glm::vec3 worldUp = {0, 1, 0});

    // --- shakes the local position around where it is when the shake starts, and ends there.
    // vibrato: direction changes per second; randomness: how far (degrees, 0..180) each new
    // direction may stray from straight back; fadeOut: the offsets shrink towards the end.
    // Linear easing unless another curve is set. The path is drawn from the world's random generator when
    // the shake is created.
    TweenHandle shakePosition(SceneObject& o, float duration, float strength = 1.0f, int vibrato = 10,
                              float randomness = 90.0f, bool snap = false, bool fadeOut = true);
    TweenHandle shakePosition(SceneObject& o, float duration, glm::vec3 strength, int vibrato = 10,
                              float randomness = 90.0f, bool snap = false, bool fadeOut = true);

    // --- any value through a getter (read when the tween starts) and a setter (called every
    // frame), bound to `target`. A throwing getter or setter is logged and ends the tween.
    TweenHandle to(SceneObject& target, std::function<float()> get, std::function<void(float)> set, float end,
                   float duration);
    TweenHandle to(SceneObject& target, std::function<glm::vec2()> get, std::function<void(glm::vec2)> set,
                   glm::vec2 end, float duration);
    TweenHandle to(SceneObject& target, std::function<glm::vec3()> get, std::function<void(glm::vec3)> set,
                   glm::vec3 end, float duration);

    // --- killing and counting
    // Kills every tween of `o` (not of its children); returns how many.
    int killTweensOf(const SceneObject& o, bool complete = false);
    int killAll(bool complete = false);
    // Tweens alive now, including those waiting for their delay or paused.
    std::size_t activeCount() const;
    std::size_t tweensOf(const SceneObject& o) const;
    // Grows the pool to at least `tweens` slots now, so that creating that many at once later
    // allocates nothing for the pool (callbacks too large to be held inline still do).
    void reserve(std::size_t tweens);

    // --- sleeping (see the top of this file)
    // Lets the tweens of `o` (not of its children) sleep while `o` is outside the wake zone;
    // where `o` is now is where it counts as being from then on (a motion that stays within a
    // few units of its start is meant). Call it when its first tween starts.
    void sleepWhenFar(SceneObject& o);
    // The zone where tweens stay awake: within `radius` of `centre`'s position. An empty centre
    // (or one that was destroyed) wakes everything.
    void setWakeZone(Handle<SceneObject> centre, float radius);
    const Handle<SceneObject>& wakeZoneCentre() const;
    // Off: nothing sleeps (what sleeping is compared with); everything asleep wakes now.
    void setSleepingEnabled(bool on);
    // Objects whose tweens sleep now.
    std::size_t sleepingCount() const;

    void objectDestroyed(SceneObject& object) override;

private:
    friend class TweenHandle;
    friend class TweenSleep;
    enum class Kind : std::uint8_t { Position, Rotation, Scale, LookAt, Shake, Value };
    struct Slot;

    Slot& slot(std::uint32_t i) { return *pool_[i]; }
    // A new tween in a free slot; `out` is its slot (null with an empty handle for a destroyed target).
    TweenHandle create(SceneObject& target, Kind kind, float duration, Slot*& out);
    Slot* slotOf(const TweenHandle& h);
    void killSlot(std::uint32_t index, bool complete);
    bool targetAlive(const Slot& s) const;

    void tick(std::uint32_t index, double scaledDt, double unscaledDt);
    void startup(Slot& s, SceneObject& o);
    void applyFrom(Slot& s, SceneObject& o);
    void setupCycle(Slot& s);
    void apply(Slot& s, SceneObject& o, float eased);
    glm::vec3 readVec(Slot& s, SceneObject& o) const;
    void writeVec(Slot& s, SceneObject& o, glm::vec3 v) const;
    glm::quat readRot(const Slot& s, const SceneObject& o) const;
    glm::vec3 readEuler(const Slot& s, const SceneObject& o) const;
    void writeRot(const Slot& s, SceneObject& o, glm::quat q) const;
    glm::vec3 shakeOffset(const Slot& s, float t) const;
    void finish(std::uint32_t index);
    void end(Slot& s, detail::TweenState::Status status);
    void completeNow(std::uint32_t index);
    void failed(std::uint32_t index, const char* what);
    void compact();
    void release(std::uint32_t index);

    // Slots are held through pointers so that a callback creating tweens in the middle of
    // the frame never moves the slot being advanced.
    std::vector<std::unique_ptr<Slot>> pool_;
    std::vector<std::uint32_t> free_;    // released slots, reused first
    std::vector<std::uint32_t> active_;  // slots in use and awake, in creation order
    bool advancing_ = false;
    std::uint64_t serial_ = 0;  // creation order of slots
    // The objects that may sleep and the slots of those asleep (tween_sleep.h).
    std::unique_ptr<TweenSleep> sleep_;
};

// The world's tween subsystem; throws MissingObjectError when it has none.
Tweens& tweens(World& world);

}  // namespace engine
