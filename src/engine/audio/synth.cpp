/*
 * Builds sounds as plain sample buffers: tone() renders an oscillator, the other functions shape,
 * filter or mix the buffer in place, and makeClip() moves the result into a clip. Times in seconds
 * become sample counts through the engine's one sample rate. No state survives between calls, so
 * equal inputs give equal samples, noise included, since each tone seeds its own generator. Only
 * normalize() looks at the peak level; mixing and scaling may leave samples outside [-1, 1].
 */
#include "engine/audio/synth.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace engine::synth {
namespace {
constexpr double kTwoPi = 2.0 * std::numbers::pi;

// xorshift32: tiny, fast and stable across platforms.
struct NoiseGen {
    std::uint32_t state;
    // Zero is a fixed point of xorshift and would repeat forever, so a zero seed is replaced.
    explicit NoiseGen(std::uint32_t seed) : state(seed ? seed : 0x9e3779b9u) {}
    float next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return static_cast<float>(state) / 2147483648.0f - 1.0f;  // [-1, 1)
    }
};

double sweepHz(const Tone& t, double u) {
    // The floor keeps the ratio and the power defined for zero or negative frequencies. Halfway
    // from 440 to 880 Hz, an exponential sweep is at about 622 and a linear one at 660.
    const double a = std::max(1e-3f, t.startHz), b = std::max(1e-3f, t.endHz);
    if (t.sweep == Sweep::Exponential) return a * std::pow(b / a, u);
    return a + (b - a) * u;
}

double onePoleCoefficient(double cutoffHz) {
    // The upper limit stays just below half the sample rate. A cutoff of 1000 Hz gives a
    // coefficient of about 0.133; larger values follow the input faster.
    const double c = std::clamp(cutoffHz, 1.0, kAudioSampleRate * 0.49);
    return 1.0 - std::exp(-kTwoPi * c / kAudioSampleRate);
}
}  // namespace

std::size_t framesFor(double seconds) {
    // Negative and NaN times give no frames; 0.1 s gives 4410.
    if (!(seconds > 0.0)) return 0;
    return static_cast<std::size_t>(std::lround(seconds * kAudioSampleRate));
}


Buffer tone(const Tone& t) {
    const std::size_t n = framesFor(t.seconds);
    Buffer out(n);
    NoiseGen noise(t.seed);
    float held = noise.next(), nextHeld = noise.next();
    const float duty = std::clamp(t.duty, 0.01f, 0.99f);
    // The frequency moves by a fixed step (linear) or ratio (exponential) per sample.
    const double span = n > 1 ? static_cast<double>(n - 1) : 1.0;
    double hz = sweepHz(t, 0.0);
    const double endHz = sweepHz(t, 1.0);
    const bool exponential = t.sweep == Sweep::Exponential;
    // n samples have n - 1 gaps, so the last sample is reached at endHz: 440 to 880 over three
    // samples runs 440, 622, 880.
    const double step = exponential ? std::pow(endHz / hz, 1.0 / span) : (endHz - hz) / span;
    // Both ends must reach the sample rate; a sweep that dips below it glides between draws for
    // its whole length.
    const bool white = t.wave == Wave::Noise && std::min(hz, endHz) >= kAudioSampleRate;
    double phase = 0.0;  // in cycles, [0, 1)
    for (std::size_t i = 0; i < n; ++i) {
        float v = 0.0f;
        switch (t.wave) {
            case Wave::Sine: v = static_cast<float>(std::sin(kTwoPi * phase)); break;
            case Wave::Square: v = phase < duty ? 1.0f : -1.0f; break;
            case Wave::Triangle: v = static_cast<float>(phase < 0.5 ? 4.0 * phase - 1.0 : 3.0 - 4.0 * phase); break;
            case Wave::Saw: v = static_cast<float>(2.0 * phase - 1.0); break;
            case Wave::Noise: v = white ? noise.next() : held + (nextHeld - held) * static_cast<float>(phase); break;
        }
        out[i] = v * t.amplitude;
        phase += hz / kAudioSampleRate;
        if (phase >= 1.0) {
            // Uses floor rather than subtracting 1 because a frequency above the sample rate can
            // pass several cycles at once: 2.3 becomes 0.3.
            phase -= std::floor(phase);
            if (t.wave == Wave::Noise) {
                held = nextHeld;
                nextHeld = noise.next();
            }
        }
        hz = exponential ? hz * step : hz + step;
    }
    return out;
}

void applyEnvelope(Buffer& b, const Envelope& e) {
    const double n = static_cast<double>(b.size());
    if (n == 0) return;
    double a = std::max(0.0f, e.attack) * kAudioSampleRate;
    double d = std::max(0.0f, e.decay) * kAudioSampleRate;
    double r = std::max(0.0f, e.release) * kAudioSampleRate;
    // Stages of 100, 50 and 50 frames on a 100-frame buffer are halved to 50, 25 and 25, leaving
    // no sustain.
    if (a + d + r > n) {
        const double k = n / (a + d + r);
        a *= k;
        d *= k;
        r *= k;
    }
    const double s = std::clamp(e.sustain, 0.0f, 1.0f);
    auto attackDecaySustain = [&](double x) {
        if (x < a) return x / a;
        // With a zero decay this test can't pass after the one above, so d is never a zero
        // divisor.
        if (x < a + d) return 1.0 - (1.0 - s) * (x - a) / d;
        return s;
    };
    // The release starts from whatever level the earlier stages reached (below full sustain
    // when the stages were squeezed) and reaches zero on the last sample.
    const double releaseStart = n - r;
    const double releaseFrom = attackDecaySustain(releaseStart);
    for (std::size_t i = 0; i < b.size(); ++i) {
        const double x = static_cast<double>(i);
        // With n = 100 and r = 5, frame 95 gets the full releaseFrom (4/4) and frame 99 gets 0.
        // The max avoids dividing by zero on very short releases.
        const double g = x < releaseStart ? attackDecaySustain(x)
                                          : releaseFrom * (n - 1.0 - x) / std::max(1.0, r - 1.0);
        b[i] *= static_cast<float>(std::clamp(g, 0.0, 1.0));
    }
}

void applyDecay(Buffer& b, float seconds) {
    if (!(seconds > 0.0f)) return;
    // 60 dB down is an amplitude of 1/1000, hence log(1000). A constant ratio per sample then
    // saves calling exp in the loop.
    const double k = std::log(1000.0) / (seconds * kAudioSampleRate);  // -60 dB after `seconds`
    const double ratio = std::exp(-k);
    double g = 1.0;
    for (float& s : b) {
        s *= static_cast<float>(g);
        g *= ratio;
    }
}

void mixInto(Buffer& dst, const Buffer& src, float gain, double atSeconds) {
    // A negative offset becomes frame 0, so src then starts at the beginning of dst.
    const std::size_t at = framesFor(atSeconds);
    if (dst.size() < at + src.size()) dst.resize(at + src.size(), 0.0f);
    for (std::size_t i = 0; i < src.size(); ++i) dst[at + i] += src[i] * gain;
}

void scale(Buffer& b, float gain) {
    for (float& s : b) s *= gain;
}

void normalize(Buffer& b, float peak) {
    float p = 0.0f;
    for (float s : b) p = std::max(p, std::fabs(s));
    if (p > 0.0f) scale(b, peak / p);
}

void lowPass(Buffer& b, float cutoffHz) { lowPassSweep(b, cutoffHz, cutoffHz); }

void lowPassSweep(Buffer& b, float startHz, float endHz) {
    const std::size_t n = b.size();
    constexpr std::size_t kBlock = 32;  // the cutoff moves in small steps: inaudible, far cheaper
    // Gliding in the logarithm makes equal steps equal ratios: halfway from 200 to 3200 Hz is 800.
    const double ls = std::log(std::max(1.0f, startHz)), le = std::log(std::max(1.0f, endHz));
    double y = 0.0;
    double a = onePoleCoefficient(startHz);
    for (std::size_t i = 0; i < n; ++i) {
        // A fixed cutoff keeps the coefficient computed above. y carries across blocks, so a new
        // coefficient causes no jump in the output.
        if (startHz != endHz && i % kBlock == 0) {
            const double u = n > 1 ? static_cast<double>(i) / static_cast<double>(n - 1) : 0.0;
            a = onePoleCoefficient(std::exp(ls + (le - ls) * u));
        }
        y += a * (b[i] - y);
        b[i] = static_cast<float>(y);
    }
}

AudioClip makeClip(std::string name, Buffer samples) {
    AudioClip c;
    c.name = std::move(name);
    c.samples = std::move(samples);
    return c;
}

}  // namespace engine::synth
