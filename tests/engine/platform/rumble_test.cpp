/*
 * Checks gamepad rumble and the haptic patterns played through it. A pattern is a list of timed
 * pulses; the player sends each one to a RumbleOutput as updates move its clock forward. Most
 * player tests use an output that just records the calls, while the others attach a virtual SDL
 * pad whose callback stores the motor values that arrive. The joystick subsystem must be running
 * before a virtual pad is attached, so GamepadRumble is constructed first.
 */
#include "engine/platform/haptic_patterns.h"
#include "engine/platform/rumble.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/log.h"

namespace engine {
namespace {

struct Shake {
    float low, high, seconds;
};
struct RecordingRumble : RumbleOutput {
    std::vector<Shake> shakes;
    void rumble(float low, float high, float seconds) override { shakes.push_back({low, high, seconds}); }
};

// A virtual gamepad whose motors we can watch.
struct VirtualPad {
    std::vector<std::pair<Uint16, Uint16>> motors;
    // Stays negative when attaching fails, which the tests assert on and the destructor uses to
    // skip the detach.
    int index = -1;
    explicit VirtualPad() {
        SDL_VirtualJoystickDesc desc{};
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        desc.naxes = 6;
        desc.nbuttons = 15;
        desc.name = "Test pad";
        // SDL hands this pointer back to the Rumble callback, so the object must stay at the same
        // address while it is attached.
        desc.userdata = this;
        desc.Rumble = [](void* self, Uint16 low, Uint16 high) {
            static_cast<VirtualPad*>(self)->motors.emplace_back(low, high);
            // Zero tells SDL that the rumble succeeded.
            return 0;
        };
        index = SDL_JoystickAttachVirtualEx(&desc);
    }
    ~VirtualPad() {
        if (index >= 0) SDL_JoystickDetachVirtual(index);
    }
};

TEST(GamepadRumble, DrivesTheMotorsOfAVirtualPad) {
    GamepadRumble rumble;  // starts the joystick subsystem
    EXPECT_EQ(rumble.padsWithRumble(), 0);
    {
        // The inner scope detaches the pad before the checks that follow it.
        VirtualPad pad;
        ASSERT_GE(pad.index, 0) << SDL_GetError();
        rumble.rumble(1.0f, 0.5f, 0.1f);  // the new pad is picked up on the way
        ASSERT_EQ(pad.motors.size(), 1u);
        EXPECT_EQ(pad.motors[0].first, 65535);
        // Strengths scale to 16 bits and round: 0.5 * 65535 = 32767.5, which becomes 32768.
        EXPECT_EQ(pad.motors[0].second, 32768);
        rumble.rumble(-3.0f, 7.0f, 0.1f);  // out-of-range strengths are clamped
        ASSERT_EQ(pad.motors.size(), 2u);
        EXPECT_EQ(pad.motors[1].first, 0);
        EXPECT_EQ(pad.motors[1].second, 65535);
    }
    EXPECT_EQ(rumble.padsWithRumble(), 0);  // detached pad let go
    rumble.rumble(1.0f, 1.0f, 0.1f);        // and nothing to shake is fine
}

TEST(HapticPatterns, EveryKindIsShortAndStartsAtOnce) {
    for (int kind = 0; kind < kHapticKindCount; ++kind) {
        SCOPED_TRACE(kind);
        const auto pattern = hapticPattern(kind);
        ASSERT_FALSE(pattern.empty());
        EXPECT_EQ(pattern.front().at, 0.0f);
        EXPECT_LE(hapticPatternLength(kind), 0.5f);
        // Pulses are in time order and do not overlap: each starts no earlier than the end of the
        // one before.
        for (std::size_t i = 1; i < pattern.size(); ++i) EXPECT_GE(pattern[i].at, pattern[i - 1].at + pattern[i - 1].seconds);
    }
    // Valid kinds run from 0 to 6, so these are the first values past either end.
    EXPECT_THROW(hapticPattern(7), std::out_of_range);
    EXPECT_THROW(hapticPattern(-1), std::out_of_range);
}

TEST(HapticPatterns, PlayerSendsPulsesWhenTheirTimeComes) {
    RecordingRumble out;
    HapticPatternPlayer player(out);
    player.play(static_cast<int>(HapticKind::Failure));  // three pulses at 0, 0.14, 0.28 s
    ASSERT_EQ(out.shakes.size(), 1u);  // first pulse without waiting for a frame
    EXPECT_TRUE(player.playing());
    // The clock is at 0.1 s, short of the second pulse at 0.14. The next update brings it to 0.2,
    // past the second but not the third at 0.28.
    player.update(0.1);
    EXPECT_EQ(out.shakes.size(), 1u);
    player.update(0.1);
    EXPECT_EQ(out.shakes.size(), 2u);
    player.update(1.0);  // a long frame sends what is due, no more
    EXPECT_EQ(out.shakes.size(), 3u);
    EXPECT_FALSE(player.playing());
    const auto pattern = hapticPattern(3);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(out.shakes[i].low, pattern[i].low);
        EXPECT_EQ(out.shakes[i].seconds, pattern[i].seconds);
    }
}

TEST(HapticPatterns, NewPatternReplacesTheOldAndUnknownKindsAreLogged) {
    RecordingRumble out;
    HapticPatternPlayer player(out);
    player.play(static_cast<int>(HapticKind::Success));
    player.play(static_cast<int>(HapticKind::HeavyImpact));
    player.update(1.0);
    // Each play() sent its first pulse at once, which makes two. The full second that followed is
    // longer than any pattern may last (0.5 s), so a leftover pulse would have shown up as a
    // third.
    ASSERT_EQ(out.shakes.size(), 2u);  // success's second pulse never came
    EXPECT_EQ(out.shakes[1].low, hapticPattern(6)[0].low);

    LogCapture cap;
    // hapticPattern() throws for an unknown kind, but the player logs it and sends nothing.
    player.play(9);
    EXPECT_EQ(cap.count(LogLevel::Error, "Unknown haptic kind 9"), 1);
    EXPECT_EQ(out.shakes.size(), 2u);
}

TEST(HapticPatterns, PlayerDrivesARealPadThroughRumble) {
    GamepadRumble rumble;
    // Declared after the rumble so that it is also destroyed first, while the joystick subsystem
    // is still up.
    VirtualPad pad;
    ASSERT_GE(pad.index, 0) << SDL_GetError();
    HapticPatternPlayer player(rumble);
    player.play(static_cast<int>(HapticKind::Success));
    player.update(0.2);
    ASSERT_EQ(pad.motors.size(), 2u);
    // 0.9 * 65535 = 58981.5, rounded up.
    EXPECT_EQ(pad.motors[1].second, 58982);  // 0.9 of full
}

}  // namespace
}  // namespace engine
