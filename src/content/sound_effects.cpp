/*
 * Synthesises the game's sound effects in code and keeps them ready for playback. Each recipe
 * mixes a few tones or noise bursts, shapes them with filters and envelopes and sets the final
 * peak; makeSoundEffect() picks the recipe by sound type. SoundBank makes the whole set in one go,
 * on a worker thread after start() or inside the first clip() call. Both ways end in the same
 * shared future, which start() and clip() assign without a lock, so call them from one thread.
 */
#include "content/sound_effects.h"

#include <array>
#include <future>
#include <stdexcept>
#include <string>
#include <system_error>

#include "engine/audio/synth.h"

namespace zavtik {
namespace {
using namespace engine::synth;

// Air rushing past: white noise through a low-pass whose cutoff glides (twice, for a softer
// slope), with a faint sine glide underneath for a sense of pitch.
Buffer whoosh(float seconds, float cutoffFrom, float cutoffTo, float toneFrom, float toneTo, std::uint32_t seed) {
    Buffer air = tone({.wave = Wave::Noise, .seconds = seconds, .startHz = 44100.0f, .endHz = 44100.0f, .seed = seed});
    lowPassSweep(air, cutoffFrom, cutoffTo);
    // The second pass sits half as high again: a glide from 500 to 3500 is followed by one from
    // 750 to 5250.
    lowPassSweep(air, cutoffFrom * 1.5f, cutoffTo * 1.5f);
    // Filtering takes a varying amount out of the noise, so the level is restored before the sine
    // goes in at a fixed 0.25.
    normalize(air, 1.0f);
    Buffer body = tone({.wave = Wave::Sine, .seconds = seconds, .startHz = toneFrom, .endHz = toneTo});
    mixInto(air, body, 0.25f);
    // The three stages add up to the full length, so nothing is held at the sustain level: 0.28 s
    // splits into 0.098, 0.056 and 0.126.
    applyEnvelope(air, {.attack = seconds * 0.35f, .decay = seconds * 0.2f, .sustain = 0.6f, .release = seconds * 0.45f});
    normalize(air, 0.7f);
    return air;
}

// A sine with weaker partials at two and three times its pitch. The short attack and release keep
// the ends from clicking.
Buffer chimeNote(float hz, float seconds) {
    Buffer note = tone({.wave = Wave::Sine, .seconds = seconds, .startHz = hz, .endHz = hz});
    mixInto(note, tone({.wave = Wave::Sine, .seconds = seconds, .startHz = hz * 2.0f, .endHz = hz * 2.0f}), 0.3f);
    mixInto(note, tone({.wave = Wave::Triangle, .seconds = seconds, .startHz = hz * 3.0f, .endHz = hz * 3.0f}), 0.1f);
    applyDecay(note, seconds);
    applyEnvelope(note, {.attack = 0.002f, .decay = 0.0f, .sustain = 1.0f, .release = 0.02f});
    return note;
}

// The second note enters at 0.07 s while the first still rings until 0.16, and the sum is
// normalised because overlapping notes can add up past the intended peak.
Buffer coinChime() {
    Buffer out;
    mixInto(out, chimeNote(987.77f, 0.16f), 0.8f, 0.0);    // B5
    mixInto(out, chimeNote(1318.51f, 0.30f), 1.0f, 0.07);  // E6
    normalize(out, 0.8f);
    return out;
}

Buffer death() {
    // The thud: a deep sine dropping fast, with a dull burst of noise on the hit.
    Buffer thud = tone({.wave = Wave::Sine, .seconds = 0.25f, .startHz = 140.0f, .endHz = 40.0f});
    applyDecay(thud, 0.25f);
    Buffer hit = tone({.wave = Wave::Noise, .seconds = 0.08f, .startHz = 44100.0f, .endHz = 44100.0f, .seed = 55});
    lowPass(hit, 700.0f);
    normalize(hit, 1.0f);
    applyDecay(hit, 0.08f);
    mixInto(thud, hit, 0.6f);
    applyEnvelope(thud, {.attack = 0.002f, .decay = 0.0f, .sustain = 1.0f, .release = 0.03f});

    // Then a falling "wah-wah" tone.
    Buffer fall = tone({.wave = Wave::Square, .seconds = 0.36f, .startHz = 440.0f, .endHz = 110.0f, .duty = 0.35f});
    lowPass(fall, 1800.0f);
    applyEnvelope(fall, {.attack = 0.01f, .decay = 0.08f, .sustain = 0.7f, .release = 0.12f});

    Buffer out;
    mixInto(out, thud, 1.0f, 0.0);
    // The tone starts before the 0.25 s thud has ended, so they overlap for 0.13 s and the whole
    // lasts 0.48 s.
    mixInto(out, fall, 0.45f, 0.12);
    normalize(out, 0.85f);
    return out;
}

Buffer tick() {
    Buffer t = tone({.wave = Wave::Sine, .seconds = 0.035f, .startHz = 2400.0f, .endHz = 2000.0f});
    Buffer click = tone({.wave = Wave::Noise, .seconds = 0.006f, .startHz = 44100.0f, .endHz = 44100.0f, .seed = 9});
    mixInto(t, click, 0.3f);
    applyDecay(t, 0.035f);
    applyEnvelope(t, {.attack = 0.001f, .decay = 0.0f, .sustain = 1.0f, .release = 0.005f});
    normalize(t, 0.6f);
    return t;
}
}  // namespace

// The case numbers are also the indices of the bank's array, so they must run from 0 to
// kSoundEffectCount - 1 without a gap; a missing one would make the whole set fail with
// out_of_range.
engine::AudioClip makeSoundEffect(int soundType) {
    switch (soundType) {
        case 0: return makeClip("SwipeUP", whoosh(0.28f, 500.0f, 3500.0f, 300.0f, 750.0f, 11));
        case 1: return makeClip("SwipeDown", whoosh(0.28f, 3500.0f, 400.0f, 700.0f, 260.0f, 12));
        // Sideways: short and level, the left one lower and the right one higher.
        case 2: return makeClip("SwipeLeft", whoosh(0.2f, 1300.0f, 900.0f, 420.0f, 360.0f, 13));
        case 3: return makeClip("SwipeRight", whoosh(0.2f, 1900.0f, 2600.0f, 560.0f, 660.0f, 14));
        case 4: return makeClip("CoinCollectSound", coinChime());
        case 5: return makeClip("DeathSound", death());
        case 6: return makeClip("CoinUpSound", tick());
        default: throw std::out_of_range("no sound effect for sound type " + std::to_string(soundType));
    }
}

namespace {
using AllClips = std::array<engine::ClipRef, kSoundEffectCount>;

AllClips makeAllClips() {
    AllClips clips;
    for (int i = 0; i < kSoundEffectCount; ++i) clips[static_cast<std::size_t>(i)] = engine::shareClip(makeSoundEffect(i));
    return clips;
}

}  // namespace

// Waits for the worker so that it does not outlive the bank. The check is needed because waiting
// on an empty future is undefined.
SoundBank::~SoundBank() {
    if (pending_.valid()) pending_.wait();
}

// Does nothing once a set exists or is under way. In an Emscripten build it starts no thread, and
// clip() does the work.
void SoundBank::start() {
    if (pending_.valid()) return;
#ifndef __EMSCRIPTEN__
    try {
        pending_ = std::async(std::launch::async, makeAllClips).share();
    } catch (const std::system_error&) {
        // No thread to be had: clip() makes the clips itself.
    }
#endif
}

engine::ClipRef SoundBank::clip(int soundType) {
    if (soundType < 0 || soundType >= kSoundEffectCount) return engine::shareClip(makeSoundEffect(soundType));  // throws
    if (!pending_.valid()) {
        // Wraps clips made on the spot in a future that is already complete, so later calls find
        // it valid and do not build again.
        std::promise<AllClips> made;
        made.set_value(makeAllClips());
        pending_ = made.get_future().share();
    }
    // Blocks until the worker is done; a shared future can be read repeatedly, and an exception
    // from the worker is thrown here.
    return pending_.get()[static_cast<std::size_t>(soundType)];
}

}  // namespace zavtik
