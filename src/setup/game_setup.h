#pragma once
// The composition root of the game: the services it talks to and its scene.
namespace engine {
class Runtime;
}

namespace zavtik {

void setupGame(engine::Runtime& runtime);

}  // namespace zavtik
