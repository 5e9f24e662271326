#pragma once
// The game scene (scene index 0): the managers, the 3D world and the interface.
#include "engine/core/world.h"

namespace zavtik {

inline constexpr int kGameSceneIndex = 0;

// Builds the scene into the world; the world calls this on every (re)load.
void buildGameScene(engine::World& world);
// Registers the scene with the world.
void registerGameScene(engine::World& world);

}  // namespace zavtik
