#pragma once
// What the runner asks of the shop, which sits above it. The game's composition
// (content/subsystem_links) fills these in before the first scene is built; an empty link is
// a wiring fault, reported by a throw that the engine logs at the callback boundary.
#include <functional>

#include "engine/core/handle.h"
#include "engine/core/world.h"

namespace zavtik {
class Player;
}

namespace zavtik::RunnerLinks {

// The selected character's body template (the shop's GetCurentPlayer).
inline std::function<const engine::Template&()> selectedCharacterTemplate;
// Tells the shop which runner wears its characters (the shop's `player`).
inline std::function<void(engine::Handle<Player>)> runnerRegistered;

}  // namespace zavtik::RunnerLinks
