#pragma once
// The composition root of the game: the services its world talks to and its scene.
#include <memory>

namespace engine {
class Runtime;
}

namespace zavtik {
class SoundBank;

// Gives the runtime's world the game's services and registers the game scene. `sounds`: the
// sound effects, already being made (main starts them while the window opens); without one the
// scene makes them when it first loads.
void setupGame(engine::Runtime& runtime, std::unique_ptr<SoundBank> sounds);
void setupGame(engine::Runtime& runtime);

}  // namespace zavtik
