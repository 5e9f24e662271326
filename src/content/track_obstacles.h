#pragma once
// The obstacle templates, registered with the world by name so the obstacle data assets
// (data/obstacles/Type_*.json) and the level files can name them:
//   Obstacle_SpikeBlade   a spinning saw sweeping across the three lanes (Round)
//   Obstacle_SpikeBall    a spiked ball swinging over the middle lane (Spikes, swings by its name); its gantry's
//                         bar fades out before it would cross the counters at the top of the screen
//   Obstacle_Spikes       a low spike sled sweeping across the lanes (Spikes)
//   Obstacle_Barrier      a hurdle across the road, jumped over; its upper part is ground (Barrier)
//   Obstacle_BarrierHigh  a bar overhead, slid under (Barrier)
//   Obstacle_Boxing       a glove punching into the right lane (Boxing)
//   Obstacle_BoxingLeft   the same from the left
//   Obstacle_Crates       crates in both outer lanes (Careat)
//   Obstacle_CratesLeft   crates in the left and middle lanes (Careat)
// Every harmful part is tagged "Enemy" with a solid volume.
#include <string>
#include <vector>

#include "engine/core/world.h"

namespace zavtik {

// Registers every obstacle template (again, harmlessly, on every scene load).
void registerObstacleTemplates(engine::World& world);

}  // namespace zavtik
