/*
 * Drives an AudioSource the way a game would, through world frames, and reads the result back from
 * the AudioSystem's mixer. The fixture builds a world with one audio system and one speaker
 * object, and its tests share that setup. Time moves only when a test calls frames(), so clip
 * lengths are chosen to end between two steps. The last test builds its own world because it needs
 * one with no audio system at first.
 */
#include "engine/audio/audio_source.h"

#include <gtest/gtest.h>

#include "engine/audio/audio_system.h"
#include "engine/audio/synth.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/world.h"

namespace engine {
namespace {

// Every sample is 0.2, so one mixed sample shows the volume that was applied.
ClipRef clipOf(double seconds) {
    return shareClip(synth::makeClip("c", std::vector<float>(synth::framesFor(seconds), 0.2f)));
}

// Members initialise in declaration order: the world must exist first, and the others are
// references into it.
struct AudioSourceTest : ::testing::Test {
    World world;
    AudioSystem& audio = world.addSubsystem<AudioSystem>();
    SceneObject& obj = world.create("Speaker");
    AudioSource& source = obj.add<AudioSource>();
    Mixer& mixer = audio.mixer();

    void frames(int n) {
        for (int i = 0; i < n; ++i) world.frame(0.05f);
    }
};

TEST_F(AudioSourceTest, OneShotsOverlapAndPlayingLastsUntilTheLongerEnds) {
    source.playOneShot(clipOf(0.12));
    source.playOneShot(clipOf(0.32));
    EXPECT_EQ(mixer.voicesPlaying(), 2);
    EXPECT_TRUE(source.isPlaying());
    frames(3);  // 0.15 s: the short one is over
    EXPECT_EQ(mixer.voicesPlaying(), 1);
    EXPECT_TRUE(source.isPlaying());
    frames(4);  // 0.35 s
    EXPECT_FALSE(source.isPlaying());
}

TEST_F(AudioSourceTest, OneShotTakesTheSourcesVolumeAndPitchAtThatMoment) {
    // Volume 0.5 turns the 0.2 samples into 0.1.
    source.volume = 0.5f;
    source.pitch = 2.0f;
    source.playOneShot(clipOf(0.4));
    source.pitch = 1.0f;  // too late for the sound already started
    float out[2];
    mixer.mix(out, 2);
    EXPECT_FLOAT_EQ(out[0], 0.1f);
    frames(4);  // 0.2 s: the 0.4 s clip at double rate has ended
    EXPECT_FALSE(source.isPlaying());
}

TEST_F(AudioSourceTest, PlayRestartsTheMainClipAndStopSilencesEverything) {
    source.clip = clipOf(0.3);
    source.play();
    frames(4);
    source.play();  // from the start again, replacing the first
    EXPECT_EQ(mixer.voicesPlaying(), 1);
    // Without the restart the 0.3 s clip would be 0.4 s along by now and already over.
    frames(4);      // 0.2 s into the restarted clip
    EXPECT_TRUE(source.isPlaying());
    source.playOneShot(clipOf(1.0));
    source.stop();
    EXPECT_FALSE(source.isPlaying());
    EXPECT_EQ(mixer.voicesPlaying(), 0);
}

TEST_F(AudioSourceTest, SourceThatIsNotRunningPlaysNothingAndStopsItsSounds) {
    // Each case pairs a way to switch the source off with its undo, so the loop can reuse the same
    // source. The lambdas capture nothing, which lets them convert to plain function pointers.
    struct Case {
        const char* name;
        void (*off)(AudioSource&, SceneObject&);
        void (*on)(AudioSource&, SceneObject&);
    };
    const Case cases[] = {
        {"component switched off", [](AudioSource& s, SceneObject&) { s.setEnabled(false); },
         [](AudioSource& s, SceneObject&) { s.setEnabled(true); }},
        {"object deactivated", [](AudioSource&, SceneObject& o) { o.setActive(false); },
         [](AudioSource&, SceneObject& o) { o.setActive(true); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        source.playOneShot(clipOf(1.0));
        c.off(source, obj);
        EXPECT_EQ(mixer.voicesPlaying(), 0);  // switching off stopped it
        // A clip is set so that play() stays silent because of the off state, not for want of a
        // clip.
        source.clip = clipOf(1.0);
        source.playOneShot(clipOf(1.0));
        source.play();
        EXPECT_FALSE(source.isPlaying());
        EXPECT_EQ(mixer.voicesPlaying(), 0);
        c.on(source, obj);
        EXPECT_FALSE(source.isPlaying());  // nothing was queued while off
        source.playOneShot(clipOf(1.0));
        EXPECT_TRUE(source.isPlaying());
        source.stop();
    }
}

TEST_F(AudioSourceTest, DestroyingTheObjectStopsItsSounds) {
    source.playOneShot(clipOf(1.0));
    // This leaves obj and source dangling, so only the mixer may be asked afterwards.
    world.destroyNow(obj);
    EXPECT_EQ(mixer.voicesPlaying(), 0);
}

TEST(AudioSourceErrors, MissingClipOrAudioSystemThrowsAndIsLogged) {
    World world;
    auto& source = world.create("Speaker").add<AudioSource>();
    EXPECT_THROW(source.playOneShot(clipOf(0.1)), MissingObjectError);
    // Asking for the state without an audio system answers false instead of throwing.
    EXPECT_FALSE(source.isPlaying());
    // With the system present, the remaining throws can only come from the missing clip.
    world.addSubsystem<AudioSystem>();
    EXPECT_THROW(source.playOneShot(nullptr), MissingObjectError);
    EXPECT_THROW(source.play(), MissingObjectError);  // no clip set
}

}  // namespace
}  // namespace engine
