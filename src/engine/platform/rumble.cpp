/*
 * Drives rumble on SDL joysticks. The constructor starts the subsystem, and if that fails started_
 * stays false and later calls do nothing. pads_ holds open handles owned by this object; refresh()
 * brings it in line with what is attached.
 */
#include "engine/platform/rumble.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/log.h"

namespace engine {
namespace {
Uint16 motor(float strength) {
    // Tested first because clamp would let NaN through to lround. In range, 0.5 gives 32767.5,
    // rounded to 32768.
    if (!std::isfinite(strength)) return 0;
    return static_cast<Uint16>(std::lround(std::clamp(strength, 0.0f, 1.0f) * 65535.0f));
}
}  // namespace

GamepadRumble::GamepadRumble() {
    if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0) {
        logError(std::string("Gamepad rumble unavailable: ") + SDL_GetError());
        return;
    }
    started_ = true;
}

GamepadRumble::~GamepadRumble() {
    // Handles are closed before the subsystem that owns them shuts down.
    for (auto& p : pads_) SDL_JoystickClose(p.joystick);
    pads_.clear();
    if (started_) SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
}

void GamepadRumble::refresh() {
    if (!started_) return;
    // Let go of pads that went away.
    std::erase_if(pads_, [](const Pad& p) {
        if (SDL_JoystickGetAttached(p.joystick)) return false;
        SDL_JoystickClose(p.joystick);
        return true;
    });
    const int n = SDL_NumJoysticks();
    for (int i = 0; i < n; ++i) {
        const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(i);
        // A negative id means SDL has no valid device at this index.
        if (id < 0) continue;
        // Compared by instance id, since device indices shift as pads come and go.
        if (std::any_of(pads_.begin(), pads_.end(), [&](const Pad& p) { return p.instance == id; })) continue;
        if (SDL_Joystick* j = SDL_JoystickOpen(i)) {
            if (SDL_JoystickHasRumble(j)) pads_.push_back({j, id});
            else SDL_JoystickClose(j);
        }
    }
}

int GamepadRumble::padsWithRumble() {
    refresh();
    return static_cast<int>(pads_.size());
}

void GamepadRumble::rumble(float low, float high, float seconds) {
    if (!started_) return;
    // A joystick without rumble never enters pads_, so while one is attached the counts can differ
    // and refresh() runs again.
    if (SDL_NumJoysticks() != static_cast<int>(pads_.size())) refresh();
    const Uint32 ms = std::isfinite(seconds) && seconds > 0 ? static_cast<Uint32>(std::lround(seconds * 1000.0f)) : 0;
    for (auto& p : pads_) SDL_JoystickRumble(p.joystick, motor(low), motor(high), ms);
}

}  // namespace engine
