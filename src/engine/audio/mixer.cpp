/*
 * Keeps a fixed array of voices and moves each through its clip, either while summing samples for
 * a device or by position alone in silent mode. A voice that runs past its clip only drops its
 * active flag; the clip reference stays until a later play or stop takes it. Those calls move the
 * reference out under the mutex and drop it after unlocking, so freeing samples never holds up the
 * audio thread.
 */
#include "engine/audio/mixer.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace engine {

Mixer::Mixer(int maxVoices) : voices_(static_cast<std::size_t>(std::max(1, maxVoices))) {}

Mixer::SourceId Mixer::newSourceId() {
    // Relaxed order is enough because callers need only distinct numbers, not any ordering with
    // other memory.
    static std::atomic<SourceId> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
}

Mixer::VoiceId Mixer::play(SourceId source, ClipRef clip, float volume, float pitch) {
    if (!clip || clip->samples.empty()) return 0;
    if (!std::isfinite(volume)) volume = 0.0f;
    // std::clamp lets NaN through, and a NaN position never compares as past the end, so such a
    // voice would never finish.
    if (!std::isfinite(pitch)) pitch = 1.0f;
    ClipRef released;  // whatever the reused slot held is let go outside the lock
    std::lock_guard lock(mutex_);
    Voice* slot = nullptr;
    for (auto& v : voices_) {
        if (!v.active) {
            slot = &v;
            break;
        }
    }
    if (!slot) {
        // Ids grow with each play, so the smallest one marks the voice that started first.
        slot = &*std::min_element(voices_.begin(), voices_.end(),
                                  [](const Voice& a, const Voice& b) { return a.id < b.id; });
    }
    released = std::move(slot->clip);
    slot->clip = std::move(clip);
    slot->position = 0.0;
    slot->volume = std::clamp(volume, 0.0f, 1.0f);
    slot->pitch = std::clamp(pitch, kMinPitch, kMaxPitch);
    slot->source = source;
    slot->id = nextVoiceId_++;
    slot->active = true;
    return slot->id;
}

void Mixer::stop(VoiceId voice) {
    if (voice == 0) return;
    // Declared before the lock so that it is destroyed after the unlock; swapping the two lines
    // would free the samples under the mutex.
    ClipRef released;
    std::lock_guard lock(mutex_);
    for (auto& v : voices_) {
        if (v.id == voice) {
            v.active = false;
            released = std::move(v.clip);
        }
    }
}

void Mixer::stopSource(SourceId source) {
    std::vector<ClipRef> released;  // only allocates when something was sounding
    std::lock_guard lock(mutex_);
    for (auto& v : voices_) {
        // Tests the clip rather than the active flag, so clips left behind by voices that ended on
        // their own are released too.
        if (v.source == source && v.clip) {
            v.active = false;
            released.push_back(std::move(v.clip));
        }
    }
}

void Mixer::stopAll() {
    std::vector<ClipRef> released;
    std::lock_guard lock(mutex_);
    for (auto& v : voices_) {
        v.active = false;
        if (v.clip) released.push_back(std::move(v.clip));
    }
}

bool Mixer::isPlaying(VoiceId voice) const {
    if (voice == 0) return false;
    std::lock_guard lock(mutex_);
    return std::any_of(voices_.begin(), voices_.end(), [&](const Voice& v) { return v.active && v.id == voice; });
}

bool Mixer::isSourcePlaying(SourceId source) const {
    std::lock_guard lock(mutex_);
    return std::any_of(voices_.begin(), voices_.end(),
                       [&](const Voice& v) { return v.active && v.source == source; });
}

int Mixer::voicesPlaying() const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(std::count_if(voices_.begin(), voices_.end(), [](const Voice& v) { return v.active; }));
}

void Mixer::setMasterVolume(float volume) {
    std::lock_guard lock(mutex_);
    masterVolume_ = std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : 0.0f;
}

void Mixer::mix(float* out, int frames) noexcept {
    if (!out || frames <= 0) return;
    std::fill(out, out + frames, 0.0f);
    std::lock_guard lock(mutex_);
    for (auto& v : voices_) {
        if (!v.active) continue;
        const float* data = v.clip->samples.data();
        const double length = static_cast<double>(v.clip->samples.size());
        // Cannot wrap below zero, because play() refuses empty clips.
        const std::size_t last = v.clip->samples.size() - 1;
        const float gain = v.volume * masterVolume_;
        const double rate = v.pitch;
        double pos = v.position;
        int i = 0;
        for (; i < frames && pos < length; ++i) {
            // Linear interpolation: position 2.25 gives three quarters of sample 2 plus one
            // quarter of sample 3. After the last sample the neighbour counts as silence.
            const auto idx = static_cast<std::size_t>(pos);
            const float frac = static_cast<float>(pos - static_cast<double>(idx));
            const float a = data[idx];
            const float b = idx < last ? data[idx + 1] : 0.0f;
            out[i] += (a + (b - a) * frac) * gain;
            pos += rate;
        }
        v.position = pos;
        if (pos >= length) v.active = false;
    }
    // Clamped only after all voices are summed, so loud voices can still cancel each other out.
    for (int i = 0; i < frames; ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
}

void Mixer::advance(double seconds) noexcept {
    // Written as a negated test so that NaN is rejected along with zero and negative times.
    if (!(seconds > 0.0)) return;
    std::lock_guard lock(mutex_);
    // Whole output frames only, like a device would deliver; the remainder waits for the next call.
    pendingFrames_ += seconds * kAudioSampleRate;
    // For example, 0.0101 s is 445.41 frames: 445 are played now and about 0.41 is carried over.
    const double whole = std::floor(pendingFrames_);
    pendingFrames_ -= whole;
    advanceLocked(whole);
}

// The caller must already hold mutex_, which is not recursive. At pitch 2, 445 output frames move
// a voice 890 clip frames.
void Mixer::advanceLocked(double frames) noexcept {
    if (frames <= 0.0) return;
    for (auto& v : voices_) {
        if (!v.active) continue;
        v.position += frames * v.pitch;
        if (v.position >= static_cast<double>(v.clip->samples.size())) v.active = false;
    }
}

}  // namespace engine
