/*
 * Turns SDL's game controller events into named keys fed to Input, and keeps the list of open
 * controllers. handle() passes each event it knows to one handler. Most buttons are fed as they
 * come, but the D-pad and the left stick share four direction keys, so both go through
 * direction(), which keeps a bit for each source in dirs_ and feeds a key only when its first
 * source presses or its last one lets go.
 */
#include "engine/render/gamepad_input.h"

#include <SDL.h>

#include <algorithm>

#include "engine/core/input.h"

namespace engine {
namespace {
constexpr float kStickOn = 0.5f, kStickOff = 0.3f;
// Indexed by the direction numbers used in button() and axis(): 0 left, 1 right, 2 up, 3 down. The
// orders must stay alike.
const char* const kPadDirs[4] = {"PadLeft", "PadRight", "PadUp", "PadDown"};
}  // namespace

std::string padButtonName(int b) {
    switch (b) {
        case SDL_CONTROLLER_BUTTON_A: return "PadA";
        case SDL_CONTROLLER_BUTTON_B: return "PadB";
        case SDL_CONTROLLER_BUTTON_X: return "PadX";
        case SDL_CONTROLLER_BUTTON_Y: return "PadY";
        case SDL_CONTROLLER_BUTTON_BACK: return "PadBack";
        case SDL_CONTROLLER_BUTTON_GUIDE: return "PadGuide";
        case SDL_CONTROLLER_BUTTON_START: return "PadStart";
        case SDL_CONTROLLER_BUTTON_LEFTSTICK: return "PadLeftStick";
        case SDL_CONTROLLER_BUTTON_RIGHTSTICK: return "PadRightStick";
        case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: return "PadLB";
        case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: return "PadRB";
        case SDL_CONTROLLER_BUTTON_DPAD_UP: return "PadUp";
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return "PadDown";
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return "PadLeft";
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return "PadRight";
        default: return {};
    }
}

bool GamepadInput::handle(const SDL_Event& e, Input& in) {
    switch (e.type) {
        // SDL puts a device index in which here but an instance id on removal, so added() looks
        // the id up and keeps it for removed() to match.
        case SDL_CONTROLLERDEVICEADDED: added(e.cdevice.which); return true;
        case SDL_CONTROLLERDEVICEREMOVED: removed(e.cdevice.which); return true;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP: button(e.cbutton.button, e.type == SDL_CONTROLLERBUTTONDOWN, in); return true;
        case SDL_CONTROLLERAXISMOTION: axis(e.caxis.axis, static_cast<float>(e.caxis.value) / 32767.0f, in); return true;
        default: return false;
    }
}

void GamepadInput::closeAll() {
    for (const Pad& p : pads_) SDL_GameControllerClose(p.controller);
    pads_.clear();
}

void GamepadInput::added(int deviceIndex) {
    const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(deviceIndex);
    // A negative id means SDL could not tell the device; an id already listed means the pad is
    // open, and a second entry would count it twice.
    if (id < 0 || std::any_of(pads_.begin(), pads_.end(), [id](const Pad& p) { return p.instance == id; })) return;
    if (SDL_GameController* pad = SDL_GameControllerOpen(deviceIndex)) pads_.push_back({pad, id});
}

void GamepadInput::removed(std::int32_t instance) {
    auto it = std::find_if(pads_.begin(), pads_.end(), [instance](const Pad& p) { return p.instance == instance; });
    if (it == pads_.end()) return;
    SDL_GameControllerClose(it->controller);
    pads_.erase(it);
}

void GamepadInput::button(int sdlButton, bool down, Input& in) {
    int dir = -1;
    switch (sdlButton) {
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT: dir = 0; break;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: dir = 1; break;
        case SDL_CONTROLLER_BUTTON_DPAD_UP: dir = 2; break;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN: dir = 3; break;
        default: break;
    }
    if (dir >= 0)
        direction(dir, 1, down, in);
    else if (auto name = padButtonName(sdlButton); !name.empty())
        in.feedKey(name, down);
}

// The stick holds a direction from half way out and lets it go back inside 0.3, so a stick
// resting near the threshold does not flicker.
void GamepadInput::axis(int sdlAxis, float v, Input& in) {
    auto drive = [&](int negDir, int posDir) {
        // Out to 0.55 presses, back to 0.4 still holds, 0.25 lets go. The negative side goes
        // first, so a swing from -1 to 0.8 in one event releases left before it presses right.
        bool negHeld = dirs_[negDir] & 2, posHeld = dirs_[posDir] & 2;
        direction(negDir, 2, negHeld ? v < -kStickOff : v < -kStickOn, in);
        direction(posDir, 2, posHeld ? v > kStickOff : v > kStickOn, in);
    };
    if (sdlAxis == SDL_CONTROLLER_AXIS_LEFTX) drive(0, 1);
    if (sdlAxis == SDL_CONTROLLER_AXIS_LEFTY) drive(2, 3);  // stick y grows downwards
}

void GamepadInput::direction(int dir, int source, bool down, Input& in) {
    int before = dirs_[dir];
    // D-pad down, 0 to 1, feeds a press; the stick joining, 1 to 3, and the D-pad leaving, 3 to 2,
    // feed nothing; the stick coming back, 2 to 0, feeds the release.
    dirs_[dir] = down ? (before | source) : (before & ~source);
    if ((before != 0) != (dirs_[dir] != 0)) in.feedKey(kPadDirs[dir], dirs_[dir] != 0);
}

}  // namespace engine
