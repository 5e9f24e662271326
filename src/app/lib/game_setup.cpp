#include "app/lib/game_setup.h"

#include "engine/runtime/runtime.h"
#include "engine/ui/ui_rect.h"
#include "engine/ui/widgets.h"

namespace zavtik {

void setupGame(engine::Runtime& runtime) {
    // A starting point: a title on a canvas. The game scene from content/ replaces it.
    runtime.world().registerScene(0, [](engine::World& world) {
        auto& game = world.create("Game");
        auto& canvas = world.create("Canvas", &game);
        canvas.add<engine::Canvas>();
        auto& title = world.create("title", &canvas);
        title.add<engine::UiRect>().stretch();
        title.add<engine::Text>().text = "Zavtik";
    });
}

}  // namespace zavtik
