#include "runner/player_controller.h"

#include "engine/core/log.h"
#include "shell/pause_menu.h"

namespace zavtik {

namespace {
// The world's stroke event, kept in its service table: a scene reload leaves it, its
// subscribers come and go with their objects.
struct MoveDirecationEvent {
    ArgumentTask<Direcation> event;
};
}  // namespace

ArgumentTask<Direcation>& PlayerController::MoveDirecation(engine::World& world) {
    return world.serviceOr<MoveDirecationEvent>().event;
}

void PlayerController::onFrame() {
    if (PauseMenu::RunPaused(world())) {  // a paused run hears no swipes; a stroke cut by the pause is dropped
        isFingerDown = false;
        return;
    }
    const engine::Input& input = world().input();
    readStroke(input);
    readKeys(input);
}

void PlayerController::readStroke(const engine::Input& input) {
    if (!isFingerDown) {
        if (!input.pointerPressed()) return;
        startPos = input.pointerPosition();
        isFingerDown = true;
    }
    const glm::vec2 p = input.pointerPosition();
    const float d = static_cast<float>(pixleDistToDetect);
    struct Test {
        bool holds;
        Direcation dir;
        const char* line;
    };
    const Test tests[] = {
        {p.y >= startPos.y + d, Direcation::Up, "Swipe UP"},
        {p.x >= startPos.x + d, Direcation::Right, "Swipe RIGHT"},
        {p.y <= startPos.y - d, Direcation::Down, "Swipe DOWN"},
        {p.x <= startPos.x - d, Direcation::Left, "Swipe LEFT"},
    };
    for (const Test& t : tests) {
        if (!t.holds) continue;
        engine::logInfo(t.line);
        isFingerDown = false;
        MoveDirecation(world()).raise(t.dir);
        return;
    }
    if (isFingerDown && input.pointerReleased()) isFingerDown = false;
}

// Desktop players: arrow keys, W/A/S/D and a gamepad's d-pad give the same four directions.
void PlayerController::readKeys(const engine::Input& input) {
    struct Binding {
        const char* keys[3];
        Direcation dir;
        const char* line;
    };
    static const Binding bindings[] = {
        {{"Left", "A", "PadLeft"}, Direcation::Left, "Key LEFT"},
        {{"Right", "D", "PadRight"}, Direcation::Right, "Key RIGHT"},
        {{"Up", "W", "PadUp"}, Direcation::Up, "Key UP"},
        {{"Down", "S", "PadDown"}, Direcation::Down, "Key DOWN"},
    };
    for (const Binding& b : bindings) {
        for (const char* k : b.keys) {
            if (!input.keyPressed(k)) continue;
            engine::logInfo(b.line);
            MoveDirecation(world()).raise(b.dir);
            break;
        }
    }
}

}  // namespace zavtik
