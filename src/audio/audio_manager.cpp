/*
 * Plays effects from a table by kind and lets the player switch sound and vibration on or off. The
 * switches live in saved state rather than in members: a toggle writes the new value, reads it
 * back and redraws its button from that. The sound switch acts by enabling or disabling audio
 * sources, while the vibration switch is tested at each Vibrate call. The first frame hooks up the
 * buttons and shows the saved state, so the handles must be set by then.
 */
#include "audio/audio_manager.h"

#include <stdexcept>

#include "core/haptics.h"
#include "core/saved_keys.h"

namespace zavtik {

SingletonSlot<AudioManager>& AudioManager::slot(engine::World& world) {
    return world.serviceOr<SingletonSlot<AudioManager>>("AudioManager is Null", false);
}

engine::Handle<AudioManager> AudioManager::I(engine::World& world) { return slot(world).get(); }

void AudioManager::onCreated() { slot(world()).claim(*this); }

std::int32_t AudioManager::Sound() const { return ReadInRange(world(), Saved::Sound, 0, 1); }  // indexes two sprites
void AudioManager::Sound(std::int32_t value) { Saved::Sound.set(world(), value); }
std::int32_t AudioManager::Vaibrate() const { return ReadInRange(world(), Saved::Vaibrate, 0, 1); }  // indexes two sprites
void AudioManager::Vaibrate(std::int32_t value) { Saved::Vaibrate.set(world(), value); }

// The button's first child must carry the Image. A value outside 0 and 1 makes `at` throw.
void AudioManager::showState(engine::Button& button, const std::array<std::string, 2>& sprites,
                             std::int32_t value) {
    button.object().child(0).require<engine::Image>().sprite = sprites.at(static_cast<std::size_t>(value));
}

void AudioManager::onFirstFrame() {
    soundButton->onClick.add(this, [this] { SetSound(); });
    vaibrateButton->onClick.add(this, [this] { SetVaibrate(); });
    sound->setEnabled(Sound() != 0);
    showState(*soundButton, soundToggleSprite, Sound());
    showState(*vaibrateButton, vaibrateToggleSprite, Vaibrate());
}

void AudioManager::SetSound() {
    Sound(Sound() == 1 ? 0 : 1);
    const bool on = Sound() != 0;
    sound->setEnabled(on);
    sound2->setEnabled(on);
    showState(*soundButton, soundToggleSprite, Sound());
}

void AudioManager::SetVaibrate() {
    Vaibrate(Vaibrate() == 1 ? 0 : 1);
    showState(*vaibrateButton, vaibrateToggleSprite, Vaibrate());
}

// The first entry of the kind wins, so a later duplicate is never played; a kind with no entry
// throws.
void AudioManager::PlaySound(SoundType playSound) {
    const zavtik::Sound* entry = nullptr;
    for (const auto& s : sounds) {
        if (s.type == playSound) {
            entry = &s;
            break;
        }
    }
    if (!entry)
        throw std::logic_error("no sound effect of kind " + std::to_string(static_cast<int>(playSound)) +
                               " in the sound table");
    // Volume and pitch are set on the source itself, so an effect that starts while the primary is
    // busy goes to sound2 and leaves the primary's settings alone. A third overlapping effect sets
    // up sound2 again.
    engine::AudioSource& source = sound->isPlaying() ? *sound2 : *sound;
    source.clip = entry->sound;
    source.volume = entry->volume;
    source.pitch = entry->pitch;
    source.playOneShot(entry->sound);
}

void AudioManager::Vibrate(int type) {
    if (Vaibrate() == 1) HapticsOf(world()).Feedback(type);
}

void AudioManager::MyVibrate() { (void)Vaibrate(); }

void AudioManager::ButtonVibratiion() {}

}  // namespace zavtik
