#pragma once
// The game's way to ask for haptic feedback. Kinds, as the game numbers them: selection 0,
// success 1, warning 2, failure 3, light impact 4, medium impact 5, heavy impact 6.
//
// The implementation is a service of the world (set up in setup/), whose Update runs once per
// frame so patterns play out over time; game code calls HapticsOf(world()).Feedback(kind).
// A world given none gets the do-nothing NoHaptics: feedback goes nowhere.
#include <vector>

#include "engine/core/world.h"

namespace zavtik {

class IHaptics {
public:
    virtual ~IHaptics() = default;
    virtual void Feedback(int kind) = 0;
    // Real (unscaled) seconds since the last frame.
    virtual void Update(float /*realSeconds*/) {}
};

class NoHaptics final : public IHaptics {
public:
    void Feedback(int) override {}
};

// The world's haptics, or (made on first use and kept) the do-nothing stand-in.
inline IHaptics& HapticsOf(engine::World& world) { return world.serviceOr<IHaptics, NoHaptics>(); }

// For tests: remembers every kind asked for, in order.
class RecordingHaptics : public IHaptics {
public:
    std::vector<int> kinds;
    void Feedback(int kind) override { kinds.push_back(kind); }
};

}  // namespace zavtik
