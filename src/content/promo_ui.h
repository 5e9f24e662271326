#pragma once
// The cross-promotion panel's widgets: a strip of two sister-game cards ("Mirelund",
// "Opsaven") with a scrollbar under it that snaps to either card, and a close button.
#include <vector>

#include "engine/core/world.h"
#include "engine/ui/ui_rect.h"
#include "engine/ui/widgets.h"

namespace zavtik {

class Morgame;

// Drags the strip of cards sideways with the pointer. A stroke that starts on the strip and
// moves more than kDragStart canvas units scrolls: the cards stop taking the click for that
// stroke (a drag never opens a card), the scrollbar's handle follows, and on release the strip
// settles on the card the stroke went towards (a fifth of a step is enough) through the
// scrollbar, so its snap does the rest as it does for a tap.
class CardStripDrag : public engine::Component {
public:
    engine::Handle<engine::UiRect> strip;
    engine::Handle<engine::Scrollbar> scrollbar;
    std::vector<engine::Handle<engine::Button>> cards;
    float cardStep = 760.0f;

    static constexpr float kDragStart = 24.0f;


protected:
    void onFrame() override;
    void onDisabled() override;

private:
    void letCardsClick(bool on);
    bool tracking_ = false;
    bool dragging_ = false;
    glm::vec2 start_{0.0f};
    float startX_ = 0.0f;
};

struct PromoWidgets {
    Morgame* morgame = nullptr;  // on the panel's own object
    engine::Button* closeButton = nullptr;
};

// Builds under `moreGamePanel` and adds the Morgame and SliderScript components there.
// Objects: "MirelundButton", "OpsavenButton", "moreGamesScrollbar", "CloseMoreGames".
PromoWidgets buildPromoPanel(engine::World& w, engine::SceneObject& moreGamePanel);

}  // namespace zavtik
