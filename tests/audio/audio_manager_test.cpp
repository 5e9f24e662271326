#include <gtest/gtest.h>

#include "audio/audio_manager.h"
#include "core/haptics.h"
#include "engine/audio/audio_system.h"
#include "engine/audio/synth.h"
#include "engine/core/log.h"
#include "engine/store/settings_store.h"

using zavtik::AudioManager;
using zavtik::SoundType;

namespace {
// Builds a constant-level clip at 44100 samples per second, so tone(0.5f) holds 22050 samples.
engine::ClipRef tone(float seconds) {
    engine::AudioClip c;
    c.name = "tone";
    c.samples.assign(static_cast<std::size_t>(seconds * 44100), 0.2f);
    return engine::shareClip(std::move(c));
}

struct AudioFixture : ::testing::Test {
    // Declared ahead of the world that borrows it, so it is destroyed after that world.
    std::unique_ptr<engine::SettingsStore> store = engine::SettingsStore::openInMemory();
    engine::World w;
    AudioManager* am = nullptr;
    engine::AudioSource* a = nullptr;
    engine::AudioSource* b = nullptr;
    engine::Button* soundButton = nullptr;
    engine::Button* vibrateButton = nullptr;
    zavtik::RecordingHaptics haptics;

    AudioFixture() {
        w.services().lend(*store);
        w.services().lend<zavtik::IHaptics>(haptics);
        w.addSubsystem<engine::AudioSystem>();
        w.build([&] {
            auto& o = w.create("AudioManager");
            am = &o.add<AudioManager>();
            a = &o.add<engine::AudioSource>();
            b = &o.add<engine::AudioSource>();
            // The icon is the button's first child, which is where icon() looks for the sprite.
            auto makeToggle = [&](const char* name) {
                auto& btn = w.create(name);
                w.create("icon", &btn).add<engine::Image>();
                return &btn.add<engine::Button>();
            };
            soundButton = makeToggle("soundButton");
            vibrateButton = makeToggle("vaibrateButton");
            am->sound = a->handleAs<engine::AudioSource>();
            am->sound2 = b->handleAs<engine::AudioSource>();
            // Index 0 is the off sprite and index 1 the on sprite, matching the 0 and 1 kept in
            // the store.
            am->soundToggleSprite = {"sound_off", "sound_on"};
            am->vaibrateToggleSprite = {"vibrate_off", "vibrate_on"};
            am->soundButton = soundButton->handleAs<engine::Button>();
            am->vaibrateButton = vibrateButton->handleAs<engine::Button>();
            // Order matters here: a lookup takes the first entry of a kind, so coin effects play
            // at volume 0.5 and pitch 1.5.
            am->sounds = {{SoundType::CoinCollectSound, tone(0.5f), 0.5f, 1.5f},
                          {SoundType::CoinCollectSound, tone(0.1f), 1.0f, 1.0f},  // shadowed by the first
                          {SoundType::DeathSound, tone(0.3f), 1.0f, 1.0f}};
        });
        w.frame(1 / 60.f);
    }
    std::string icon(engine::Button* btn) { return btn->object().child(0).require<engine::Image>().sprite; }
};
}  // namespace

TEST_F(AudioFixture, FreshInstallHasBothSwitchesOn) {
    EXPECT_EQ(am->Sound(), 1);
    EXPECT_EQ(am->Vaibrate(), 1);
    EXPECT_EQ(icon(soundButton), "sound_on");
    EXPECT_EQ(icon(vibrateButton), "vibrate_on");
    EXPECT_TRUE(a->enabled());
    EXPECT_FALSE(store->hasKey("Sound"));  // reading wrote nothing
}

TEST_F(AudioFixture, SoundToggleWritesZeroThenOneAndSwitchesBothSources) {
    soundButton->click();
    // The fallback of -1 tells a written 0 from a key that was never stored.
    EXPECT_EQ(store->getInt("Sound", -1), 0);
    EXPECT_FALSE(a->enabled());
    EXPECT_FALSE(b->enabled());
    EXPECT_EQ(icon(soundButton), "sound_off");
    am->PlaySound(SoundType::DeathSound);  // goes to the disabled primary: nothing is heard
    EXPECT_FALSE(a->isPlaying());
    EXPECT_FALSE(b->isPlaying());
    soundButton->click();
    EXPECT_EQ(store->getInt("Sound", -1), 1);
    EXPECT_TRUE(a->enabled() && b->enabled());
    EXPECT_EQ(icon(soundButton), "sound_on");
}

TEST_F(AudioFixture, EffectsUseTheFirstEntryAndTheSecondSourceWhileThePrimaryPlays) {
    am->PlaySound(SoundType::CoinCollectSound);
    EXPECT_TRUE(a->isPlaying());
    EXPECT_FLOAT_EQ(a->volume, 0.5f);  // the first of the two entries of that kind
    EXPECT_FLOAT_EQ(a->pitch, 1.5f);
    // No frame has run since the coin sound started, so the primary is still playing and this one
    // goes to the second source.
    am->PlaySound(SoundType::DeathSound);
    EXPECT_TRUE(b->isPlaying());
    EXPECT_FLOAT_EQ(b->pitch, 1.0f);
    am->PlaySound(SoundType::DeathSound);  // primary still busy: the secondary again, overlapping
    EXPECT_FLOAT_EQ(b->pitch, 1.0f);
    EXPECT_THROW(am->PlaySound(SoundType::SwipeUP), std::logic_error);  // no entry of that kind
}

TEST_F(AudioFixture, VibrationFollowsItsSwitch) {
    am->Vibrate(zavtik::HapticKind::Failure);
    // Failure reaches the haptics as 3.
    EXPECT_EQ(haptics.kinds, (std::vector<int>{3}));
    vibrateButton->click();
    EXPECT_EQ(store->getInt("Vaibrate", -1), 0);
    EXPECT_EQ(icon(vibrateButton), "vibrate_off");
    // With the switch off, none of the kinds 0 to 6 gets through; the single record left is the
    // one made before the click.
    for (int k = 0; k <= 6; ++k) am->Vibrate(k);
    EXPECT_EQ(haptics.kinds.size(), 1u);
    // These two entry points must obey the same switch, so the record still holds one item.
    am->MyVibrate();
    am->ButtonVibratiion();
    EXPECT_EQ(haptics.kinds.size(), 1u);
}

TEST(AudioManagerSingleton, MissingManagerLogsAtNormalLevel) {
    engine::World w;
    // Has to exist before the lookup below, or the line that lookup logs would not be counted.
    engine::LogCapture cap;
    EXPECT_FALSE(AudioManager::I(w).alive());
    EXPECT_EQ(cap.count(engine::LogLevel::Info, "AudioManager is Null"), 1);
}
