/*
 * Fills an obstacle anchor with one randomly drawn template when the anchor first runs. The asset
 * is loaded through the platform data cache, and each problem with it arrives as a DataError,
 * which is logged here so that it costs one anchor and not the run.
 */
#include "world/obstacle_generator.h"

#include <string>

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "world/data_files.h"
#include "world/platform_data.h"
#include "world/platform_manager.h"

namespace zavtik {

void PlatformObstacleGenreater::onFirstFrame() {
    try {
        placeObstacle();
    } catch (const DataError& e) {
        // A designer's file: one line naming the anchor and the file's problem; the run goes on
        // with this anchor empty.
        engine::logError("Obstacle anchor '" + object().path() + "' left empty: " + e.what());
    }
}

void PlatformObstacleGenreater::placeObstacle() {
    const std::string path = "Obstacle\\" + std::string(platformTypeName(platformType));
    PlatformData data = loadPlatformData(world(), path);
    const auto groups = static_cast<int>(data.obstacleTypeDatas.size());
    const std::string file = dataPath(resourceFile(path));
    if (groups == 0) throw DataError(path + " has no obstacle groups (" + file + ": obstacleTypeDatas is empty)");
    // The draw has two stages, so group size matters: with groups of one and four templates, the
    // single one comes up half the time and each of the others one time in eight.
    const int g = world().random().range(0, groups);
    auto& group = data.obstacleTypeDatas[static_cast<std::size_t>(g)];
    const auto count = static_cast<int>(group.platforms.size());
    // Parsing accepts an empty group, so it is reported only by an anchor that draws it.
    if (count == 0)
        throw DataError(path + ": obstacle group " + std::to_string(g) + " is empty (" + file + ": obstacleTypeDatas[" +
                        std::to_string(g) + "].platforms)");
    const int k = world().random().range(0, count);
    world().instantiate(group.platforms[static_cast<std::size_t>(k)], &object());
    clearCoins(world(), glm::vec3(0.0f), kClearRadius);
}

}  // namespace zavtik
