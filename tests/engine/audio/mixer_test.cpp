/*
 * Exercises the mixer alone, without a world or components. Voices start with play(), which
 * returns a voice id, or 0 when it refuses the clip. Playback then moves in two ways: mix()
 * produces samples and consumes the clip as it goes, while advance() only lets time pass. Constant
 * clips make the sums easy to predict, and a ramp shows which samples are read.
 */
#include "engine/audio/mixer.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/audio/synth.h"

namespace engine {
namespace {

ClipRef constantClip(double seconds, float value = 0.5f) {
    return shareClip(synth::makeClip("const", std::vector<float>(synth::framesFor(seconds), value)));
}

TEST(Mixer, OneShotsOnOneSourceOverlapAndPlayUntilTheLongerEnds) {
    Mixer mixer;
    const auto src = Mixer::newSourceId();
    // Two voices at 0.25 must sum to 0.5 in the mix below.
    const auto shortVoice = mixer.play(src, constantClip(0.1, 0.25f));
    const auto longVoice = mixer.play(src, constantClip(0.3, 0.25f));
    ASSERT_NE(shortVoice, 0u);
    ASSERT_NE(longVoice, 0u);

    // Both are heard at once: the samples add.
    float out[4];
    mixer.mix(out, 4);
    EXPECT_FLOAT_EQ(out[0], 0.5f);

    mixer.advance(0.15);
    EXPECT_FALSE(mixer.isPlaying(shortVoice));
    EXPECT_TRUE(mixer.isPlaying(longVoice));
    EXPECT_TRUE(mixer.isSourcePlaying(src));
    // 0.15 + 0.16 = 0.31 s, just past the 0.3 s clip.
    mixer.advance(0.16);
    EXPECT_FALSE(mixer.isSourcePlaying(src));
    EXPECT_EQ(mixer.voicesPlaying(), 0);
}

TEST(Mixer, PitchIsPlaybackRate) {
    struct Case {
        float pitch;
        double endsAfter;  // seconds of a 0.4 s clip
    };
    for (const Case c : {Case{1.0f, 0.4}, Case{2.0f, 0.2}, Case{0.5f, 0.8}}) {
        SCOPED_TRACE(c.pitch);
        Mixer mixer;
        const auto v = mixer.play(1, constantClip(0.4), 1.0f, c.pitch);
        // Checks 0.01 s on either side of the expected end. At pitch 2 the 0.4 s clip lasts 0.2 s,
        // so it plays at 0.19 and is over at 0.21.
        mixer.advance(c.endsAfter - 0.01);
        EXPECT_TRUE(mixer.isPlaying(v));
        mixer.advance(0.02);
        EXPECT_FALSE(mixer.isPlaying(v));
    }
}

TEST(Mixer, MixedOutputFollowsPitchAndVolumeAndEndsWithTheClip) {
    // A ramp 0, 1, 2, ... scaled down: at pitch 2 every other sample is read.
    std::vector<float> ramp(8);
    for (int i = 0; i < 8; ++i) ramp[i] = 0.1f * static_cast<float>(i);
    Mixer mixer;
    mixer.play(1, shareClip(synth::makeClip("ramp", ramp)), 0.5f, 2.0f);
    float out[6];
    mixer.mix(out, 6);
    // Samples 0, 2, 4 and 6 of the ramp are 0, 0.2, 0.4 and 0.6, halved by the volume. The eight
    // samples are then used up after four outputs, and the rest is silence.
    const float expected[6] = {0.0f, 0.1f, 0.2f, 0.3f, 0.0f, 0.0f};
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(out[i], expected[i], 1e-6f) << i;
    EXPECT_EQ(mixer.voicesPlaying(), 0);
}

TEST(Mixer, AdvanceCarriesFractionsSoManySmallStepsMatchOneBigStep) {
    Mixer mixer;
    const auto v = mixer.play(1, constantClip(0.5));
    // The clip is exactly 30 steps long, so there is no slack: steps that lost their fractions
    // would leave the voice playing after the last one.
    for (int i = 0; i < 29; ++i) mixer.advance(1.0 / 60.0);  // 0.4833 s
    EXPECT_TRUE(mixer.isPlaying(v));
    mixer.advance(1.0 / 60.0);  // 0.5 s
    EXPECT_FALSE(mixer.isPlaying(v));
}

TEST(Mixer, StopSourceSilencesOnlyThatSource) {
    Mixer mixer;
    mixer.play(1, constantClip(1.0));
    mixer.play(1, constantClip(1.0));
    const auto other = mixer.play(2, constantClip(1.0));
    mixer.stopSource(1);
    EXPECT_FALSE(mixer.isSourcePlaying(1));
    EXPECT_TRUE(mixer.isPlaying(other));
}

TEST(Mixer, FullMixerGivesWayOldestFirstAndRejectsEmptyClips) {
    // Room for two voices, so the third play() must push out the oldest, a.
    Mixer mixer(2);
    const auto a = mixer.play(1, constantClip(1.0));
    const auto b = mixer.play(1, constantClip(1.0));
    const auto c = mixer.play(1, constantClip(1.0));
    EXPECT_FALSE(mixer.isPlaying(a));
    EXPECT_TRUE(mixer.isPlaying(b));
    EXPECT_TRUE(mixer.isPlaying(c));
    // Refused clips return 0 and must not cost a running voice its place, hence the check on b
    // afterwards.
    EXPECT_EQ(mixer.play(1, nullptr), 0u);
    EXPECT_EQ(mixer.play(1, shareClip(AudioClip{})), 0u);
    EXPECT_TRUE(mixer.isPlaying(b));
}

TEST(Mixer, OutputIsClampedAndMasterVolumeScales) {
    Mixer mixer;
    // Four voices at 0.9 add up to 3.6, well beyond the limit of 1.
    for (int i = 0; i < 4; ++i) mixer.play(1, constantClip(0.1, 0.9f));
    float out[2];
    mixer.mix(out, 2);
    EXPECT_FLOAT_EQ(out[0], 1.0f);
    // The old voices have to go first, or they would add to the 0.8 * 0.5 = 0.4 expected next.
    mixer.stopAll();
    mixer.setMasterVolume(0.5f);
    mixer.play(1, constantClip(0.1, 0.8f));
    mixer.mix(out, 2);
    EXPECT_FLOAT_EQ(out[0], 0.4f);
}

}  // namespace
}  // namespace engine
