#pragma once
// Gamepad rumble. RumbleOutput is anything that can shake (the attached gamepads, or a
// recorder in tests); GamepadRumble drives every attached joystick or game controller that
// reports rumble support, picking up pads plugged in later on the next call.
#include <cstdint>
#include <vector>

struct _SDL_Joystick;

namespace engine {

class RumbleOutput {
public:
    virtual ~RumbleOutput() = default;
    // Motor strengths in [0, 1] (low-frequency "heavy" motor, high-frequency "buzz" motor),
    // held for `seconds` and then released by the device on its own. A new call replaces the
    // one still running.
    virtual void rumble(float low, float high, float seconds) = 0;
};

class GamepadRumble : public RumbleOutput {
public:
    GamepadRumble();  // starts SDL's joystick subsystem; without it, rumble does nothing
    ~GamepadRumble() override;
    GamepadRumble(const GamepadRumble&) = delete;
    GamepadRumble& operator=(const GamepadRumble&) = delete;

    void rumble(float low, float high, float seconds) override;

    // Attached pads that can rumble (opens newly attached ones, lets go of detached ones).
    int padsWithRumble();

private:
    struct Pad {
        _SDL_Joystick* joystick;
        std::int32_t instance;
    };
    void refresh();
    std::vector<Pad> pads_;
    bool started_ = false;
};

}  // namespace engine
