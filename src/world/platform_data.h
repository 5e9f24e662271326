#pragma once
// The obstacle data assets: for each platform type, groups of obstacle templates that the
// obstacle anchors pick from. They are data files a designer edits; the game loads them by
// resource path, "Obstacle\Type_1" and "Obstacle\Type_2" (one backslash), which a small
// resource table maps to data/obstacles/Type_1.json and data/obstacles/Type_2.json.
//
// File format:
//   { "obstacleTypeDatas": [
//       { "obstacleType": "Round", "platforms": ["Obstacle_SpikeBlade"] },
//       { "obstacleType": "Barrier", "platforms": ["Obstacle_Barrier", "Obstacle_BarrierHigh"] } ] }
// obstacleType is a name of ObstacleType or its number; platforms are names of templates
// registered with the world. A file holds at most kMaxObstacleGroups groups of at most
// kMaxGroupTemplates templates each. Keys the format does not know are ignored and named in
// one error line when the file is read.
#include <string>
#include <string_view>
#include <vector>

#include "core/types.h"
#include "engine/core/world.h"

namespace zavtik {

inline constexpr std::size_t kMaxObstacleGroups = 64;
inline constexpr std::size_t kMaxGroupTemplates = 64;

struct ObstacleTypeData {
    ObstacleType obstacleType = ObstacleType::Careat;
    std::vector<engine::Template> platforms;
};

struct PlatformData {
    std::vector<ObstacleTypeData> obstacleTypeDatas;
};

// "Type_1", "Type_2".
std::string_view platformTypeName(PlatformType type);

// The data file (relative to the data directory) behind a resource path, or empty when no
// asset has that path.
std::string resourceFile(std::string_view resourcePath);

// Loads the asset at `resourcePath` with its templates looked up in `world`. Throws
// DataError naming the file and the problem: unknown resource path, missing or malformed
// file, a wrong field, a template the world does not know. Parsed files are kept and read
// again only when they change on disk.
PlatformData loadPlatformData(engine::World& world, std::string_view resourcePath);

}  // namespace zavtik
