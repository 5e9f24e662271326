/*
 * Opens an SDL output whose callback pulls samples straight from the mixer, and drives the mixer
 * by elapsed time when no device is open. device_ decides which of the two moves the voices, so
 * they never advance twice for the same stretch of time. open() starts SDL's audio subsystem and
 * close() gives it back, as does open() itself when the device fails.
 */
#include "engine/audio/audio_device.h"

#include <SDL.h>

#include <string>

#include "engine/audio/audio_clip.h"
#include "engine/audio/mixer.h"
#include "engine/core/log.h"

namespace engine {
namespace {
void SDLCALL pull(void* userdata, Uint8* stream, int len) {
    // SDL counts len in bytes: 2048 bytes make 512 float frames.
    static_cast<Mixer*>(userdata)->mix(reinterpret_cast<float*>(stream), len / static_cast<int>(sizeof(float)));
}
}  // namespace

AudioDevice::AudioDevice(Mixer& mixer) : mixer_(mixer) {}

AudioDevice::~AudioDevice() { close(); }

bool AudioDevice::open(bool headless) {
    if (device_ != 0) return true;
    if (headless) return false;
    if (!subsystemStarted_) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            logError(std::string("No audio device, playing silent: ") + SDL_GetError());
            return false;
        }
        subsystemStarted_ = true;
    }
    SDL_AudioSpec want{};
    want.freq = kAudioSampleRate;
    want.format = AUDIO_F32SYS;
    want.channels = 1;
    want.samples = 512;  // about 12 ms at 44.1 kHz
    want.callback = pull;
    want.userdata = &mixer_;
    SDL_AudioSpec have{};
    // No format changes are allowed here, so SDL converts and the callback can rely on mono float.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device_ == 0) {
        logError(std::string("No audio device, playing silent: ") + SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        subsystemStarted_ = false;
        return false;
    }
    // SDL opens devices paused; without this the callback would never run.
    SDL_PauseAudioDevice(device_, 0);
    return true;
}

void AudioDevice::close() {
    if (device_ != 0) {
        SDL_CloseAudioDevice(device_);  // waits for a running callback to return
        device_ = 0;
    }
    if (subsystemStarted_) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        subsystemStarted_ = false;
    }
}

void AudioDevice::update(double realSeconds) {
    if (device_ == 0) mixer_.advance(realSeconds);
}

}  // namespace engine
