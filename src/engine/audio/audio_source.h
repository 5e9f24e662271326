#pragma once
// A component that plays sound clips through its world's AudioSystem.
//
//   source.clip = clip; source.volume = 0.8f; source.pitch = 1.2f;
//   source.playOneShot(clip);   // overlaps whatever this source is still sounding
//   source.play();              // (re)starts `clip` as the source's main sound
//   source.isPlaying();         // any of its sounds still going
//
// Volume and pitch are read when a sound starts; changing them later affects the next one.
// A source that isn't running (switched off, or its object inactive) plays nothing and never
// counts as playing; switching it off, deactivating or destroying its object stops its sounds.
#include "engine/audio/audio_clip.h"
#include "engine/audio/mixer.h"
#include "engine/core/component.h"

namespace engine {

class AudioSource : public Component {
public:
    ClipRef clip;
    float volume = 1.0f;  // 0..1
    float pitch = 1.0f;   // playback rate: 2 is an octave up and half as long

    void playOneShot(const ClipRef& oneShot, float volumeScale = 1.0f);
    void play();
    void stop();
    bool isPlaying() const;


protected:
    void onDisabled() override;
    void onDestroyed() override;

private:
    Mixer* mixerOrNull() const;
    Mixer::SourceId id_ = Mixer::newSourceId();
    Mixer::VoiceId main_ = 0;
};

}  // namespace engine
