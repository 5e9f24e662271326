#pragma once
// The game's way to ask for haptic feedback. Kinds, as the game numbers them: selection 0,
// success 1, warning 2, failure 3, light impact 4, medium impact 5, heavy impact 6.
//
// The app sets the implementation at start (SetCurrentHaptics) and calls Update once per
// frame so patterns play out over time; game code calls CurrentHaptics().Feedback(kind).
// With nothing set, feedback goes nowhere.
#include <vector>

namespace zavtik {

class IHaptics {
public:
    virtual ~IHaptics() = default;
    virtual void Feedback(int kind) = 0;
    // Real (unscaled) seconds since the last frame.
    virtual void Update(float /*realSeconds*/) {}
};

namespace detail {
class NoHaptics final : public IHaptics {
public:
    void Feedback(int) override {}
};
inline IHaptics*& currentHapticsSlot() {
    static IHaptics* current = nullptr;
    return current;
}
}  // namespace detail

// The implementation in use; a do-nothing stand-in when none is set.
inline IHaptics& CurrentHaptics() {
    static detail::NoHaptics none;
    IHaptics* h = detail::currentHapticsSlot();
    return h ? *h : none;
}
// Not owned; it must outlive its use. nullptr goes back to the stand-in.
inline void SetCurrentHaptics(IHaptics* haptics) { detail::currentHapticsSlot() = haptics; }

// For tests: remembers every kind asked for, in order.
class RecordingHaptics : public IHaptics {
public:
    std::vector<int> kinds;
    void Feedback(int kind) override { kinds.push_back(kind); }
};

}  // namespace zavtik
