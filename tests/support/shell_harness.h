#pragma once
// The small shell the module fixtures build around what they test: an in-memory settings
// store lent to each world the fixture makes (so it outlives a "relaunch"), the UI system and
// tweens on a world, and the "UIManager" object with the texts it writes (and, when asked, the
// run's texts and panels).
//
// A fixture derives from ShellHarness (so `store` is its own member, made before its world
// and cleared after it), calls equip() on each world it makes and the static helpers from its
// scene recipe.
#include <memory>
#include <string>

#include "engine/core/world.h"
#include "engine/store/settings_store.h"
#include "engine/tween/tweens.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/widgets.h"
#include "shell/ui_manager.h"

namespace test {

// What the shell gets beside its coin and level texts.
struct ShellParts {
    bool runTexts = false;  // gamePlayCoinText, yourEarnedCoinText, yourCollectedCoinText
    bool panels = false;    // the five panels in DisplayPanel order (HomePanel shown) and coinPanel
};

struct ShellHarness {
    std::unique_ptr<engine::SettingsStore> store = engine::SettingsStore::openInMemory();

    ShellHarness() = default;
    ShellHarness(const ShellHarness&) = delete;
    ShellHarness& operator=(const ShellHarness&) = delete;

    // Gives `w` the fixture's store.
    engine::World& equip(engine::World& w) {
        w.services().lend<engine::SettingsStore>(*store);
        return w;
    }

    static engine::UiSystem& addUiSystem(engine::World& w) { return w.addSubsystem<engine::UiSystem>(w); }
    static engine::Tweens& addTweens(engine::World& w) { return w.addSubsystem<engine::Tweens>(); }

    // A child of `parent` named `name` with a Text.
    static engine::Handle<engine::Text> shellText(engine::World& w, engine::SceneObject& parent, const char* name) {
        return w.create(name, &parent).add<engine::Text>().handleAs<engine::Text>();
    }

    // The root "UIManager" with coinText, homeLevelText and gamePlayLevelText, plus `parts`.
    static zavtik::UIManager& buildShell(engine::World& w, ShellParts parts = {}) {
        auto& shellObj = w.create("UIManager");
        auto& shell = shellObj.add<zavtik::UIManager>();
        shell.coinText = shellText(w, shellObj, "coinText");
        if (parts.runTexts) {
            shell.gamePlayCoinText = shellText(w, shellObj, "gamePlayCoinText");
            shell.yourEarnedCoinText = shellText(w, shellObj, "yourEarnedCoinText");
            shell.yourCollectedCoinText = shellText(w, shellObj, "yourCollectedCoinText");
        }
        shell.homeLevelText = shellText(w, shellObj, "homeLevelText");
        shell.gamePlayLevelText = shellText(w, shellObj, "gamePlayLevelText");
        if (parts.panels) {
            for (const char* n : {"HomePanel", "GamePlayPanel", "ShopPanel", "LevelCompletePanel", "GameOverPanel"}) {
                auto& p = w.create(n, &shellObj);
                p.setActive(std::string(n) == "HomePanel");
                shell.allPanels.push_back(p.handle());
            }
            shell.coinPanel = w.create("coinPanel", &shellObj).handle();
        }
        return shell;
    }
};

}  // namespace test
