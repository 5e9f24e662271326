/*
 * Lays out the two panels that end a run, on objects the caller supplies. Each builder places its
 * widgets by anchor, offset and size and returns pointers to those the caller still needs, such as
 * the coin counts and the main button. The level-complete builder also adds a LevelCompletePanel,
 * gives it handles to the parts it works with and connects three buttons to it. The flying coin
 * template goes to that panel as its coin prefab.
 */
#include "content/end_screens.h"

#include <string>

#include "content/characters.h"
#include "content/shop_ui.h"
#include "content/ui_kit.h"
#include "progression/level_complete_panel.h"

namespace zavtik {
namespace {
using engine::SceneObject;
namespace colors = ui::colors;
}  // namespace

// The parent is checked when a coin is made, not when the template is: without a parent the
// builder throws before it creates anything.
engine::Template flyingCoinTemplate() {
    return {"FlyingCoin", [](engine::World& w, SceneObject* parent) -> SceneObject& {
                if (!parent) throw engine::MissingObjectError("a flying coin needs a parent on the canvas");
                return ui::image(w, *parent, "FlyingCoin", "coin", {{0.5f, 0.5f}, {0, 0}, {72, 72}}).object();
            }};
}

LevelCompleteWidgets buildLevelCompletePanel(engine::World& w, SceneObject& done) {
    LevelCompleteWidgets out;
    ui::label(w, done, "title", "LEVEL COMPLETE", 96, {{0.5f, 1.0f}, {0, -380}, {1040, 140}}, colors::sun);

    // The character on offer: a dim icon with its unlock progress filling it from below.
    auto& offer = ui::node(w, done, "offer", {{0.5f, 0.5f}, {0, 250}, {460, 460}});
    auto& ray = ui::image(w, offer, "rayImage", "star", {{0.5f, 0.5f}, {0, 0}, {560, 560}},
                          glm::vec4(1.0f, 0.9f, 0.4f, 0.35f));
    auto& characters = ui::node(w, offer, "characterList", {{0.5f, 0.5f}, {0, 0}, {360, 360}});
    std::vector<engine::Handle<SceneObject>> characterList;
    std::vector<std::string> names;
    // Icons and names are filled in the same pass, so one character number indexes both lists in
    // the panel.
    for (int i = 0; i < kCharacterCount; ++i) {
        names.push_back(characterName(i));
        const std::string icon = characterIconName(i);
        auto& dim = ui::image(w, characters, "character" + std::to_string(i), icon, {{0.5f, 0.5f}, {0, 0}, {360, 360}},
                              glm::vec4(0.2f, 0.2f, 0.28f, 0.85f));
        // A bright copy laid exactly over the dim icon; the fill amount sets how much of it shows,
        // none at 0 and the lower half at 0.5. As a child of the dim icon it is hidden and shown
        // with it.
        auto& fill = ui::image(w, dim.object(), "fill", icon, {{0.5f, 0.5f}, {0, 0}, {360, 360}});
        fill.fill = engine::FillMethod::Vertical;
        fill.fillOrigin = 0;
        fill.fillAmount = 0.0f;
        dim.object().add<CharacterIconPainter>().number = i;
        // All the icons share one place and size, so they start hidden; two active at once would
        // cover each other.
        dim.object().setActive(false);
        characterList.push_back(dim.object().handle());
    }
    // What the silhouette is: its name and how far its unlock has come, on a pill at its feet.
    auto& label = ui::node(w, offer, "offerLabel", {{0.5f, 0.0f}, {0, 6}, {560, 84}});
    auto& pill = label.add<engine::Image>();
    pill.color = colors::shade;
    // Half the pill's height of 84, which makes its ends full half circles.
    pill.cornerRadius = 42;
    pill.raycastTarget = false;
    auto& name = ui::label(w, label, "offerName", "", 52, {{0.0f, 0.5f}, {40, 2}, {360, 76}, {0.0f, 0.5f}},
                           colors::white, engine::TextAlign::Left);
    // The pill has room for a single line, so a long name must not break onto a second one.
    name.wrap = false;
    auto& progress = ui::label(w, label, "offerProgress", "", 52, {{1.0f, 0.5f}, {-40, 2}, {160, 76}, {1.0f, 0.5f}},
                               colors::sun, engine::TextAlign::Right);
    progress.wrap = false;

    // The coins of the run; the flying coins start here.
    auto& earned = ui::node(w, done, "earned", {{0.5f, 0.5f}, {0, -110}, {600, 150}});
    ui::image(w, earned, "coinIcon", "coin", {{0.5f, 0.5f}, {-110, 0}, {110, 110}});
    out.yourEarnedCoinText = &ui::label(w, earned, "yourEarnedCoinText", "0", 110, {{0.5f, 0.5f}, {60, 0}, {300, 150}});
    // An empty node exactly where the coin icon sits. It becomes the panel's coinParent, so coins
    // start from the icon without being children of it.
    auto& coinSpawn = ui::node(w, earned, "coinSpawn", {{0.5f, 0.5f}, {-110, 0}, {110, 110}});

    // Stands outside both button groups below, so switching between them leaves it alone; at 640
    // it clears their top row at 420.
    auto& twice = ui::button(w, done, "Collect2XButton", {{0.5f, 0.0f}, {0, 640}, {520, 160}}, colors::sky,
                             "x2 COINS", 72);

    auto& nextGroup = ui::node(w, done, "nextLevelButtons", {{0.5f, 0.0f}, {0, 0}, {1080, 600}, {0.5f, 0.0f}});
    out.nextLevelButton = &ui::button(w, nextGroup, "NextLevel", {{0.5f, 0.0f}, {0, 420}, {620, 180}}, colors::grass,
                                      "NEXT", 90);

    // Covers the same area as nextLevelButtons, and CLAIM sits where NEXT does, so the two groups
    // are alternatives: showing both would stack the buttons. Both start hidden.
    auto& offerGroup = ui::node(w, done, "getPlayerButtons", {{0.5f, 0.0f}, {0, 0}, {1080, 600}, {0.5f, 0.0f}});
    auto& claim = ui::button(w, offerGroup, "GetPlayerButton", {{0.5f, 0.0f}, {0, 420}, {820, 180}}, colors::plum,
                             "CLAIM CHARACTER", 62);
    auto& skip = ui::button(w, offerGroup, "NoThanksButton", {{0.5f, 0.0f}, {0, 250}, {420, 110}}, colors::clear,
                            "no, thanks", 56);
    nextGroup.setActive(false);
    offerGroup.setActive(false);

    auto& panel = done.add<LevelCompletePanel>();
    // The lists are moved into the panel; the local characterList and names must not be read after
    // this.
    panel.characterList = std::move(characterList);
    panel.rayImage = ray.object().handle();
    panel.offerLabel = label.handle();
    panel.offerNameText = name.handleAs<engine::Text>();
    panel.offerProgressText = progress.handleAs<engine::Text>();
    panel.characterNames = std::move(names);
    panel.nextLevelButtons = nextGroup.handle();
    panel.getPlayerButtons = offerGroup.handle();
    panel.collect2XButton = twice.object().handle();
    panel.coinParent = coinSpawn.handle();
    panel.coinPrefab = flyingCoinTemplate();
    // The button actions hold a handle to the panel, not the local reference, because they run
    // long after this function has returned.
    auto ref = panel.handleAs<LevelCompletePanel>();
    claim.onClick.add([ref] { ref->GetPlayerButton(); });
    // Turning the offer down runs the panel's NextLevelButton. The NEXT button gets no action
    // here; it is only handed back in out.
    skip.onClick.add([ref] { ref->NextLevelButton(); });
    twice.onClick.add([ref] { ref->Collect2XButton(); });
    out.panel = &panel;
    return out;
}

// Adds widgets only, no component: the count stays at "0" and RETRY does nothing until the caller
// uses the returned pointers. Those point at widgets that belong to the world, so they are good
// only as long as the panel's objects exist.
GameOverWidgets buildGameOverPanel(engine::World& w, SceneObject& over) {
    GameOverWidgets out;
    ui::label(w, over, "title", "OUCH!", 150, {{0.5f, 1.0f}, {0, -420}, {1000, 200}}, colors::coral);
    ui::label(w, over, "subtitle", "coins of this run are lost", 56, {{0.5f, 1.0f}, {0, -560}, {1000, 90}},
              glm::vec4(1, 1, 1, 0.8f));
    auto& collected = ui::node(w, over, "collected", {{0.5f, 0.5f}, {0, 120}, {600, 150}});
    ui::image(w, collected, "coinIcon", "coin", {{0.5f, 0.5f}, {-110, 0}, {110, 110}}, glm::vec4(1, 1, 1, 0.6f));
    out.yourCollectedCoinText =
        &ui::label(w, collected, "yourCollectedCoinText", "0", 110, {{0.5f, 0.5f}, {60, 0}, {300, 150}});
    out.restartButton = &ui::button(w, over, "RestartGame", {{0.5f, 0.0f}, {0, 420}, {620, 180}}, colors::coral,
                                    "RETRY", 90);
    return out;
}

}  // namespace zavtik
