#pragma once
// The two end-of-run screens. Level complete: the character on offer with its unlock
// progress as a fill over its icon, the coins earned, the "x2 coins" and "claim character"
// rewarded buttons and the way on. Game over: the coins collected (not banked) and retry.
#include "engine/core/world.h"
#include "engine/ui/widgets.h"

namespace zavtik {

class LevelCompletePanel;

// A flying coin for the coin effects: a coin image on a UiRect, centred in its parent.
engine::Template flyingCoinTemplate();

struct LevelCompleteWidgets {
    LevelCompletePanel* panel = nullptr;  // on the panel's own object
    engine::Text* yourEarnedCoinText = nullptr;
    engine::Button* nextLevelButton = nullptr;  // "NextLevel", in "nextLevelButtons"
};

// Builds under `panel` (the "LevelCompletePanel" object) and adds the panel component with
// its scene fields set, all but `target` (the coin counter, built later).
LevelCompleteWidgets buildLevelCompletePanel(engine::World& w, engine::SceneObject& panel);

struct GameOverWidgets {
    engine::Text* yourCollectedCoinText = nullptr;
    engine::Button* restartButton = nullptr;  // "RestartGame"
};

GameOverWidgets buildGameOverPanel(engine::World& w, engine::SceneObject& panel);

}  // namespace zavtik
