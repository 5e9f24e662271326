/*
 * Lays a fixed row of randomly chosen tiles along z, the first at 0 and the last at 99 * 9 = 891.
 */
#include "world/road_manager.h"

#include <stdexcept>

#include "engine/core/random.h"

namespace zavtik {

void RoadManager::CreateSimpleRoad() {
    for (int n = 0; n < kTiles; ++n) {
        const int i = world().random().range(0, static_cast<int>(roadPrefab.size()));
        auto& tile = world().instantiate(roadPrefab.at(static_cast<std::size_t>(i)), &object());
        tile.setPosition({0.0f, 0.0f, kTileSpacing * static_cast<float>(n)});
    }
}

}  // namespace zavtik
