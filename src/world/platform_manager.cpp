/*
 * Builds the track for the current level when the manager is enabled. A level number within
 * levelPrefab instantiates that one template at the root and stops. A higher number chains a start
 * piece, random middle pieces and the finish, each placed at the end point of the piece before it.
 * Only a generated track then has its start cleared of coins and its game-over volume resized.
 */
#include "world/platform_manager.h"

#include <stdexcept>
#include <string>

#include "engine/core/random.h"
#include "engine/physics/physics_world.h"
#include "shell/ui_manager.h"
#include "world/level_data.h"
#include "world/platform_size_controller.h"

namespace zavtik {

void clearCoins(engine::World& world, glm::vec3 centre, float radius) {
    auto* physics = world.subsystem<engine::PhysicsWorld>();
    if (!physics) return;
    for (engine::Collider* c : physics->overlapSphere(centre, radius)) {
        auto& o = c->object();
        // An object with several colliders can turn up more than once in the overlap, so one
        // already destroyed is skipped.
        if (!o.destroyed() && o.tag() == "Coin") world.destroy(o);
    }
}

void PlatformManager::onEnabled() {
    const std::int32_t level = UIManager::I(world())->Level();
    if (level < 1) throw std::out_of_range("level " + std::to_string(level) + ": levels start at 1");
    if (static_cast<std::size_t>(level) <= levelPrefab.size()) {
        world().instantiate(levelPrefab[static_cast<std::size_t>(level - 1)]);
        return;
    }
    auto& start = world().instantiate(platforms.at(0), &object());
    PFInstantiate(start.require<PlatformSizeController>().endPoint, pfSize);
}

void PlatformManager::PFInstantiate(engine::Handle<engine::SceneObject> point, std::int32_t size) {
    // The same bound as a hand-built level's: a track of millions of pieces would still be
    // building minutes later.
    if (size > kMaxLevelPieces)
        throw std::out_of_range("PFInstantiate: " + std::to_string(size) + " middle pieces asked for, a level has at most " +
                                std::to_string(kMaxLevelPieces));
    auto& w = world();
    while (size > 0) {
        // Index 0 is the start piece, so the draw begins at 1.
        const int i = world().random().range(1, static_cast<int>(platforms.size()));
        if (static_cast<std::size_t>(i) >= platforms.size())
            throw std::out_of_range("platforms holds " + std::to_string(platforms.size()) +
                                    " entries: no middle piece to pick");
        auto& piece = w.instantiate(platforms[static_cast<std::size_t>(i)], &object());
        piece.setPosition(point->position());
        if (piece.childCount() == 0) throw std::out_of_range("piece '" + piece.name() + "' has no end marker");
        // The last child marks where this piece ends; the next piece is placed there.
        point = piece.children().back()->handle();
        --size;
    }
    auto& finish = w.instantiate(finishPlatform, &object());
    finish.setPosition(point->position());
    const float zf = finish.position().z;

    clearCoins(w, glm::vec3(0.0f), kStartClearRadius);

    gameOverObj->setSize({50.0f, 1.0f, zf});
    // With zf = 400 the volume is 400 deep and centred at z = 250.
    gameOverObj->setCentre({0.0f, 0.0f, zf * 0.5f + 50.0f});
}

}  // namespace zavtik
