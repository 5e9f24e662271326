#pragma once
// Gamepads as input for the desktop backend: every attached game controller is opened once,
// for as long as it stays attached, and its buttons are fed to Input as keys ("PadA", "PadB",
// "PadX", "PadY", "PadStart", "PadBack", "PadLB", "PadRB"...). The d-pad and the left stick both
// drive the four directions "PadLeft/Right/Up/Down", held while either holds them.
#include <cstdint>
#include <string>
#include <vector>

union SDL_Event;
typedef struct _SDL_GameController SDL_GameController;

namespace engine {

class Input;

class GamepadInput {
public:
    GamepadInput() = default;
    ~GamepadInput() { closeAll(); }
    GamepadInput(const GamepadInput&) = delete;
    GamepadInput& operator=(const GamepadInput&) = delete;

    // A pad's event (attached, detached, button, axis); false for any other event.
    bool handle(const SDL_Event& e, Input& in);
    // The pads open now.
    std::size_t count() const { return pads_.size(); }
    void closeAll();

private:
    // SDL sends an added event for each pad already attached whenever the controller subsystem
    // starts, so a pad may be announced again while it is open (a window opened after another
    // one whose events were never read): it is opened only once.
    void added(int deviceIndex);
    void removed(std::int32_t instance);
    void button(int sdlButton, bool down, Input& in);
    void axis(int sdlAxis, float value, Input& in);
    // Direction `dir` (Left, Right, Up, Down) held or let go by `source` (1 d-pad, 2 stick).
    void direction(int dir, int source, bool down, Input& in);

    struct Pad {
        SDL_GameController* controller;
        std::int32_t instance;
    };
    std::vector<Pad> pads_;
    // Pad directions held by the d-pad (bit 0) and the left stick (bit 1): Left, Right, Up, Down.
    int dirs_[4] = {0, 0, 0, 0};
};

// The input name of a gamepad button ("PadA", "PadLeft"...); empty for unknown buttons.
std::string padButtonName(int sdlControllerButton);

}  // namespace engine
