#pragma once
// Small toolkit for making sound clips in code: oscillators with frequency sweeps, an ADSR
// envelope fitted to a buffer, mixing at an offset, gain, and one-pole low-pass filters.
// Buffers are mono float at kAudioSampleRate. Everything is deterministic: noise comes from
// its own seeded generator, never from the game's shared random generator.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/audio/audio_clip.h"

namespace engine::synth {

using Buffer = std::vector<float>;

enum class Wave { Sine, Square, Triangle, Saw, Noise };
enum class Sweep { Linear, Exponential };

struct Tone {
    Wave wave = Wave::Sine;
    float seconds = 0.1f;
    float startHz = 440.0f;  // frequency at the start...
    float endHz = 440.0f;    // ...and at the end; equal for a steady tone
    Sweep sweep = Sweep::Exponential;
    float amplitude = 1.0f;
    float duty = 0.5f;       // square wave: share of the period spent high
    // Noise draws a fresh random value `hz` times per second and glides between draws, so a
    // sweep makes it brighter or darker; at kAudioSampleRate or above it is plain white noise.
    std::uint32_t seed = 1;
};

std::size_t framesFor(double seconds);

// Renders one oscillator.
Buffer tone(const Tone& t);

// Attack, decay and release in seconds; sustain is a level in [0, 1]. The envelope is fitted
// to the buffer: sustain holds until the release ends exactly at the last sample, and the
// three timed stages shrink in proportion when the buffer is shorter than their sum.
struct Envelope {
    float attack = 0.005f;
    float decay = 0.05f;
    float sustain = 0.7f;
    float release = 0.05f;
};
void applyEnvelope(Buffer& b, const Envelope& e);

// Multiplies each sample by a gain falling exponentially, so it drops by 60 dB after
// `seconds` (a natural ring-out for plucks and chimes).
void applyDecay(Buffer& b, float seconds);

// Adds src * gain into dst starting at `atSeconds`, growing dst as needed.
void mixInto(Buffer& dst, const Buffer& src, float gain = 1.0f, double atSeconds = 0.0);

void scale(Buffer& b, float gain);
// Scales so the loudest sample has magnitude `peak`; leaves a silent buffer alone.
void normalize(Buffer& b, float peak);

// One-pole low-pass with a fixed cutoff, or a cutoff gliding from startHz to endHz.
void lowPass(Buffer& b, float cutoffHz);
void lowPassSweep(Buffer& b, float startHz, float endHz);

AudioClip makeClip(std::string name, Buffer samples);

}  // namespace engine::synth
