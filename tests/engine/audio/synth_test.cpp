/*
 * Measures generated sound buffers by simple properties rather than comparing them with stored
 * samples. Pitch is estimated by counting zero crossings, loudness by the peak, and envelopes by
 * applying them to a buffer of ones. Most checks leave a tolerance, since a wave's start and end
 * may gain or lose a crossing.
 */
#include "engine/audio/synth.h"

#include <gtest/gtest.h>

#include <cmath>

namespace engine::synth {
namespace {

// Counts upward zero crossings: about one per cycle.
int crossings(const Buffer& b, std::size_t from, std::size_t to) {
    int n = 0;
    // Starts one past from, because each sample is compared with the one before it.
    for (std::size_t i = from + 1; i < to; ++i)
        if (b[i - 1] < 0.0f && b[i] >= 0.0f) ++n;
    return n;
}

TEST(Synth, OscillatorsHaveTheirFrequencyAndRange) {
    for (Wave w : {Wave::Sine, Wave::Square, Wave::Triangle, Wave::Saw}) {
        SCOPED_TRACE(static_cast<int>(w));
        // One second of sound makes the number of crossings equal the frequency in Hz.
        const Buffer b = tone({.wave = w, .seconds = 1.0f, .startHz = 220.0f, .endHz = 220.0f, .amplitude = 0.5f});
        EXPECT_EQ(b.size(), 44100u);
        EXPECT_NEAR(crossings(b, 0, b.size()), 220, 2);
        float peak = 0;
        for (float s : b) peak = std::max(peak, std::fabs(s));
        EXPECT_NEAR(peak, 0.5f, 0.01f);
    }
}

TEST(Synth, SweepMovesFrequencyFromStartToEnd) {
    const Buffer b = tone({.wave = Wave::Sine, .seconds = 1.0f, .startHz = 200.0f, .endHz = 800.0f});
    // First and last tenth of a second: near 200 Hz and near 800 Hz.
    EXPECT_NEAR(crossings(b, 0, 4410), 21, 3);
    // 76 crossings in a tenth of a second is 760 Hz on average: the sweep reaches 800 Hz only at
    // the very end. Likewise the first tenth gives slightly more than 20.
    EXPECT_NEAR(crossings(b, 44100 - 4410, 44100), 76, 4);
}

TEST(Synth, NoiseIsDeterministicPerSeedAndDarkerAtLowRates) {
    const Tone white{.wave = Wave::Noise, .seconds = 0.2f, .startHz = 44100.0f, .endHz = 44100.0f, .seed = 7};
    EXPECT_EQ(tone(white), tone(white));
    Tone other = white;
    other.seed = 8;
    EXPECT_NE(tone(white), tone(other));
    Tone dark = white;
    // For noise the frequency sets how fast it changes, so a low one crosses zero far less often
    // over the 8820 frames of 0.2 s.
    dark.startHz = dark.endHz = 500.0f;
    EXPECT_LT(crossings(tone(dark), 0, 8820), crossings(tone(white), 0, 8820) / 10);
}

TEST(Synth, EnvelopeStartsAndEndsAtZeroAndHoldsSustain) {
    // On a buffer of ones the result is the envelope itself. Attack ends at 0.1 s, decay at 0.2 s
    // and release starts at 0.4 s, so 0.3 s lies in the sustain.
    Buffer b(synth::framesFor(0.5), 1.0f);
    applyEnvelope(b, {.attack = 0.1f, .decay = 0.1f, .sustain = 0.5f, .release = 0.1f});
    EXPECT_FLOAT_EQ(b.front(), 0.0f);
    EXPECT_NEAR(b[framesFor(0.1)], 1.0f, 0.01f);
    EXPECT_NEAR(b[framesFor(0.3)], 0.5f, 1e-6f);
    EXPECT_NEAR(b.back(), 0.0f, 1e-6f);

    // Squeezed into a buffer shorter than its stages: still rises and falls back to zero.
    Buffer shortBuf(100, 1.0f);
    applyEnvelope(shortBuf, {.attack = 0.1f, .decay = 0.1f, .sustain = 0.5f, .release = 0.1f});
    EXPECT_FLOAT_EQ(shortBuf.front(), 0.0f);
    EXPECT_NEAR(shortBuf.back(), 0.0f, 1e-6f);
    EXPECT_GT(shortBuf[40], 0.5f);
}

TEST(Synth, MixIntoGrowsAndAddsAtAnOffset) {
    Buffer dst(10, 0.1f);
    mixInto(dst, Buffer(441, 1.0f), 0.5f, 0.005);  // 0.005 s = 220.5 -> 221 frames in
    // The buffer grows to offset plus source length, and the gap after the first 10 frames is
    // filled with zeros, as frame 220 shows.
    ASSERT_EQ(dst.size(), 221u + 441u);
    EXPECT_FLOAT_EQ(dst[0], 0.1f);
    EXPECT_FLOAT_EQ(dst[220], 0.0f);
    EXPECT_FLOAT_EQ(dst[221], 0.5f);
}

TEST(Synth, LowPassDampsHighFrequenciesMoreThanLowOnes) {
    auto levelAfter = [](float hz) {
        Buffer b = tone({.wave = Wave::Sine, .seconds = 0.2f, .startHz = hz, .endHz = hz});
        lowPass(b, 500.0f);
        float peak = 0;
        // Only the second half is measured, which keeps the filter's settling at the start out of
        // the peak.
        for (std::size_t i = b.size() / 2; i < b.size(); ++i) peak = std::max(peak, std::fabs(b[i]));
        return peak;
    };
    EXPECT_GT(levelAfter(100.0f), 0.9f);
    EXPECT_LT(levelAfter(8000.0f), 0.1f);
}

}  // namespace
}  // namespace engine::synth
