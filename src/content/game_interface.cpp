/*
 * Lays out the 2D interface as a tree of scene objects under one canvas and returns pointers to
 * the widgets that other code binds or updates. buildInterface makes the canvas and the five
 * panels first, then passes one GameInterface through a builder per part, each filling its own
 * fields. Siblings draw in creation order, so the order of calls decides what covers what. No
 * click is bound here: the scene builder does that afterwards, through handles, since the world
 * owns the widgets and builds them anew at each load.
 */
#include "content/game_interface.h"

#include "content/end_screens.h"
#include "content/juice.h"
#include "content/promo_ui.h"
#include "content/shop_ui.h"
#include "content/ui_kit.h"
#include "core/types.h"
#include "progression/level_complete_panel.h"
#include "progression/shop_manager.h"
#include "shell/message.h"

namespace zavtik {
namespace {

using engine::SceneObject;
using engine::World;
namespace colors = ui::colors;

// A placement reads as anchor in the parent, offset from it with y pointing up, and size. The
// title hangs 330 units below the top edge, while PLAY is measured 930 up from the bottom.
void buildHomePanel(World& w, SceneObject& home, GameInterface& ui) {
    // Created before the title so that it lies beneath it, 8 units to the right and 10 lower (-340
    // against -330).
    ui::label(w, home, "titleShadow", "ZAVTIK", 170, {{0.5f, 1.0f}, {8, -340}, {1000, 220}},
              glm::vec4(0.13f, 0.15f, 0.24f, 0.45f));
    ui::label(w, home, "title", "ZAVTIK", 170, {{0.5f, 1.0f}, {0, -330}, {1000, 220}}, colors::white);
    // The tagline sits on a dark pill: white on the bright sky alone is too faint to read.
    auto& taglinePill = ui::node(w, home, "taglinePill", {{0.5f, 1.0f}, {0, -470}, {720, 90}});
    auto& taglineBack = taglinePill.add<engine::Image>();
    taglineBack.color = colors::shade;
    // Half the height of 90, which makes the ends full half circles. A new height needs a new
    // radius; the level pill likewise pairs 70 with 140.
    taglineBack.cornerRadius = 45;
    taglineBack.raycastTarget = false;
    ui::label(w, taglinePill, "subtitle", "swipe . dodge . collect", 50, {{0.5f, 0.5f}, {0, 2}, {700, 80}},
              colors::white)
        .wrap = false;
    auto& levelPill = ui::node(w, home, "levelPill", {{0.5f, 0.0f}, {0, 1150}, {520, 140}});
    auto& pill = levelPill.add<engine::Image>();
    pill.color = colors::shade;
    pill.cornerRadius = 70;
    pill.raycastTarget = false;
    ui.homeLevelText = &ui::label(w, levelPill, "homeLevelText", "Level 1", 88, {{0.5f, 0.5f}, {0, 4}, {520, 140}},
                                  colors::white);
    ui.startButton = &ui::button(w, home, "StartGame", {{0.5f, 0.0f}, {0, 930}, {620, 190}}, colors::grass,
                                 "PLAY", 96);
    ui.shopButton = &ui::iconButton(w, home, "ShopButton", {{0.0f, 0.0f}, {150, 250}, {170, 170}}, colors::plum,
                                    "shop");
    ui.colorButton = &ui::iconButton(w, home, "ColorButton", {{1.0f, 0.0f}, {-150, 250}, {170, 170}},
                                     colors::coral, "palette");
    // The settings button and its fan: sub-buttons sit under it and slide down when opened.
    // Sizes keep a gap between neighbours at the fan's 110-unit steps.
    auto& settings = ui::node(w, home, "Settings", {{0.0f, 1.0f}, {110, -110}, {110, 110}});
    // An empty holder, created before SettingButton so that the closed fan lies beneath it.
    // Buttons 96 units wide at 110-unit steps leave 14 units between them.
    auto& fan = ui::node(w, settings, "fan", {{0.5f, 0.5f}, {0, 0}, {110, 110}});
    ui.soundButton = &ui::iconButton(w, fan, "soundButton", {{0.5f, 0.5f}, {0, 0}, {96, 96}}, colors::sky,
                                     "sound_on");
    ui.vaibrateButton = &ui::iconButton(w, fan, "vaibrateButton", {{0.5f, 0.5f}, {0, 0}, {96, 96}},
                                        colors::sky, "vibration_on");
    // Both start hidden in the settings button's own spot. Order matters: the scene copies
    // fanButtons to the shell as it is, so the third button must be pushed after these two.
    for (auto* b : {ui.soundButton, ui.vaibrateButton}) {
        b->object().setActive(false);
        ui.fanButtons.push_back(&b->object().require<engine::UiRect>());
    }
    // Cross-promotion: the fan's third button opens the sister games' panel.
    ui.moreGamesButton = &ui::iconButton(w, fan, "MoreGames", {{0.5f, 0.5f}, {0, 0}, {96, 96}}, colors::sun, "more_games");
    ui.moreGamesButton->object().setActive(false);
    ui.fanButtons.push_back(&ui.moreGamesButton->object().require<engine::UiRect>());
    ui.settingButton = &ui::iconButton(w, settings, "SettingButton", {{0.5f, 0.5f}, {0, 0}, {110, 110}},
                                       colors::ink, "settings");
}

void buildGamePlayPanel(World& w, SceneObject& play, GameInterface& ui) {
    // The fourth pair is the pivot: with (0, 1) the box's own top left corner lies 40 units right
    // of the view's corner and 60 below it, so the box covers 40 to 360 across and 60 to 170 down.
    auto& coins = ui::node(w, play, "runCoins", {{0.0f, 1.0f}, {40, -60}, {320, 110}, {0.0f, 1.0f}});
    coins.add<engine::Image>().color = colors::shade;
    coins.get<engine::Image>()->cornerRadius = 55;
    ui::image(w, coins, "coinIcon", "coin", {{0.0f, 0.5f}, {60, 0}, {80, 80}});
    ui.gamePlayCoinText = &ui::label(w, coins, "gamePlayCoinText", "0", 72, {{0.0f, 0.5f}, {200, 0}, {180, 100}});
    auto& badge = ui::node(w, play, "levelBadge", {{0.5f, 1.0f}, {0, -115}, {150, 150}});
    auto& disc = badge.add<engine::Image>();
    disc.sprite = "circle";
    disc.color = colors::sun;
    ui.gamePlayLevelText = &ui::label(w, badge, "gamePlayLevelText", "1", 80, {{0.5f, 0.5f}, {0, 4}, {150, 150}},
                                      colors::ink);

    // The hit's flash, under the pause panel.
    auto& flash = ui::panel(w, play, "hitFlash", glm::vec4(1, 1, 1, 0));
    // RunJuice changes only the alpha of this colour, so the white set here is the tint of the
    // hit. It takes no clicks because the object stays active over the play view while invisible.
    ui.hitFlash = &flash.add<engine::Image>();
    ui.hitFlash->color = glm::vec4(1, 1, 1, 0);
    ui.hitFlash->raycastTarget = false;
    ui.runCoins = &coins;

    // Pause: the control top right (the saved coin total is hidden during a run), and the
    // panel over the play view, which takes every click while it shows.
    ui.pauseButton = &ui::iconButton(w, play, "PauseButton", {{1.0f, 1.0f}, {-110, -115}, {130, 130}}, colors::ink,
                                     "pause")
                          .object();
    ui.pausePanel = &ui::panel(w, play, "PausePanel", glm::vec4(0.05f, 0.07f, 0.16f, 0.78f));
    ui::label(w, *ui.pausePanel, "pauseTitle", "PAUSED", 130, {{0.5f, 0.5f}, {0, 330}, {900, 180}});
    ui.resumeButton = &ui::button(w, *ui.pausePanel, "ResumeButton", {{0.5f, 0.5f}, {0, 40}, {620, 190}},
                                  colors::grass, "RESUME", 90);
    ui.pauseHomeButton = &ui::button(w, *ui.pausePanel, "HomeButton", {{0.5f, 0.5f}, {0, -200}, {460, 150}},
                                     colors::ink, "HOME", 70);
    ui::image(w, ui.pauseHomeButton->object(), "icon", "home", {{0.0f, 0.5f}, {70, 0}, {70, 70}});
    // The one switch for players who want less motion: every effect of RunJuice.
    ui.motionButton = &ui::button(w, *ui.pausePanel, "MotionButton", {{0.5f, 0.5f}, {0, -400}, {620, 120}},
                                  glm::vec4(0.3f, 0.33f, 0.48f, 1.0f), motionCaption(w), 42);
    ui.pausePanel->setActive(false);
}

void buildEndPanels(World& w, GameInterface& ui) {
    // Shop
    auto* shopManager = w.findComponent<ShopManager>();
    if (!shopManager) throw engine::MissingObjectError("the shop's widgets need the ShopManager");
    // The index comes from the enum, so DisplayPanel's values have to agree with the order of
    // kPanelNames in buildInterface.
    auto& shop = *ui.panels[static_cast<int>(DisplayPanel::ShopPanel)];
    ShopWidgets shopWidgets = buildShopPanel(w, shop, *shopManager);
    ui.backButton = shopWidgets.backButton;
    ui.getCoinButton = shopWidgets.getCoinButton;

    // End screens
    auto done = buildLevelCompletePanel(w, *ui.panels[static_cast<int>(DisplayPanel::LevelCompletePanel)]);
    ui.yourEarnedCoinText = done.yourEarnedCoinText;
    ui.nextLevelButton = done.nextLevelButton;
    ui.levelComplete = done.panel;
    auto over = buildGameOverPanel(w, *ui.panels[static_cast<int>(DisplayPanel::GameOverPanel)]);
    ui.yourCollectedCoinText = over.yourCollectedCoinText;
    ui.restartButton = over.restartButton;
}

// The saved coin total, top right; hidden while a run is on.
void buildCoinPanel(World& w, SceneObject& canvas, GameInterface& ui) {
    ui.coinPanel = &ui::node(w, canvas, "coinPanel", {{1.0f, 1.0f}, {-40, -60}, {340, 110}, {1.0f, 1.0f}});
    auto& back = ui.coinPanel->add<engine::Image>();
    back.color = colors::shade;
    back.cornerRadius = 55;
    // Kept as an object because flying coins land on it: wireShell takes its UiRect as the target
    // for both the shell and the level-complete panel.
    ui.coinTarget = &ui::image(w, *ui.coinPanel, "coinIcon", "coin", {{0.0f, 0.5f}, {60, 0}, {80, 80}}).object();
    ui.coinText = &ui::label(w, *ui.coinPanel, "coinText", "0", 72, {{0.0f, 0.5f}, {210, 0}, {220, 100}});
}

// The update prompt: a card over a dimmed screen (which takes every click), the message on
// the card and both controls under it, so nothing of the home screen shows through the text.
void buildUpdatePanel(World& w, SceneObject& canvas, GameInterface& ui) {
    ui.updatePanel = &ui::panel(w, canvas, "UpdatePanel", colors::dim);
    auto& card = ui::node(w, *ui.updatePanel, "updateCard", {{0.5f, 0.5f}, {0, 0}, {920, 1060}});
    auto& cardImage = card.add<engine::Image>();
    cardImage.color = colors::card;
    cardImage.cornerRadius = 60;
    // The message is placed from the card's top, the controls from its bottom. On the 1060-unit
    // card the text box spans 40 to 560 below the top and UPDATE begins at 670 (1060 - 300 - 90),
    // leaving 110 units between them. A shorter card eats into that gap.
    ui.updateMessageText = &ui::label(w, card, "updateMessageText", "", 64, {{0.5f, 1.0f}, {0, -300}, {820, 520}});
    // Remote settings: the update control opens the store page, the other one closes the panel.
    ui.updateButton = &ui::button(w, card, "UpdateButton", {{0.5f, 0.0f}, {0, 300}, {620, 180}}, colors::grass,
                                  "UPDATE", 90);
    ui.updateCloseButton = &ui::button(w, card, "UpdateCloseButton", {{0.5f, 0.0f}, {0, 120}, {460, 140}},
                                       colors::ink, "LATER", 64);
    ui.updatePanel->setActive(false);
}

// The toast, last so it draws over everything.
void buildToast(World& w, SceneObject& canvas, GameInterface& ui) {
    // Spans 690 to 830 units above the bottom edge, just under the PLAY button, which starts at
    // 835 (930 minus half of 190).
    auto& toastObj = ui::node(w, canvas, "Toast", {{0.5f, 0.0f}, {0, 760}, {900, 140}});
    auto& box = ui::node(w, toastObj, "messageBox", {{0.5f, 0.5f}, {0, 0}, {900, 140}});
    auto& boxImage = box.add<engine::Image>();
    boxImage.color = glm::vec4(0.08f, 0.08f, 0.12f, 0.9f);
    boxImage.cornerRadius = 40;
    boxImage.raycastTarget = false;
    auto& text = ui::label(w, box, "messageText", "", 54, {{0.5f, 0.5f}, {0, 0}, {860, 120}});
    ui.toast = &toastObj.add<Message>();
    ui.toast->messageBox = box.handle();
    ui.toast->messageText = text.handleAs<engine::Text>();
}

}  // namespace

// Reads the saved setting on each call, so the motion button's click handler has to save the new
// state before asking for the caption, or the text would show the state just left.
std::string motionCaption(const World& w) { return RunJuice::ReducedMotion(w) ? "REDUCED MOTION: ON" : "REDUCED MOTION: OFF"; }

GameInterface buildInterface(World& w) {
    GameInterface ui;
    auto& canvasObj = w.create("Canvas");
    canvasObj.add<engine::Canvas>();
    canvasObj.add<engine::UiRect>().stretch();
    canvasObj.add<ui::TopInset>();
    ui.canvas = &canvasObj;

    // The position in this list is the panel's number. It must match both DisplayPanel and the
    // backdrops below, and the home and play builders are given entries 0 and 1 directly.
    static const char* kPanelNames[5] = {"HomePanel", "GamePlayPanel", "ShopPanel", "LevelCompletePanel",
                                         "GameOverPanel"};
    const glm::vec4 backdrops[5] = {colors::clear, colors::clear, glm::vec4(0.16f, 0.12f, 0.3f, 0.94f),
                                    colors::shade, colors::shade};
    for (int i = 0; i < 5; ++i) ui.panels[i] = &ui::panel(w, canvasObj, kPanelNames[i], backdrops[i]);
    buildHomePanel(w, *ui.panels[0], ui);
    buildGamePlayPanel(w, *ui.panels[1], ui);
    buildEndPanels(w, ui);
    // Starts at 1 to leave the home panel as the one showing when the scene opens.
    for (int i = 1; i < 5; ++i) ui.panels[i]->setActive(false);

    buildCoinPanel(w, canvasObj, ui);
    // Given to the shell as coinParent. Created after the counter, it draws its children over it,
    // while the promotion, update and toast parts cover it in turn.
    ui.coinParent = &ui::panel(w, canvasObj, "coinParent");
    ui.moreGamePanel = &ui::panel(w, canvasObj, "moreGamePanel", colors::shade);
    buildPromoPanel(w, *ui.moreGamePanel);  // Cross-promotion
    ui.moreGamePanel->setActive(false);
    buildUpdatePanel(w, canvasObj, ui);
    buildToast(w, canvasObj, ui);
    return ui;
}

}  // namespace zavtik
