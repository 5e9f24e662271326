#pragma once
// The level of the game scene: the level manager with its templates, and the hand-built
// levels read from data/levels/level<N>.json (every one present from level1.json on, see
// world/level_files.h).
#include <string>

#include "engine/core/world.h"
#include "world/level_data.h"
#include "world/platform_manager.h"

namespace zavtik {

// Registers the obstacle, firework and arrow templates with the world (idempotent).
void registerTrackTemplates(engine::World& world);

// The template of hand-built level `level` (1..the last level file): "Level_<N>" at the scene's root, built
// from its data file when created. A missing or bad file is logged at error level, naming the
// file and the problem, and a plain track with a finish stands in for it.
engine::Template levelTemplate(int level);

// Builds a level from a layout under `root` (pieces from z = -5, the finish, its own
// game-over volume); returns the finish piece.
engine::SceneObject& buildLayout(engine::World& world, engine::SceneObject& root, const LevelLayout& layout,
                                 const std::string& file);

// Creates the scene's game-over volume ("GameOver", a trigger tagged "Enemy" below the track)
// and the level manager ("PlatformManager") with every template; the manager builds the
// saved level when it is enabled.
PlatformManager& buildLevel(engine::World& world);

}  // namespace zavtik
