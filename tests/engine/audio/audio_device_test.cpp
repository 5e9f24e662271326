/*
 * Checks what moves the mixer's voices in each state of the device. With no device, whether by
 * request or because the driver failed, update() advances them by the time it is given. With an
 * open device, SDL's audio callback does so in real time and update() leaves them alone.
 */
#include "engine/audio/audio_device.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "engine/audio/mixer.h"
#include "engine/audio/synth.h"
#include "engine/core/log.h"

namespace engine {
namespace {

// The sample value is arbitrary; these tests depend on the clip's length alone.
ClipRef clipOf(double seconds) {
    return shareClip(synth::makeClip("c", std::vector<float>(synth::framesFor(seconds), 0.1f)));
}

TEST(AudioDevice, HeadlessIsSilentAndUpdateAdvancesTheMixer) {
    Mixer mixer;
    AudioDevice device(mixer);
    LogCapture cap;
    EXPECT_FALSE(device.open(/*headless=*/true));
    EXPECT_TRUE(device.silent());
    EXPECT_TRUE(cap.lines().empty());
    const auto v = mixer.play(1, clipOf(0.2));
    device.update(0.1);
    EXPECT_TRUE(mixer.isPlaying(v));
    // The second 0.1 s uses up the 0.2 s clip, which ends the voice.
    device.update(0.1);
    EXPECT_FALSE(mixer.isPlaying(v));
}

TEST(AudioDevice, DriverThatFailsLogsOneLineAndGoesSilent) {
    const char* saved = std::getenv("SDL_AUDIODRIVER");
    // Copied because the setenv below may invalidate the pointer from getenv; after that, saved
    // only tells whether the variable was set.
    const std::string keep = saved ? saved : "";
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    Mixer mixer;
    {
        // The inner block ends the device and the log capture before the driver variable is put
        // back.
        AudioDevice device(mixer);
        LogCapture cap;
        EXPECT_FALSE(device.open());
        EXPECT_TRUE(device.silent());
        const auto lines = cap.lines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].level, LogLevel::Error);
        EXPECT_NE(lines[0].text.find("No audio device, playing silent"), std::string::npos);
        const auto v = mixer.play(1, clipOf(0.1));
        device.update(0.2);
        EXPECT_FALSE(mixer.isPlaying(v));
    }
    if (saved) setenv("SDL_AUDIODRIVER", keep.c_str(), 1);
    else unsetenv("SDL_AUDIODRIVER");
}

TEST(AudioDevice, DummyDriverPullsFromTheMixer) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    Mixer mixer;
    AudioDevice device(mixer);
    ASSERT_TRUE(device.open());
    EXPECT_FALSE(device.silent());
    const auto v = mixer.play(1, clipOf(0.05));
    device.update(10.0);  // ignored with a device: only the callback moves voices
    EXPECT_TRUE(mixer.isPlaying(v));
    // The callback runs on SDL's thread in real time; give it a generous while to finish.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // Stops as soon as the 0.05 s clip ends; the five seconds are only a ceiling for a slow
    // machine.
    while (mixer.isPlaying(v) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_FALSE(mixer.isPlaying(v));
    device.close();
    EXPECT_TRUE(device.silent());
}

}  // namespace
}  // namespace engine
