#pragma once
// The mixer: a fixed set of voice slots, each playing one clip at a volume and a pitch
// (playback rate: 2 plays an octave up in half the time). Every voice belongs to a source id,
// so a whole source can be asked whether it is sounding, or silenced at once.
//
// Threads: the game calls play/stop/query on the main thread; an audio device pulls mixed
// samples from its own thread through mix(). One mutex inside guards the voices; nothing
// outside the engine's audio layer takes it. Without a device, advance(seconds) moves the
// voices along in simulated time so "is playing" reads the same as with sound.
#include <cstdint>
#include <mutex>
#include <vector>

#include "engine/audio/audio_clip.h"

namespace engine {

class Mixer {
public:
    using VoiceId = std::uint64_t;  // 0 means "no voice"
    using SourceId = std::uint32_t;

    static constexpr float kMinPitch = 0.05f;
    static constexpr float kMaxPitch = 8.0f;

    explicit Mixer(int maxVoices = 32);
    Mixer(const Mixer&) = delete;
    Mixer& operator=(const Mixer&) = delete;

    // A fresh id for a new source (never 0, never reused within the process).
    static SourceId newSourceId();

    // Starts a clip. Volume is clamped to [0, 1], pitch to [kMinPitch, kMaxPitch]. When every
    // slot is busy the voice that started first gives way. An empty or missing clip starts
    // nothing and returns 0.
    VoiceId play(SourceId source, ClipRef clip, float volume = 1.0f, float pitch = 1.0f);
    void stop(VoiceId voice);
    void stopSource(SourceId source);
    void stopAll();

    bool isPlaying(VoiceId voice) const;
    bool isSourcePlaying(SourceId source) const;
    int voicesPlaying() const;
    int maxVoices() const { return static_cast<int>(voices_.size()); }

    void setMasterVolume(float volume);

    // Writes `frames` mono samples (overwriting `out`), advancing every voice. Output is
    // clamped to [-1, 1]. Never allocates, never throws: safe in an audio callback.
    void mix(float* out, int frames) noexcept;

    // Advances every voice by `seconds` of playback without producing sound.
    void advance(double seconds) noexcept;

private:
    struct Voice {
        ClipRef clip;        // kept after the voice ends; released on reuse or stop, on the caller's thread
        double position = 0; // in clip frames
        float volume = 1;
        float pitch = 1;
        SourceId source = 0;
        VoiceId id = 0;
        bool active = false;
    };
    void advanceLocked(double frames) noexcept;

    mutable std::mutex mutex_;
    std::vector<Voice> voices_;
    VoiceId nextVoiceId_ = 1;
    float masterVolume_ = 1.0f;
    double pendingFrames_ = 0.0;  // fractional frames carried between advance() calls
};

}  // namespace engine
