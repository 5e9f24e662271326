#pragma once
// Haptic feedback on the desktop: each kind plays as a short rumble pattern on the attached
// gamepads. Update must be called every frame (the app does it through IHaptics::Update).
#include <memory>

#include "core/haptics.h"
#include "engine/platform/haptic_patterns.h"
#include "engine/platform/rumble.h"

namespace zavtik {

class HapticsRumble : public IHaptics {
public:
    HapticsRumble();                                       // the attached gamepads
    explicit HapticsRumble(engine::RumbleOutput& output);  // any other output (tests)

    void Feedback(int kind) override;
    void Update(float realSeconds) override;

private:
    std::unique_ptr<engine::GamepadRumble> pads_;  // set when we drive the gamepads ourselves
    engine::HapticPatternPlayer player_;
};

}  // namespace zavtik
