#pragma once
// The 3D world behind the interface: the camera, the start of the track and its scenery.
#include "engine/core/world.h"

namespace zavtik {

// The main camera (tagged "MainCamera"), looking down the track from behind the start.
engine::SceneObject& buildMainCamera(engine::World& world);
// Side scenery around the start of the track: grass on both sides and a few trees.
engine::SceneObject& buildStartScenery(engine::World& world);

}  // namespace zavtik
