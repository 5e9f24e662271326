#pragma once
// The finish piece and the castle.
//
// "Track_Finish" root
//   [0] "Finish"      trigger across the road, tagged "Finish"; children 0..2 are particle
//                     effects (confetti) played by the runner as it leaves the trigger
//   [1] "finishRoad"  the road to the castle (tagged "Ground")
//         "CASTEAL465"  the castle: the point the runner walks to; its "Castel" gate holds
//                       the trigger tagged "Castel" with the Castel component, the flag and
//                       the fireworks; archers (Enemy) stand on its towers
#include "engine/core/world.h"

namespace zavtik::track {

inline constexpr float kCastleDistance = 30.0f;  // from the finish line to the castle point

engine::Template finishPiece();
// Registers the firework and arrow templates.
void registerCastleTemplates(engine::World& world);

}  // namespace zavtik::track
