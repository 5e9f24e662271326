#pragma once
// The runner's recipe, the camera's follow and the play view's progress bar.
//
// Scene values: forward speed 9 units/s; jump force 16 (a velocity change of 6.4 units/s up,
// about 2.1 units of height and 1.3 s in the air: it clears a 1.5-unit barrier); body mass 2,
// no drag, rotation locked; capsule radius 0.45, height 1.9 around (0, 0.95, 0) with the
// feet at the object's origin; slide box 0.9 x 0.8 x 0.9 around (0, 0.4, 0); ground probe of
// radius 0.3 at (0, 0.1, 0). Lanes x = -3, 0, 3. The camera sits 8 units behind the runner.
#include "engine/core/world.h"

namespace zavtik {

inline constexpr float kRunnerSpeed = 9.0f;
inline constexpr float kRunnerJumpForce = 16.0f;
inline constexpr float kRunnerMass = 2.0f;
inline constexpr float kCameraBehind = -8.0f;

// The runner, tagged "Player", at the origin: rigid body, capsule and box colliders, ground
// probe point, coin pickup sparks, head ring, and its Player component, which wears the
// shop's selected character when it is enabled. The shell, the shop and the sound manager
// must exist before.
engine::SceneObject& buildRunner(engine::World& world);
// Makes the main camera follow the runner along the track.
void attachCameraFollow(engine::SceneObject& mainCamera, engine::SceneObject& runner);
// The progress bar at the top of the play view (inactive until a run starts), with its
// LevelProgression. Returns the bar's object ("levelProgress").
engine::SceneObject& buildProgressBar(engine::World& world, engine::SceneObject& gamePlayPanel);

}  // namespace zavtik
