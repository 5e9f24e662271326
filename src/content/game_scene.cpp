#include "content/game_scene.h"

#include <string>
#include <vector>

#include "audio/audio_manager.h"
#include "content/ad_overlay.h"
#include "content/character_studio.h"
#include "content/characters.h"
#include "content/end_screens.h"
#include "content/game_interface.h"
#include "content/juice.h"
#include "content/level_templates.h"
#include "content/runner_rig.h"
#include "content/scenery.h"
#include "content/shop_ui.h"
#include "content/sound_effects.h"
#include "content/subsystem_links.h"
#include "content/ui_kit.h"
#include "engine/audio/audio_source.h"
#include "engine/render/particle_system.h"
#include "progression/level_complete_panel.h"
#include "progression/shop_manager.h"
#include "remote/notification_manager.h"
#include "remote/remote_settings.h"
#include "runner/player.h"
#include "runner/player_controller.h"
#include "shell/message.h"
#include "shell/pause_menu.h"
#include "shell/ui_manager.h"

namespace zavtik {
namespace {

using engine::SceneObject;
using engine::World;
namespace colors = ui::colors;

// The managers' objects, which the later parts of the scene fill in.
struct Managers {
    UIManager& shell;
    SceneObject& audioObj;
    AudioManager& audio;
    SceneObject& shopObj;
};

Managers buildManagers(World& w) {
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
    return {shell, audioObj, audio, shopObj};
}

// Shop previews, one per character number; the shop fills them with the models.
CharacterStudio& buildShopPreviews(World& w, UIManager& shell) {
    auto& previews = w.create("ShopPreviews");
    auto& studio = previews.add<CharacterStudio>();
    for (int i = 0; i < 10; ++i) {
        auto& p = w.create("Character" + std::to_string(i), &previews);
        p.setActive(false);
        shell.shopPlayerObjs.push_back(p.handle());
        studio.previews.push_back(p.handle());
    }
    studio.models = characterTemplates();
    return studio;
}

// The shell's fields: the panels, the counters, the toast and where flying coins land.
void wireShell(UIManager& shell, const GameInterface& ui) {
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
}

// Controls bound to the shell's operations.
void bindShellControls(UIManager& shell, CharacterStudio& studio, const GameInterface& ui) {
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
}

// Pause: the menu follows the run and the app's focus.
void buildPauseMenu(World& w, const GameInterface& ui) {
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
}

// Remote settings: the update control goes to the shell, the other one closes the panel.
void bindUpdatePanel(UIManager& shell, const GameInterface& ui) {
    auto shellRef = shell.handleAs<UIManager>();
    ui.updateButton->onClick.add([shellRef] { shellRef->UpdateButton(); });
    auto updatePanelRef = ui.updatePanel->handle();
    ui.updateCloseButton->onClick.add([updatePanelRef] { updatePanelRef->setActive(false); });
}

std::vector<Sound> soundTable(World& w) {
    SoundBank& bank = w.serviceOr<SoundBank>();  // clips made once per world
    std::vector<Sound> table;
    for (int i = 0; i < kSoundEffectCount; ++i) table.push_back({static_cast<SoundType>(i), bank.clip(i), 0.9f, 1.0f});
    return table;
}

// Sound: two sources on the manager's object, the effect table, the toggles.
void wireSound(SceneObject& audioObj, AudioManager& audio, const GameInterface& ui) {
    audio.sound = audioObj.add<engine::AudioSource>().handleAs<engine::AudioSource>();
    audio.sound2 = audioObj.add<engine::AudioSource>().handleAs<engine::AudioSource>();
    audio.sounds = soundTable(audioObj.world());
    audio.soundToggleSprite = {"sound_off", "sound_on"};
    audio.vaibrateToggleSprite = {"vibration_off", "vibration_on"};
    audio.soundButton = ui.soundButton->handleAs<engine::Button>();
    audio.vaibrateButton = ui.vaibrateButton->handleAs<engine::Button>();
}

// The runner: the characters the shop hands out, the runner itself, the camera's follow
// and the play view's progress bar.
SceneObject& buildRunnerParts(World& w, SceneObject& shopObj, const GameInterface& ui) {
    shopObj.require<ShopManager>().playerPrefab = characterTemplates();
    auto& runner = buildRunner(w);
    attachCameraFollow(*w.mainCamera(), runner);
    buildProgressBar(w, *ui.panels[static_cast<int>(DisplayPanel::GamePlayPanel)]);
    return runner;
}

// Juice: effects on the runner and the counters, after the runner so its listeners go first.
void buildJuice(World& w, SceneObject& runner, const GameInterface& ui) {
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
    ui.motionButton->onClick.add([motionText, world = &juice.world()] {
        RunJuice::SetReducedMotion(*world, !RunJuice::ReducedMotion(*world));
        motionText->text = motionCaption(*world);
    });
}

}  // namespace

// Part by part, in the order of creation, which is the order of the roots and the order the
// components' hooks run in: keep it.
void buildGameScene(World& w) {
    linkSubsystems(w);
    ui::addGameIcons();
    Managers managers = buildManagers(w);
    buildLevel(w);  // the track
    buildMainCamera(w);
    buildStartScenery(w);
    CharacterStudio& studio = buildShopPreviews(w, managers.shell);
    GameInterface ui = buildInterface(w);
    wireShell(managers.shell, ui);
    bindShellControls(managers.shell, studio, ui);
    buildPauseMenu(w, ui);
    bindUpdatePanel(managers.shell, ui);
    wireSound(managers.audioObj, managers.audio, ui);
    SceneObject& runner = buildRunnerParts(w, managers.shopObj, ui);
    buildJuice(w, runner, ui);
}

// Stores the build function under the game's scene index; nothing is created until the world loads
// that scene.
void registerGameScene(World& world) { world.registerScene(kGameSceneIndex, buildGameScene); }

}  // namespace zavtik
