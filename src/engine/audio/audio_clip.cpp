/*
 * Measures a clip's level and writes it as a WAV file, with the header built field by field; put16
 * and put32 send the low byte first, whatever the machine's own byte order.
 */
#include "engine/audio/audio_clip.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>

#include "engine/core/log.h"

namespace engine {

float AudioClip::peak() const {
    float p = 0.0f;
    for (float s : samples) p = std::max(p, std::fabs(s));
    return p;
}

float AudioClip::rms() const {
    if (samples.empty()) return 0.0f;
    // Summed in double, so small squares aren't lost against a large total in a long clip.
    double sum = 0.0;
    for (float s : samples) sum += static_cast<double>(s) * s;
    return static_cast<float>(std::sqrt(sum / static_cast<double>(samples.size())));
}

namespace {
void put16(std::ofstream& out, std::uint16_t v) {
    const char b[2] = {static_cast<char>(v & 0xff), static_cast<char>(v >> 8)};
    out.write(b, 2);
}
void put32(std::ofstream& out, std::uint32_t v) {
    const char b[4] = {static_cast<char>(v & 0xff), static_cast<char>((v >> 8) & 0xff),
                       static_cast<char>((v >> 16) & 0xff), static_cast<char>(v >> 24)};
    out.write(b, 4);
}
}  // namespace

bool writeWav(const AudioClip& clip, const std::string& path) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) {
        logError("Could not write sound file " + path);
        return false;
    }
    // Two bytes per sample; the 32-bit size limits a file to about 13.5 hours.
    const auto dataBytes = static_cast<std::uint32_t>(clip.samples.size() * 2);
    out.write("RIFF", 4);
    // Everything after this field: 4 bytes for WAVE, 24 for the fmt chunk and 8 for the data
    // chunk's header make 36.
    put32(out, 36 + dataBytes);
    out.write("WAVEfmt ", 8);
    put32(out, 16);                                  // fmt chunk size
    put16(out, 1);                                   // PCM
    put16(out, 1);                                   // mono
    put32(out, kAudioSampleRate);
    put32(out, kAudioSampleRate * 2);                // byte rate
    put16(out, 2);                                   // block align
    put16(out, 16);                                  // bits per sample
    out.write("data", 4);
    put32(out, dataBytes);
    for (float s : clip.samples) {
        // Without the clamp, 1.5 would scale to about 49150, beyond 16 bits.
        const float c = std::clamp(s, -1.0f, 1.0f);
        put16(out, static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(c * 32767.0f))));
    }
    // Pushes buffered bytes out now, so that a late failure such as a full disk is seen before
    // success is reported.
    out.flush();
    if (!out) {
        logError("Could not write sound file " + path);
        return false;
    }
    return true;
}

}  // namespace engine
