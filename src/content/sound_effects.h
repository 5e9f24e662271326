#pragma once
// The game's sound effects, made in code: one clip per sound kind, numbered as the game's
// SoundType: SwipeUP 0, SwipeDown 1, SwipeLeft 2, SwipeRight 3, CoinCollectSound 4,
// DeathSound 5, CoinUpSound 6. Every clip is under 0.6 s, starts and ends quietly, and is
// the same on every call.
#include "engine/audio/audio_clip.h"

namespace zavtik {

inline constexpr int kSoundEffectCount = 7;

// Throws std::out_of_range for a number outside 0..6.
engine::AudioClip makeSoundEffect(int soundType);

// The same clip, made once and then shared for the rest of the process, so scene reloads
// don't synthesize again. Main thread only.
engine::ClipRef soundEffectClip(int soundType);

// Starts making all seven clips on a helper thread (they take a few milliseconds), so the
// main thread can open the window meanwhile; soundEffectClip then waits for them. Without
// this call, or where no thread can be started, the clips are made on first use instead.
// Main thread only; a second call does nothing.
void startSoundEffects();

}  // namespace zavtik
