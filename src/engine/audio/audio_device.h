#pragma once
// The sound output: an SDL audio device that pulls from a Mixer in its callback, or, when no
// device could be opened (headless runs, no sound server, a broken driver), silent mode in
// which update() advances the mixer in simulated time. Either way the game sees the same
// mixer behaviour; only whether anything is heard differs.
#include <cstdint>

namespace engine {

class Mixer;

class AudioDevice {
public:
    explicit AudioDevice(Mixer& mixer);
    ~AudioDevice();
    AudioDevice(const AudioDevice&) = delete;
    AudioDevice& operator=(const AudioDevice&) = delete;

    // Opens the default output device (mono float at kAudioSampleRate; SDL converts to what
    // the hardware wants). With `headless` no device is tried. When SDL's audio can't start or
    // no device opens, one error line is logged and the output stays silent. True when a
    // device is playing.
    bool open(bool headless = false);
    void close();

    bool silent() const { return device_ == 0; }

    // Called once per frame with unscaled (real or simulated real) seconds. Silent mode
    // advances the mixer; with a device the callback does that and this does nothing.
    void update(double realSeconds);


private:
    Mixer& mixer_;
    std::uint32_t device_ = 0;
    bool subsystemStarted_ = false;
};

}  // namespace engine
