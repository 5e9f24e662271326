#pragma once
// Plays the game's sound effects by kind, gives haptic feedback by kind, and keeps the two
// player switches (sound, vibration) in saved state, shown on two toggle buttons.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/singleton.h"
#include "core/types.h"
#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/core/world.h"
#include "engine/ui/widgets.h"

namespace zavtik {

// One effect of the table.
struct Sound {
    SoundType type = SoundType::SwipeUP;
    engine::ClipRef sound;
    float volume = 1.0f;
    float pitch = 1.0f;
};

class AudioManager : public engine::Component {
public:
    // Logs "AudioManager is Null" (normal level) and gives an empty handle when none is registered.
    // The world's registered AudioManager; see core/singleton.h.
    static engine::Handle<AudioManager> I(engine::World& world);

    // --- fields, in declaration order
    engine::Handle<engine::AudioSource> sound;   // primary source
    engine::Handle<engine::AudioSource> sound2;  // used while the primary is playing
    std::vector<::zavtik::Sound> sounds;
    std::array<std::string, 2> soundToggleSprite;     // sprite names: [0] off, [1] on
    std::array<std::string, 2> vaibrateToggleSprite;  // [0] off, [1] on
    engine::Handle<engine::Button> soundButton;
    engine::Handle<engine::Button> vaibrateButton;

    // --- properties: read and written in saved state on every access
    std::int32_t Sound() const;  // "Sound", default 1
    void Sound(std::int32_t value);
    std::int32_t Vaibrate() const;  // "Vaibrate", default 1
    void Vaibrate(std::int32_t value);

    // --- operations
    void SetSound();
    void SetVaibrate();
    void PlaySound(SoundType playSound);
    void Vibrate(int type);
    void MyVibrate();
    void ButtonVibratiion();

protected:
    void onCreated() override;
    void onFirstFrame() override;

private:
    static SingletonSlot<AudioManager>& slot(engine::World& world);
    void showState(engine::Button& button, const std::array<std::string, 2>& sprites, std::int32_t value);
};

}  // namespace zavtik
