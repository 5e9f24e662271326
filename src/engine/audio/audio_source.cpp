/*
 * Plays a source's sounds through its world's mixer, each tagged with the source's id so they can
 * be stopped or queried together; main_ remembers the one that play() started.
 */
#include "engine/audio/audio_source.h"

#include "engine/audio/audio_system.h"
#include "engine/core/object.h"
#include "engine/core/world.h"

namespace engine {

Mixer* AudioSource::mixerOrNull() const {
    auto* s = world().subsystem<AudioSystem>();
    return s ? &s->mixer() : nullptr;
}

void AudioSource::playOneShot(const ClipRef& oneShot, float volumeScale) {
    if (!activeAndEnabled()) return;
    // Tested after the active check, so a switched-off source without a clip doesn't throw.
    if (!oneShot) throw MissingObjectError("AudioSource on '" + name() + "': playOneShot without a clip");
    AudioSystem::of(world()).mixer().play(id_, oneShot, volume * volumeScale, pitch);
}

void AudioSource::play() {
    if (!activeAndEnabled()) return;
    if (!clip) throw MissingObjectError("AudioSource on '" + name() + "': play without a clip");
    auto& mixer = AudioSystem::of(world()).mixer();
    // Cuts only the previous main sound; one-shots go on.
    mixer.stop(main_);
    main_ = mixer.play(id_, clip, volume, pitch);
}

void AudioSource::stop() {
    // Stops by source id, which includes the one-shots.
    if (auto* m = mixerOrNull()) m->stopSource(id_);
    main_ = 0;
}

bool AudioSource::isPlaying() const {
    if (!activeAndEnabled()) return false;
    auto* m = mixerOrNull();
    return m && m->isSourcePlaying(id_);
}

void AudioSource::onDisabled() { stop(); }
void AudioSource::onDestroyed() { stop(); }

}  // namespace engine
