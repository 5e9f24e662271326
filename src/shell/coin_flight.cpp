/*
 * Moves a coin by tweening its anchored position in two legs, the second started by the completion
 * of the first. Distances measured on the canvas are divided by the parents' combined scale before
 * they are added to an anchored position. The callbacks hold handles instead of references because
 * they run after FlyCoin has returned.
 */
#include "shell/coin_flight.h"

#include "engine/core/random.h"
#include "engine/tween/tweens.h"

namespace zavtik {
namespace {

// The point of the rectangle that its anchored position moves, on the canvas.
glm::vec2 pivotOnCanvas(const engine::UiRect& r) {
    const engine::Rect c = r.canvasRect();
    return c.min + c.size * r.pivot;
}

// How much one unit of the anchored position of a child of `parent` moves it on the canvas.
glm::vec2 scaleOnCanvas(const engine::SceneObject& parent) {
    // The walk stops at the object holding the Canvas, whose own scale is left out. Callers divide
    // by the result, so no scale on the way may be zero.
    glm::vec2 s{1.0f};
    for (const engine::SceneObject* o = &parent; o && !o->get<engine::Canvas>(); o = o->parent())
        s *= glm::vec2(o->localScale());
    return s;
}

engine::TweenHandle moveAnchor(engine::UiRect& rect, glm::vec2 end, float seconds) {
    engine::Handle<engine::UiRect> r = rect.handleAs<engine::UiRect>();
    return engine::tweens(rect.world())
        .to(
            rect.object(), [r] { return r.deref().anchoredPosition; },
            [r](glm::vec2 v) { r.deref().anchoredPosition = v; }, end, seconds)
        .bindTo(rect);
}

}  // namespace

engine::SceneObject& FlyCoin(const engine::Template& coinPrefab, engine::SceneObject& coinParent,
                             engine::UiRect& target, std::function<void()> landed) {
    engine::World& w = coinParent.world();
    engine::SceneObject& coin = w.instantiate(coinPrefab, &coinParent);
    engine::UiRect& rect = coin.require<engine::UiRect>();
    // The pop outlasts the 0.75 s drift, so the coin is still growing during the first 0.25 s of
    // its flight.
    engine::tweens(w).scale(coin, glm::vec3(0.0f), kCoinPopSeconds).from().ease(engine::Ease::OutBack);

    auto& rnd = w.random();
    const float dx = rnd.range(-kCoinDrift, kCoinDrift);
    const float dy = rnd.range(-kCoinDrift, kCoinDrift);
    (void)rnd.range(-kCoinDrift, kCoinDrift);  // depth: the canvas is flat
    // A draw of 0.1 is 10 canvas units; under a parent scaled to 0.5 that takes 20 anchored units.
    const glm::vec2 drift = glm::vec2(dx, dy) * kCanvasUnitsPerWorldUnit / scaleOnCanvas(coinParent);

    engine::Handle<engine::UiRect> coinRect = rect.handleAs<engine::UiRect>();
    engine::Handle<engine::UiRect> to = target.handleAs<engine::UiRect>();
    moveAnchor(rect, rect.anchoredPosition + drift, kCoinDriftSeconds).onComplete([coinRect, to, landed] {
        engine::UiRect& r = coinRect.deref();
        // Measured from the pivot, since that is the point the anchored position moves.
        const glm::vec2 delta = to.deref().canvasRect().center() - pivotOnCanvas(r);
        const glm::vec2 end = r.anchoredPosition + delta / scaleOnCanvas(*r.object().parent());
        moveAnchor(r, end, kCoinFlySeconds).onComplete([landed] {
            if (landed) landed();
        });
    });
    return coin;
}

}  // namespace zavtik
