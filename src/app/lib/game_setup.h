#pragma once
// The composition root of the game: registers the scenes with the runtime.
namespace engine {
class Runtime;
}

namespace zavtik {

void setupGame(engine::Runtime& runtime);

}  // namespace zavtik
