/*
 * Feedback and Update both forward to one pattern player, built on gamepads owned here or on the
 * caller's output.
 */
#include "services/haptics_rumble.h"

namespace zavtik {

// pads_ is declared before player_, so it exists when player_ is built from it.
HapticsRumble::HapticsRumble()
    : pads_(std::make_unique<engine::GamepadRumble>()), player_(*pads_) {}

HapticsRumble::HapticsRumble(engine::RumbleOutput& output) : player_(output) {}

void HapticsRumble::Feedback(int kind) { player_.play(kind); }

void HapticsRumble::Update(float realSeconds) { player_.update(realSeconds); }

}  // namespace zavtik
