#pragma once
// One flying coin of the coin effects: it pops up from nothing where its template places it,
// drifts a little, then flies to a target rectangle on the canvas and says when it has landed.
// The coin is never destroyed here; it stays at the target until the scene goes.
#include <functional>

#include "engine/core/world.h"
#include "engine/ui/ui_rect.h"

namespace zavtik {

// Canvas units per unit of the drift: the UI's world is measured in hundreds of canvas units,
// so a drift of 0.1 is 10 canvas units (the 1080 x 1920 canvas is 10.8 x 19.2 units).
inline constexpr float kCanvasUnitsPerWorldUnit = 100.0f;
inline constexpr float kCoinPopSeconds = 1.0f;
inline constexpr float kCoinDriftSeconds = 0.75f;
inline constexpr float kCoinFlySeconds = 0.5f;
inline constexpr float kCoinDrift = 0.1f;

// Creates a coin from `coinPrefab` under `coinParent` (its root needs a UiRect) and starts its
// tweens: scale from zero over 1 s (out-back), a drift by a random offset in [-0.1, 0.1] on
// each of x, y and z (three draws of the shared generator, in that order; the flat canvas
// ignores z) over 0.75 s, then the flight to `target`'s centre (read when the drift ends) over
// 0.5 s, both with the default easing. `landed` runs when the flight ends.
engine::SceneObject& FlyCoin(const engine::Template& coinPrefab, engine::SceneObject& coinParent,
                             engine::UiRect& target, std::function<void()> landed);

}  // namespace zavtik
