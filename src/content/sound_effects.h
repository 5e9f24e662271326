#pragma once
// The game's sound effects, made in code: one clip per sound kind, numbered as the game's
// SoundType: SwipeUP 0, SwipeDown 1, SwipeLeft 2, SwipeRight 3, CoinCollectSound 4,
// DeathSound 5, CoinUpSound 6. Every clip is under 0.6 s, starts and ends quietly, and is
// the same on every call.
#include <array>
#include <future>

#include "engine/audio/audio_clip.h"

namespace zavtik {

inline constexpr int kSoundEffectCount = 7;

// Throws std::out_of_range for a number outside 0..6.
engine::AudioClip makeSoundEffect(int soundType);

// The seven clips, made once per bank and then shared, so scene reloads don't synthesize
// again. The game keeps one bank as a service of its world (made on first use when the
// set-up gave none). Main thread only.
class SoundBank {
public:
    SoundBank() = default;
    ~SoundBank();  // waits for a helper still making the clips
    SoundBank(const SoundBank&) = delete;
    SoundBank& operator=(const SoundBank&) = delete;

    // Starts making all seven clips on a helper thread (they take a few milliseconds), so the
    // main thread can open the window meanwhile; clip() then waits for them. Without this
    // call, or where no thread can be started, the clips are made on first use instead. A
    // second call does nothing.
    void start();
    // Throws std::out_of_range for a number outside 0..6.
    engine::ClipRef clip(int soundType);

private:
    std::shared_future<std::array<engine::ClipRef, kSoundEffectCount>> pending_;
};

}  // namespace zavtik
