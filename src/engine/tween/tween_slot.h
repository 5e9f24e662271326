#pragma once
// One tween's state inside the Tweens pool. Private to the tween module's sources.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/tween/tweens.h"

namespace engine {

struct Tweens::Slot {
    std::shared_ptr<detail::TweenState> state;
    Handle<SceneObject> target;
    std::weak_ptr<bool> guard;  // a component the tween is also bound to
    bool guarded = false;

    Kind kind = Kind::Position;
    Space space = Space::World;
    std::uint8_t axes = static_cast<std::uint8_t>(Axis::All);
    Ease ease = Ease::Linear;
    LoopType loopType = LoopType::Restart;
    int loops = 1;  // -1: endless

    bool started = false;    // start values read (after the delay)
    bool prepared = false;   // start and change already set (a "from" tween)
    bool isFrom = false;
    bool isRelative = false;
    bool snap = false;
    bool unscaled = false;
    bool paused = false;
    bool dead = false;
    bool eulerMode = false;  // rotation given in Euler degrees
    bool asleep = false;     // held by its target's Sleeper, not in the active list
    std::uint64_t serial = 0;

    float duration = 0;
    double delayLeft = 0;
    double elapsed = 0;      // inside the current loop
    std::int64_t cycle = 0;  // loops finished

    // Vector kinds (position, scale, value, shake origin): what the caller gave, the start
    // of the first loop, and the change over one loop.
    glm::vec3 given{0.0f};
    glm::vec3 base{0.0f};
    glm::vec3 change{0.0f};
    glm::vec3 origin{0.0f};  // a "from" tween's end, as read when from() was called

    // Rotations: the given end, the first loop's start, the Euler form for Euler tweens.
    glm::quat givenQ{1, 0, 0, 0};
    glm::quat baseQ{1, 0, 0, 0};
    glm::quat endQ{1, 0, 0, 0};
    glm::vec3 eulerBase{0.0f};
    glm::vec3 eulerChange{0.0f};
    glm::vec3 worldUp{0, 1, 0};
    // The current loop's start and end and the turn between them.
    glm::quat cycleStart{1, 0, 0, 0};
    glm::quat cycleEnd{1, 0, 0, 0};
    glm::vec3 cycleAxis{0, 1, 0};
    float cycleAngle = 0;

    // Shakes: offsets from the origin at the end of each equal segment; the last one is zero.
    std::vector<glm::vec3> path;

    // Plain values: 1 to 3 components.
    int dims = 3;
    std::function<glm::vec3()> get;
    std::function<void(glm::vec3)> set;

    std::function<void()> onComplete;
};

// Asked for every tween on every frame: kept inline.
inline bool Tweens::targetAlive(const Slot& s) const {
    if (!s.target.alive()) return false;
    if (!s.guarded) return true;
    auto g = s.guard.lock();
    return g && *g;
}

}  // namespace engine
