#pragma once
// The game scene's interface under its "Canvas": the five panels (home, play, shop, level
// complete, game over), the saved coin total, the sister games' panel, the update panel and
// the toast, in the order they draw. It only lays them out: the scene binds the controls to
// the managers and hands the shell its fields, which is why the widgets are kept here.
#include <string>
#include <vector>

#include "engine/core/world.h"
#include "engine/ui/ui_rect.h"
#include "engine/ui/widgets.h"

namespace zavtik {

class LevelCompletePanel;
class Message;

struct GameInterface {
    engine::SceneObject* canvas = nullptr;
    engine::SceneObject* panels[5] = {};  // by DisplayPanel
    engine::SceneObject* coinPanel = nullptr;
    engine::Text* coinText = nullptr;
    engine::Text* homeLevelText = nullptr;
    engine::Text* gamePlayLevelText = nullptr;
    engine::Text* gamePlayCoinText = nullptr;
    engine::Text* yourEarnedCoinText = nullptr;
    engine::Text* yourCollectedCoinText = nullptr;
    engine::Button* startButton = nullptr;
    engine::Button* settingButton = nullptr;
    engine::Button* shopButton = nullptr;
    engine::Button* backButton = nullptr;
    engine::Button* colorButton = nullptr;
    engine::Button* restartButton = nullptr;
    engine::Button* nextLevelButton = nullptr;
    engine::Button* soundButton = nullptr;
    engine::Button* vaibrateButton = nullptr;
    std::vector<engine::UiRect*> fanButtons;  // the settings fan's sub-buttons, in fan order
    Message* toast = nullptr;
    engine::SceneObject* moreGamePanel = nullptr;
    engine::SceneObject* coinTarget = nullptr;
    engine::SceneObject* coinParent = nullptr;
    engine::SceneObject* updatePanel = nullptr;
    engine::Text* updateMessageText = nullptr;
    // Remote settings
    engine::Button* updateButton = nullptr;
    engine::Button* updateCloseButton = nullptr;
    // Shop
    engine::Button* getCoinButton = nullptr;
    // End screens
    LevelCompletePanel* levelComplete = nullptr;
    // Cross-promotion
    engine::Button* moreGamesButton = nullptr;
    // Pause
    engine::SceneObject* pauseButton = nullptr;
    engine::SceneObject* pausePanel = nullptr;
    engine::Button* resumeButton = nullptr;
    engine::Button* pauseHomeButton = nullptr;
    engine::Button* motionButton = nullptr;
    // Juice
    engine::Image* hitFlash = nullptr;
    engine::SceneObject* runCoins = nullptr;
};

// The reduced-motion switch's caption for the saved state.
std::string motionCaption(const engine::World& w);

// Builds the canvas and everything under it. The shop's widgets need the ShopManager in the
// world already (throws engine::MissingObjectError otherwise).
GameInterface buildInterface(engine::World& w);

}  // namespace zavtik
