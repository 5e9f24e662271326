#pragma once
// A sound clip: mono float samples at the engine's one sample rate, and a name for logs.
// Clips are shared read-only between the game and the mixer through ClipRef, so a clip that
// is still sounding stays alive after the game lets go of it.
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace engine {

inline constexpr int kAudioSampleRate = 44100;

struct AudioClip {
    std::string name;
    std::vector<float> samples;  // mono, nominally in [-1, 1]

    std::size_t frames() const { return samples.size(); }
    double seconds() const { return static_cast<double>(samples.size()) / kAudioSampleRate; }
    float peak() const;  // largest absolute sample, 0 for an empty clip
    float rms() const;   // root mean square, 0 for an empty clip
};

using ClipRef = std::shared_ptr<const AudioClip>;

inline ClipRef shareClip(AudioClip clip) { return std::make_shared<const AudioClip>(std::move(clip)); }

// Writes the clip as a 16-bit mono WAV file. False (and an error line) when the file can't
// be written. Meant for checking sounds by ear and with audio tools.
bool writeWav(const AudioClip& clip, const std::string& path);

}  // namespace engine
