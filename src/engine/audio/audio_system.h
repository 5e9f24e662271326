#pragma once
// The world's audio: one Mixer and the output that plays it. Register it with
//   auto& audio = world.addSubsystem<engine::AudioSystem>();
//   audio.open(headless);   // optional: without it the world stays silent
// AudioSource components find it through their world. Each frame (in the animation phase)
// silent output advances the mixer by the frame's unscaled time, so sounds end on time in
// headless runs and when no device is available.
#include "engine/audio/audio_device.h"
#include "engine/audio/mixer.h"
#include "engine/core/world.h"

namespace engine {

class AudioSystem : public Subsystem {
public:
    const char* name() const override { return "audio"; }
    explicit AudioSystem(int maxVoices = 32) : mixer_(maxVoices), device_(mixer_) {}

    Mixer& mixer() { return mixer_; }
    AudioDevice& device() { return device_; }
    bool open(bool headless = false) { return device_.open(headless); }
    bool silent() const { return device_.silent(); }

    // The world's audio system; throws MissingObjectError when none was added.
    static AudioSystem& of(const World& world);

    void animate(const Time& time) override { device_.update(time.unscaledDeltaTime); }

private:
    Mixer mixer_;
    AudioDevice device_;  // declared after the mixer: closed (callback stopped) before it goes
};

}  // namespace engine
