/*
 * Builds the panel of game cards and lets the pointer drag them. The scrollbar's value is the
 * shared position: 0 shows the first card, 1 the second, and the strip's x is minus that value
 * times the card step. A tap on the bar changes the value and its listeners snap it, then move the
 * strip. A drag works the other way, moving the strip and updating the bar silently until the
 * release, when the chosen end goes through the bar like a tap.
 */
#include "content/promo_ui.h"

#include <algorithm>
#include <cmath>

#include "content/ui_kit.h"
#include "progression/more_games.h"
#include "progression/slider_script.h"

namespace zavtik {
namespace {
using engine::SceneObject;
namespace colors = ui::colors;

constexpr float kCardStep = 760.0f;  // the strip moves this far from the first card to the second

// The whole card is the button; its art and labels hang under it and move with the strip.
engine::Button& card(engine::World& w, SceneObject& strip, const char* name, const char* title, float x,
                     glm::vec4 color, const char* sprite) {
    auto& b = ui::button(w, strip, name, {{0.5f, 0.5f}, {x, 0}, {680, 820}}, color);
    ui::image(w, b.object(), "art", sprite, {{0.5f, 0.5f}, {0, 110}, {380, 380}});
    ui::label(w, b.object(), "name", title, 96, {{0.5f, 0.0f}, {0, 230}, {640, 120}});
    ui::label(w, b.object(), "get", "GET IT", 56, {{0.5f, 0.0f}, {0, 110}, {640, 80}}, glm::vec4(1, 1, 1, 0.85f));
    return b;
}
}  // namespace

// A press in the band starts tracking, and enough sideways movement turns tracking into a drag. A
// press that never gets that far stays a plain tap.
void CardStripDrag::onFrame() {
    const engine::Input& input = world().input();
    engine::UiRect* rect = strip.get();
    engine::Canvas* canvas = rect ? rect->canvas() : nullptr;
    if (!canvas) return;
    const glm::vec2 p = input.pointerPosition();
    if (input.pointerPressed()) {
        // Anywhere in the strip's band: the card in view may lie beyond the strip's own rectangle.
        const engine::Rect band = rect->screenRect();
        tracking_ = p.y >= band.min.y && p.y <= band.max().y;
        dragging_ = false;
        start_ = p;
        // Later movement is added to this position, so a drag can begin from either card.
        startX_ = rect->anchoredPosition.x;
    }
    if (!tracking_) return;
    // Pointer pixels become canvas units, so the threshold feels the same at any screen size: at
    // scale 0.5, 20 pixels count as 40 units and start a drag.
    const float dx = (p.x - start_.x) / canvas->scaleFactor();
    if (!dragging_ && std::abs(dx) > kDragStart) {
        dragging_ = true;
        letCardsClick(false);  // before the release reaches the cards
    }
    if (dragging_) {
        // Stops the strip at the two end cards. Dragging 300 units left from the first card gives
        // x = -300 and a bar value of about 0.39.
        const float x = std::clamp(startX_ + dx, -cardStep, 0.0f);
        rect->anchoredPosition.x = x;
        // Silent, because the normal event would run the snap and pull the strip away from the
        // pointer in mid-drag.
        if (auto* bar = scrollbar.get()) bar->setValueSilently(-x / cardStep);
    }
    // A pointer that is no longer held ends the stroke as well, in case the release itself went
    // unseen.
    if (input.pointerReleased() || !input.pointerHeld()) {
        tracking_ = false;
        if (!dragging_) return;
        dragging_ = false;
        const float moved = rect->anchoredPosition.x - startX_;
        // By default the strip returns to the card it started on; with a step of 760, more than
        // 152 units either way changes that. From the first card, 200 to the left goes to the
        // second and 100 goes back.
        float target = startX_ < -cardStep * 0.5f ? 1.0f : 0.0f;
        if (moved < -cardStep * 0.2f) target = 1.0f;
        if (moved > cardStep * 0.2f) target = 0.0f;
        if (auto* bar = scrollbar.get()) {
            bar->setValue(target);
            // Read back because the listeners may have changed the value while it was being set.
            target = bar->value();
        }
        // Placed directly as well, so the strip settles even when there is no scrollbar.
        rect->anchoredPosition.x = -cardStep * target;
        letCardsClick(true);  // the release has been handled: the next tap opens again
    }
}

// Without this, a panel closed in mid-drag would reopen with its cards dead and the strip between
// two positions.
void CardStripDrag::onDisabled() {
    if (dragging_) {  // cut off: back where the stroke started
        letCardsClick(true);
        if (auto* rect = strip.get()) rect->anchoredPosition.x = startX_;
        if (auto* bar = scrollbar.get()) bar->setValueSilently(-startX_ / cardStep);
    }
    tracking_ = dragging_ = false;
}

// Handles that no longer lead to a button are skipped.
void CardStripDrag::letCardsClick(bool on) {
    for (auto& c : cards)
        if (auto* b = c.get()) b->interactable = on;
}

// The components go on the panel object itself, and the callbacks capture handles rather than
// references to them.
PromoWidgets buildPromoPanel(engine::World& w, SceneObject& more) {
    PromoWidgets out;
    if (auto* backdrop = more.get<engine::Image>()) backdrop->color = glm::vec4(0.1f, 0.16f, 0.3f, 0.96f);
    ui::label(w, more, "title", "MORE GAMES", 96, {{0.5f, 1.0f}, {40, -300}, {800, 160}});
    out.closeButton = &ui::iconButton(w, more, "CloseMoreGames", {{0.0f, 1.0f}, {110, -300}, {130, 130}}, colors::ink,
                                      "back");

    auto& strip = ui::node(w, more, "gamesStrip", {{0.5f, 0.5f}, {0, 40}, {1080, 820}});
    auto& mirelund = card(w, strip, "MirelundButton", "Mirelund", 0.0f, colors::sky, "star");
    auto& opsaven = card(w, strip, "OpsavenButton", "Opsaven", kCardStep, colors::coral, "coin");

    auto& barObj = ui::node(w, more, "moreGamesScrollbar", {{0.5f, 0.0f}, {0, 330}, {600, 44}});
    auto& track = barObj.add<engine::Image>();
    track.color = glm::vec4(1, 1, 1, 0.25f);
    track.cornerRadius = 22;
    auto& bar = barObj.add<engine::Scrollbar>();
    bar.size = 0.5f;
    // No dragging on our scrollbars: a tap moves it off its end and the snap does the rest.
    auto& tap = barObj.add<engine::Button>();

    auto& morgame = more.add<Morgame>();
    auto& slider = more.add<SliderScript>();
    slider.scrollbar = bar.handleAs<engine::Scrollbar>();

    auto game = morgame.handleAs<Morgame>();
    mirelund.onClick.add([game] { game->Mirelund(); });
    opsaven.onClick.add([game] { game->Opsaven(); });
    auto sliderRef = slider.handleAs<SliderScript>();
    auto barRef = bar.handleAs<engine::Scrollbar>();
    auto stripRect = strip.require<engine::UiRect>().handleAs<engine::UiRect>();
    // Added before the listener that moves the strip, which needs the value after snapping.
    bar.onValueChanged.add([sliderRef](float) { sliderRef->OnSlider(); });
    // Reads the value after the snap (the snap raises the event again inside this one).
    bar.onValueChanged.add([stripRect, barRef](float) { stripRect->anchoredPosition.x = -kCardStep * barRef->value(); });
    // From 0 the tap sets 0.01 and leaves the rest of the way to the snap; from anywhere above 0
    // it goes straight back to 0.
    tap.onClick.add([barRef] { barRef->setValue(barRef->value() > 0.0f ? 0.0f : 0.01f); });
    auto& drag = more.add<CardStripDrag>();
    drag.strip = stripRect;
    drag.scrollbar = barRef;
    // A card missing from this list would still take the click at the end of a drag.
    drag.cards = {mirelund.handleAs<engine::Button>(), opsaven.handleAs<engine::Button>()};
    // Has to match the step used by the bar's listener above, or drags and taps would leave the
    // strip in different places.
    drag.cardStep = kCardStep;
    auto panelRef = more.handle();
    out.closeButton->onClick.add([panelRef] { panelRef->setActive(false); });
    out.morgame = &morgame;
    return out;
}

}  // namespace zavtik
