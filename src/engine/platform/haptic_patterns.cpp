/*
 * Turns a haptic kind into timed rumble calls. play() picks a constant pulse table and resets the
 * clock, update() advances that clock, and both go through sendDue(), which sends what is due and
 * drops the pattern after its last pulse. An empty pattern_ means idle.
 */
#include "engine/platform/haptic_patterns.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "engine/core/log.h"

namespace engine {
namespace {
// Light kinds are short buzzes on the high motor; heavier ones lean on the low motor.
constexpr RumblePulse kSelection[] = {{0.00f, 0.03f, 0.00f, 0.35f}};
constexpr RumblePulse kSuccess[] = {{0.00f, 0.06f, 0.25f, 0.50f}, {0.12f, 0.10f, 0.45f, 0.90f}};
constexpr RumblePulse kWarning[] = {{0.00f, 0.10f, 0.70f, 0.50f}, {0.20f, 0.07f, 0.40f, 0.30f}};
// Pulses must stay in ascending start order, because sendDue() stops at the first one not yet due.
constexpr RumblePulse kFailure[] = {
    {0.00f, 0.09f, 0.90f, 0.60f}, {0.14f, 0.09f, 0.90f, 0.60f}, {0.28f, 0.16f, 1.00f, 0.40f}};
constexpr RumblePulse kLight[] = {{0.00f, 0.04f, 0.20f, 0.40f}};
constexpr RumblePulse kMedium[] = {{0.00f, 0.06f, 0.50f, 0.60f}};
constexpr RumblePulse kHeavy[] = {{0.00f, 0.09f, 1.00f, 0.70f}};

// Indexed by kind, so the order must match HapticKind's numbers.
constexpr std::span<const RumblePulse> kPatterns[kHapticKindCount] = {
    kSelection, kSuccess, kWarning, kFailure, kLight, kMedium, kHeavy};
}  // namespace

std::span<const RumblePulse> hapticPattern(int kind) {
    if (kind < 0 || kind >= kHapticKindCount) throw std::out_of_range("no haptic kind " + std::to_string(kind));
    return kPatterns[kind];
}

// For Failure the last pulse gives 0.28 + 0.16 = 0.44 seconds.
float hapticPatternLength(int kind) {
    float end = 0.0f;
    for (const auto& p : hapticPattern(kind)) end = std::max(end, p.at + p.seconds);
    return end;
}

void HapticPatternPlayer::play(int kind) {
    if (kind < 0 || kind >= kHapticKindCount) {
        logError("Unknown haptic kind " + std::to_string(kind));
        return;
    }
    pattern_ = kPatterns[kind];
    next_ = 0;
    elapsed_ = 0.0;
    sendDue();
}

void HapticPatternPlayer::update(double realSeconds) {
    if (pattern_.empty()) return;
    if (realSeconds > 0.0) elapsed_ += realSeconds;
    sendDue();
}

void HapticPatternPlayer::stop() {
    pattern_ = {};
    next_ = 0;
}

void HapticPatternPlayer::sendDue() {
    // The small tolerance keeps rounding in the summed frame times from delaying a pulse by a
    // frame. After a long frame several pulses may be sent back to back.
    while (next_ < pattern_.size() && pattern_[next_].at <= elapsed_ + 1e-6) {
        const RumblePulse& p = pattern_[next_++];
        output_.rumble(p.low, p.high, p.seconds);
    }
    // playing() therefore turns false when the last pulse is sent, not when it ends.
    if (next_ >= pattern_.size()) stop();
}

}  // namespace engine
