#include "content/game_scene.h"

#include "content/juice.h"
#include "engine/audio/audio_source.h"
#include "engine/render/particle_system.h"
#include "runner/player.h"

#include <string>

#include "content/ad_overlay.h"
#include "audio/audio_manager.h"
#include "content/character_studio.h"
#include "content/characters.h"
#include "content/end_screens.h"
#include "content/level_templates.h"
#include "content/promo_ui.h"
#include "content/runner_rig.h"
#include "content/scenery.h"
#include "content/shop_ui.h"
#include "content/sound_effects.h"
#include "content/subsystem_links.h"
#include "content/ui_kit.h"
#include "progression/level_complete_panel.h"
#include "progression/shop_manager.h"
#include "remote/notification_manager.h"
#include "remote/remote_settings.h"
#include "runner/player_controller.h"
#include "shell/message.h"
#include "shell/pause_menu.h"
#include "shell/ui_manager.h"

namespace zavtik {
namespace {

using engine::SceneObject;
using engine::World;
using ui::Place;
namespace colors = ui::colors;

// The interface, built under the canvas. Returns nothing: the shell's fields are wired by name.
struct Interface {
    SceneObject* canvas = nullptr;
    SceneObject* panels[5] = {};
    SceneObject* coinPanel = nullptr;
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
    std::vector<engine::UiRect*> fanButtons;
    Message* toast = nullptr;
    SceneObject* moreGamePanel = nullptr;
    SceneObject* coinTarget = nullptr;
    SceneObject* coinParent = nullptr;
    SceneObject* updatePanel = nullptr;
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
    SceneObject* pauseButton = nullptr;
    SceneObject* pausePanel = nullptr;
    engine::Button* resumeButton = nullptr;
    engine::Button* pauseHomeButton = nullptr;
    engine::Button* motionButton = nullptr;
    // Juice
    engine::Image* hitFlash = nullptr;
    SceneObject* runCoins = nullptr;
};

std::string motionCaption(const World& w) { return RunJuice::ReducedMotion(w) ? "REDUCED MOTION: ON" : "REDUCED MOTION: OFF"; }

void buildHomePanel(World& w, SceneObject& home, Interface& ui) {
    ui::label(w, home, "titleShadow", "ZAVTIK", 170, {{0.5f, 1.0f}, {8, -340}, {1000, 220}},
              glm::vec4(0.13f, 0.15f, 0.24f, 0.45f));
    ui::label(w, home, "title", "ZAVTIK", 170, {{0.5f, 1.0f}, {0, -330}, {1000, 220}}, colors::white);
    // The tagline sits on a dark pill: white on the bright sky alone is too faint to read.
    auto& taglinePill = ui::node(w, home, "taglinePill", {{0.5f, 1.0f}, {0, -470}, {720, 90}});
    auto& taglineBack = taglinePill.add<engine::Image>();
    taglineBack.color = colors::shade;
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
    auto& fan = ui::node(w, settings, "fan", {{0.5f, 0.5f}, {0, 0}, {110, 110}});
    ui.soundButton = &ui::iconButton(w, fan, "soundButton", {{0.5f, 0.5f}, {0, 0}, {96, 96}}, colors::sky,
                                     "sound_on");
    ui.vaibrateButton = &ui::iconButton(w, fan, "vaibrateButton", {{0.5f, 0.5f}, {0, 0}, {96, 96}},
                                        colors::sky, "vibration_on");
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

void buildGamePlayPanel(World& w, SceneObject& play, Interface& ui) {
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

void buildEndPanels(World& w, Interface& ui) {
    // Shop
    auto* shopManager = w.findComponent<ShopManager>();
    if (!shopManager) throw engine::MissingObjectError("the shop's widgets need the ShopManager");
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

Interface buildInterface(World& w) {
    Interface ui;
    auto& canvasObj = w.create("Canvas");
    canvasObj.add<engine::Canvas>();
    canvasObj.add<engine::UiRect>().stretch();
    canvasObj.add<ui::TopInset>();
    ui.canvas = &canvasObj;

    static const char* kPanelNames[5] = {"HomePanel", "GamePlayPanel", "ShopPanel", "LevelCompletePanel",
                                         "GameOverPanel"};
    const glm::vec4 backdrops[5] = {colors::clear, colors::clear, glm::vec4(0.16f, 0.12f, 0.3f, 0.94f),
                                    colors::shade, colors::shade};
    for (int i = 0; i < 5; ++i) ui.panels[i] = &ui::panel(w, canvasObj, kPanelNames[i], backdrops[i]);
    buildHomePanel(w, *ui.panels[0], ui);
    buildGamePlayPanel(w, *ui.panels[1], ui);
    buildEndPanels(w, ui);
    for (int i = 1; i < 5; ++i) ui.panels[i]->setActive(false);

    // The saved coin total, top right; hidden while a run is on.
    ui.coinPanel = &ui::node(w, canvasObj, "coinPanel", {{1.0f, 1.0f}, {-40, -60}, {340, 110}, {1.0f, 1.0f}});
    auto& back = ui.coinPanel->add<engine::Image>();
    back.color = colors::shade;
    back.cornerRadius = 55;
    ui.coinTarget = &ui::image(w, *ui.coinPanel, "coinIcon", "coin", {{0.0f, 0.5f}, {60, 0}, {80, 80}}).object();
    ui.coinText = &ui::label(w, *ui.coinPanel, "coinText", "0", 72, {{0.0f, 0.5f}, {210, 0}, {220, 100}});

    ui.coinParent = &ui::panel(w, canvasObj, "coinParent");
    ui.moreGamePanel = &ui::panel(w, canvasObj, "moreGamePanel", colors::shade);
    buildPromoPanel(w, *ui.moreGamePanel);  // Cross-promotion
    ui.moreGamePanel->setActive(false);
    ui.updatePanel = &ui::panel(w, canvasObj, "UpdatePanel", colors::shade);
    ui.updateMessageText = &ui::label(w, *ui.updatePanel, "updateMessageText", "", 64,
                                      {{0.5f, 0.5f}, {0, 100}, {900, 300}});
    // Remote settings: the update control opens the store page, the other one closes the panel.
    ui.updateButton = &ui::button(w, *ui.updatePanel, "UpdateButton", {{0.5f, 0.5f}, {0, -220}, {620, 180}},
                                  colors::grass, "UPDATE", 90);
    ui.updateCloseButton = &ui::button(w, *ui.updatePanel, "UpdateCloseButton", {{0.5f, 0.5f}, {0, -440}, {460, 140}},
                                       colors::ink, "LATER", 64);
    ui.updatePanel->setActive(false);

    // The toast, last so it draws over everything.
    auto& toastObj = ui::node(w, canvasObj, "Toast", {{0.5f, 0.0f}, {0, 760}, {900, 140}});
    auto& box = ui::node(w, toastObj, "messageBox", {{0.5f, 0.5f}, {0, 0}, {900, 140}});
    auto& boxImage = box.add<engine::Image>();
    boxImage.color = glm::vec4(0.08f, 0.08f, 0.12f, 0.9f);
    boxImage.cornerRadius = 40;
    boxImage.raycastTarget = false;
    auto& text = ui::label(w, box, "messageText", "", 54, {{0.5f, 0.5f}, {0, 0}, {860, 120}});
    ui.toast = &toastObj.add<Message>();
    ui.toast->messageBox = box.handle();
    ui.toast->messageText = text.handleAs<engine::Text>();
    return ui;
}

std::vector<Sound> soundTable(World& w) {
    SoundBank& bank = w.serviceOr<SoundBank>();  // clips made once per world
    std::vector<Sound> table;
    for (int i = 0; i < kSoundEffectCount; ++i) table.push_back({static_cast<SoundType>(i), bank.clip(i), 0.9f, 1.0f});
    return table;
}

}  // namespace

void buildGameScene(World& w) {
    linkSubsystems(w);
    ui::addGameIcons();
    // The shell first: every other manager and the runner use UIManager::I when enabled.
    auto& shellObj = w.create("UIManager");
    auto& shell = shellObj.add<UIManager>();
    auto& audioObj = w.create("AudioManager");
    auto& audio = audioObj.add<AudioManager>();
    auto& shopObj = w.create("ShopManager");
    shopObj.add<ShopManager>();
    w.create("PlayerController").add<PlayerController>();
    buildAdOverlay(w);   // the screen the sandbox networks show their test ads on
    buildAdMediator(w);  // kept across reloads: later copies remove themselves
    // Remote settings: the applier is kept across reloads like the mediator; the return
    // reminder follows the app's focus. The app installs the services they talk to.
    w.create("RemotConfig").add<RemotConfig>();
    w.create("NotifiacationManger").add<NotifiacationManger>();

    // The level
    buildLevel(w);

    buildMainCamera(w);
    buildStartScenery(w);

    // Shop previews, one per character number; the shop fills them with the models.
    auto& previews = w.create("ShopPreviews");
    auto& studio = previews.add<CharacterStudio>();
    for (int i = 0; i < 10; ++i) {
        auto& p = w.create("Character" + std::to_string(i), &previews);
        p.setActive(false);
        shell.shopPlayerObjs.push_back(p.handle());
        studio.previews.push_back(p.handle());
    }
    studio.models = characterTemplates();

    Interface ui = buildInterface(w);
    for (auto* p : ui.panels) shell.allPanels.push_back(p->handle());
    shell.coinText = ui.coinText->handleAs<engine::Text>();
    shell.gamePlayCoinText = ui.gamePlayCoinText->handleAs<engine::Text>();
    shell.yourEarnedCoinText = ui.yourEarnedCoinText->handleAs<engine::Text>();
    shell.yourCollectedCoinText = ui.yourCollectedCoinText->handleAs<engine::Text>();
    shell.coinPanel = ui.coinPanel->handle();
    shell.messageBox = ui.toast->handleAs<Message>();
    shell.homeLevelText = ui.homeLevelText->handleAs<engine::Text>();
    shell.gamePlayLevelText = ui.gamePlayLevelText->handleAs<engine::Text>();
    shell.moreGamePanel = ui.moreGamePanel->handle();
    for (auto* r : ui.fanButtons) shell.buttons.push_back(r->handleAs<engine::UiRect>());
    shell.target = ui.coinTarget->get<engine::UiRect>()->handleAs<engine::UiRect>();
    shell.coinParent = ui.coinParent->handle();
    shell.UpdatePanel = ui.updatePanel->handle();
    shell.updateMessageText = ui.updateMessageText->handleAs<engine::Text>();
    // End screens: the flying coins of the shell and of the level-complete panel land on the coin counter.
    shell.coinPrefab = flyingCoinTemplate();
    ui.levelComplete->target = shell.target;
    ui.levelComplete->coinPrefab = shell.coinPrefab;

    // Controls bound to the shell's operations.
    auto shellRef = shell.handleAs<UIManager>();
    ui.startButton->onClick.add([shellRef] { shellRef->PanelON(DisplayPanel::GamePlayPanel); });
    ui.startButton->onClick.add([shellRef] { shellRef->StartGame(); });
    ui.settingButton->onClick.add([shellRef] { shellRef->SettingButton(); });
    ui.shopButton->onClick.add([shellRef] { shellRef->ShopButton(); });
    ui.backButton->onClick.add([shellRef] { shellRef->BackButton(); });
    ui.colorButton->onClick.add([shellRef] { shellRef->ColorButton(); });
    auto studioRef = studio.handleAs<CharacterStudio>();
    ui.colorButton->onClick.add([studioRef] { studioRef->RefreshColour(); });  // after the runner's recolour
    ui.colorButton->object().add<PaletteLook>().onColor = colors::coral;
    // Shop
    ui.getCoinButton->onClick.add([shellRef] { shellRef->GetCoinButton(); });
    // Cross-promotion
    auto morePanel = ui.moreGamePanel->handle();
    ui.moreGamesButton->onClick.add([morePanel] { morePanel->setActive(true); });
    ui.restartButton->onClick.add([shellRef] { shellRef->RestartGame(); });
    auto levelCompleteRef = ui.levelComplete->handleAs<LevelCompletePanel>();
    ui.nextLevelButton->onClick.add([levelCompleteRef] { levelCompleteRef->NextLevelButton(); });
    // Pause: the menu follows the run and the app's focus.
    auto& pause = w.create("PauseMenu").add<PauseMenu>();
    pause.pauseButton = ui.pauseButton->handle();
    pause.pausePanel = ui.pausePanel->handle();
    auto pauseRef = pause.handleAs<PauseMenu>();
    ui.pauseButton->require<engine::Button>().onClick.add([pauseRef] { pauseRef->Pause(); });
    ui.resumeButton->onClick.add([pauseRef] { pauseRef->Resume(); });
    ui.pauseHomeButton->onClick.add([pauseRef] { pauseRef->Home(); });
    // Every sound of the run stops with it (nothing else sounds while paused).
    pause.OnPause.add([&w] {
        for (auto* source : w.findComponents<engine::AudioSource>()) source->stop();
    });
    // Remote settings
    ui.updateButton->onClick.add([shellRef] { shellRef->UpdateButton(); });
    auto updatePanelRef = ui.updatePanel->handle();
    ui.updateCloseButton->onClick.add([updatePanelRef] { updatePanelRef->setActive(false); });

    // Sound: two sources on the manager's object, the effect table, the toggles.
    audio.sound = audioObj.add<engine::AudioSource>().handleAs<engine::AudioSource>();
    audio.sound2 = audioObj.add<engine::AudioSource>().handleAs<engine::AudioSource>();
    audio.sounds = soundTable(w);
    audio.soundToggleSprite = {"sound_off", "sound_on"};
    audio.vaibrateToggleSprite = {"vibration_off", "vibration_on"};
    audio.soundButton = ui.soundButton->handleAs<engine::Button>();
    audio.vaibrateButton = ui.vaibrateButton->handleAs<engine::Button>();

    // The runner: the characters the shop hands out, the runner itself, the camera's follow
    // and the play view's progress bar.
    shopObj.require<ShopManager>().playerPrefab = characterTemplates();
    auto& runner = buildRunner(w);
    attachCameraFollow(*w.mainCamera(), runner);
    buildProgressBar(w, *ui.panels[static_cast<int>(DisplayPanel::GamePlayPanel)]);

    // Juice: effects on the runner and the counters, after the runner so its listeners go first.
    auto& juice = w.create("RunJuice").add<RunJuice>();
    juice.player = runner.require<Player>().handleAs<Player>();
    juice.dust = juiceDust(w, runner).handleAs<engine::ParticleSystem>();
    juice.sparkle = juiceSparkle(w, runner).handleAs<engine::ParticleSystem>();
    juice.flash = ui.hitFlash->handleAs<engine::Image>();
    juice.runCounter = ui.runCoins->require<engine::UiRect>().handleAs<engine::UiRect>();
    juice.runCounterText = ui.gamePlayCoinText->handleAs<engine::Text>();
    juice.totalCounter = ui.coinPanel->require<engine::UiRect>().handleAs<engine::UiRect>();
    juice.totalCounterText = ui.coinText->handleAs<engine::Text>();
    auto motionText = ui.motionButton->object().require("caption").require<engine::Text>().handleAs<engine::Text>();
    ui.motionButton->onClick.add([motionText, world = &w] {
        RunJuice::SetReducedMotion(*world, !RunJuice::ReducedMotion(*world));
        motionText->text = motionCaption(*world);
    });
}

void registerGameScene(World& world) { world.registerScene(kGameSceneIndex, buildGameScene); }

}  // namespace zavtik
