/*
 * Checks the synthesised sound effects by measuring the samples themselves, with no reference
 * recordings. Effects are addressed by type number, and each test either builds a clip directly
 * with makeSoundEffect or fetches it through a SoundBank, whose clips must match the direct ones
 * sample for sample. Pitch is judged by counting zero crossings, so the swipe and death checks
 * compare rates with each other and pin no frequencies. The last test sends each clip through a
 * WAV file and an external tool, and compares length and peak with the clip's own figures.
 */
#include "content/sound_effects.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace zavtik {
namespace {

// Zero crossings per second over a stretch of the clip: a rough measure of pitch/brightness.
double crossingRate(const engine::AudioClip& c, double from, double to) {
    // The bounds are fractions of the clip, not seconds: 0.1 to 0.4 of a 10000-frame clip covers
    // frames 1000 to 4000. The stretch must hold at least one frame, since its length is divided
    // by below.
    const auto a = static_cast<std::size_t>(from * static_cast<double>(c.frames()));
    const auto b = static_cast<std::size_t>(to * static_cast<double>(c.frames()));
    int n = 0;
    for (std::size_t i = a + 1; i < b; ++i)
        if ((c.samples[i - 1] < 0.0f) != (c.samples[i] < 0.0f)) ++n;
    // A plain tone crosses zero twice per cycle, so 440 Hz would give about 880 here.
    return n / (static_cast<double>(b - a) / engine::kAudioSampleRate);
}

TEST(SoundEffects, EachKindHasItsLengthIsAudibleAndStartsAndEndsQuietly) {
    struct Case {
        int type;
        const char* name;
        double minSeconds, maxSeconds;
    };
    const Case cases[] = {
        {0, "SwipeUP", 0.15, 0.35},          {1, "SwipeDown", 0.15, 0.35}, {2, "SwipeLeft", 0.12, 0.3},
        {3, "SwipeRight", 0.12, 0.3},        {4, "CoinCollectSound", 0.25, 0.45},
        {5, "DeathSound", 0.35, 0.6},        {6, "CoinUpSound", 0.02, 0.08},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto clip = makeSoundEffect(c.type);
        EXPECT_EQ(clip.name, c.name);
        EXPECT_GE(clip.seconds(), c.minSeconds);
        EXPECT_LE(clip.seconds(), c.maxSeconds);
        // Stricter than the table for type 5, whose upper limit of 0.6 is inclusive.
        EXPECT_LT(clip.seconds(), 0.6);
        EXPECT_GT(clip.peak(), 0.5f);
        EXPECT_LE(clip.peak(), 0.9f);
        EXPECT_GT(clip.rms(), 0.05f);
        EXPECT_LT(std::fabs(clip.samples.front()), 0.05f);  // no click at either end
        EXPECT_LT(std::fabs(clip.samples.back()), 0.05f);
        EXPECT_EQ(clip.samples, makeSoundEffect(c.type).samples);  // same every time
    }
    EXPECT_THROW(makeSoundEffect(7), std::out_of_range);
    EXPECT_THROW(makeSoundEffect(-1), std::out_of_range);
    SoundBank bank;
    EXPECT_EQ(bank.clip(4), bank.clip(4));  // made once, then shared
    // This bank was never started, so clip() has to deliver without the helper thread too.
    EXPECT_EQ(bank.clip(4)->samples, makeSoundEffect(4).samples);
    EXPECT_THROW(bank.clip(7), std::out_of_range);
}

TEST(SoundEffects, ClipsMadeOnTheHelperThreadAreTheSameClips) {
    SoundBank bank;
    bank.start();
    bank.start();  // a second start leaves the first one's clips in place
    // Asked for right after start(), when the helper may still be working; kept to check at the
    // end that the bank still hands out this same clip.
    const auto first = bank.clip(0);
    for (int i = 0; i < kSoundEffectCount; ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(bank.clip(i));
        EXPECT_EQ(bank.clip(i)->name, makeSoundEffect(i).name);
        EXPECT_EQ(bank.clip(i)->samples, makeSoundEffect(i).samples);
    }
    EXPECT_EQ(bank.clip(0), first);
    EXPECT_THROW(bank.clip(kSoundEffectCount), std::out_of_range);
}

TEST(SoundEffects, SwipesMoveTheRightWay) {
    const auto up = makeSoundEffect(0), down = makeSoundEffect(1);
    // The windows leave out both ends of the clip, and the factor of 1.5 demands a clear sweep,
    // not a slight drift.
    EXPECT_GT(crossingRate(up, 0.6, 0.9), 1.5 * crossingRate(up, 0.1, 0.4));      // rising
    EXPECT_GT(crossingRate(down, 0.1, 0.4), 1.5 * crossingRate(down, 0.6, 0.9));  // falling
    EXPECT_GT(crossingRate(makeSoundEffect(3), 0.1, 0.9), crossingRate(makeSoundEffect(2), 0.1, 0.9));
    // Death ends on a low tone, well below the coin chime.
    EXPECT_LT(crossingRate(makeSoundEffect(5), 0.7, 0.95), crossingRate(makeSoundEffect(4), 0.3, 0.6) / 4);
}

// Renders every effect to WAV and reads it back with sox, when sox is installed.
TEST(SoundEffects, WavFilesReadBackWithTheirLengthAndPeak) {
    if (std::system("command -v sox >/dev/null 2>&1") != 0) GTEST_SKIP() << "sox not installed";
    const auto dir = std::filesystem::temp_directory_path() / ("zv-sfx-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    // Collects the command's standard output in pieces of up to 255 characters. If popen fails the
    // result is empty, which atof reads as 0, so the length check fails.
    auto run = [](const std::string& cmd) {
        std::string out;
        std::unique_ptr<FILE, int (*)(FILE*)> p(popen(cmd.c_str(), "r"), pclose);
        std::array<char, 256> buf{};
        while (p && fgets(buf.data(), buf.size(), p.get())) out += buf.data();
        return out;
    };
    for (int type = 0; type < kSoundEffectCount; ++type) {
        const auto clip = makeSoundEffect(type);
        SCOPED_TRACE(clip.name);
        const auto path = (dir / (clip.name + ".wav")).string();
        ASSERT_TRUE(engine::writeWav(clip, path));
        const double seconds = std::atof(run("sox --i -D '" + path + "'").c_str());
        EXPECT_NEAR(seconds, clip.seconds(), 1e-3);
        EXPECT_LT(seconds, 0.6);
        // `stat` reports on stderr: "Maximum amplitude: 0.79..." and "Minimum amplitude: -0.8...".
        const std::string stat = run("sox '" + path + "' -n stat 2>&1");
        const auto hi = stat.find("Maximum amplitude:"), lo = stat.find("Minimum amplitude:");
        ASSERT_NE(hi, std::string::npos) << stat;
        ASSERT_NE(lo, std::string::npos) << stat;
        // Both labels are 18 characters long, so adding 18 lands just after the colon, and atof
        // skips the spaces. The larger magnitude counts: 0.79 and -0.8 give 0.8.
        const double peak = std::max(std::fabs(std::atof(stat.c_str() + hi + 18)), std::fabs(std::atof(stat.c_str() + lo + 18)));
        EXPECT_NEAR(peak, clip.peak(), 0.01);
        EXPECT_GT(peak, 0.5);
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace zavtik
