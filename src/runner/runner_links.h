#pragma once
// What the runner asks of the shop, which sits above it: a service of the world that the game's
// composition (content/subsystem_links) fills in before the first scene is built. An empty link
// is a wiring fault, reported by a throw that the engine logs at the callback boundary.
#include <functional>

#include "engine/core/handle.h"
#include "engine/core/world.h"

namespace zavtik {
class Player;

struct RunnerLinks {
    // The selected character's body template (the shop's GetCurentPlayer).
    std::function<const engine::Template&()> selectedCharacterTemplate;
    // Tells the shop which runner wears its characters (the shop's `player`).
    std::function<void(engine::Handle<Player>)> runnerRegistered;
};

// The world's links (empty ones until the composition fills them in).
inline RunnerLinks& RunnerLinksOf(engine::World& world) { return world.serviceOr<RunnerLinks>(); }

}  // namespace zavtik
