#pragma once
// The cross-promotion panel's widgets: a strip of two sister-game cards ("Mirelund",
// "Opsaven") with a scrollbar under it that snaps to either card, and a close button.
#include "engine/core/world.h"
#include "engine/ui/widgets.h"

namespace zavtik {

class Morgame;

struct PromoWidgets {
    Morgame* morgame = nullptr;  // on the panel's own object
    engine::Button* closeButton = nullptr;
};

// Builds under `moreGamePanel` and adds the Morgame and SliderScript components there.
// Objects: "MirelundButton", "OpsavenButton", "moreGamesScrollbar", "CloseMoreGames".
PromoWidgets buildPromoPanel(engine::World& w, engine::SceneObject& moreGamePanel);

}  // namespace zavtik
