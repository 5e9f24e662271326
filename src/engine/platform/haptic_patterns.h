#pragma once
// Haptic feedback as short rumble patterns, one per kind, played over time without blocking:
// play() starts a pattern (its first pulse at once), update() is called every frame with
// real seconds and sends each later pulse when its moment comes. A new pattern replaces the
// one still playing.
#include <span>

#include "engine/platform/rumble.h"

namespace engine {

// The kinds, as the game numbers them.
enum class HapticKind {
    Selection = 0,
    Success = 1,
    Warning = 2,
    Failure = 3,
    LightImpact = 4,
    MediumImpact = 5,
    HeavyImpact = 6,
};
inline constexpr int kHapticKindCount = 7;

struct RumblePulse {
    float at;       // seconds after the pattern starts
    float seconds;  // how long the motors run
    float low;      // heavy motor, 0..1
    float high;     // buzz motor, 0..1
};

// The pattern of a kind; throws std::out_of_range for a number outside 0..6.
std::span<const RumblePulse> hapticPattern(int kind);
// Seconds from the pattern's start until its last pulse ends.
float hapticPatternLength(int kind);

class HapticPatternPlayer {
public:
    explicit HapticPatternPlayer(RumbleOutput& output) : output_(output) {}

    // Unknown kinds are logged at error level and ignored.
    void play(int kind);
    void update(double realSeconds);
    void stop();  // forgets the rest of the pattern (the pulse already sent runs out by itself)
    bool playing() const { return !pattern_.empty(); }

private:
    void sendDue();
    RumbleOutput& output_;
    std::span<const RumblePulse> pattern_;
    std::size_t next_ = 0;
    double elapsed_ = 0.0;
};

}  // namespace engine
