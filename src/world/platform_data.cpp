#include "world/platform_data.h"

#include <filesystem>
#include <map>
#include <stdexcept>

#include "world/data_files.h"

namespace zavtik {
namespace {

constexpr std::string_view kObstacleTypeNames[] = {"Careat", "Round", "Spikes", "Barrier", "Boxing"};

struct ParsedGroup {
    ObstacleType type;
    std::vector<std::string> templates;
};
struct CachedFile {
    std::filesystem::file_time_type stamp;
    std::vector<ParsedGroup> groups;
};

std::map<std::string, CachedFile, std::less<>>& cache() {
    static std::map<std::string, CachedFile, std::less<>> c;
    return c;
}

ObstacleType parseObstacleType(const nlohmann::json& v, const std::string& where) {
    if (v.is_number_integer()) {
        auto n = v.get<long long>();
        if (n >= 0 && n < 5) return static_cast<ObstacleType>(n);
    } else if (v.is_string()) {
        auto s = v.get<std::string>();
        for (int i = 0; i < 5; ++i)
            if (kObstacleTypeNames[i] == s) return static_cast<ObstacleType>(i);
    }
    throw DataError(where + ": obstacleType must be one of Careat, Round, Spikes, Barrier, Boxing (or 0..4), not " +
                    v.dump());
}

std::vector<ParsedGroup> parse(const nlohmann::json& doc, const std::string& path) {
    if (!doc.is_object() || !doc.contains("obstacleTypeDatas") || !doc["obstacleTypeDatas"].is_array())
        throw DataError(path + ": expected an object with a list \"obstacleTypeDatas\"");
    std::vector<ParsedGroup> groups;
    const auto& list = doc["obstacleTypeDatas"];
    for (std::size_t g = 0; g < list.size(); ++g) {
        const std::string where = path + ": obstacleTypeDatas[" + std::to_string(g) + "]";
        const auto& entry = list[g];
        if (!entry.is_object()) throw DataError(where + ": expected an object");
        ParsedGroup group{ObstacleType::Careat, {}};
        if (entry.contains("obstacleType")) group.type = parseObstacleType(entry["obstacleType"], where);
        if (!entry.contains("platforms") || !entry["platforms"].is_array())
            throw DataError(where + ": expected a list \"platforms\" of template names");
        for (const auto& name : entry["platforms"]) {
            if (!name.is_string()) throw DataError(where + ".platforms: expected template names, found " + name.dump());
            group.templates.push_back(name.get<std::string>());
        }
        groups.push_back(std::move(group));
    }
    return groups;
}

const std::vector<ParsedGroup>& parsedFile(const std::string& relative) {
    const std::string path = dataPath(relative);
    std::error_code ec;
    auto stamp = std::filesystem::last_write_time(path, ec);
    if (ec) throw DataError(path + ": file not found or not readable");
    auto it = cache().find(path);
    if (it != cache().end() && it->second.stamp == stamp) return it->second.groups;
    auto groups = parse(loadDataFile(relative), path);
    auto& slot = cache()[path];
    slot = {stamp, std::move(groups)};
    return slot.groups;
}

}  // namespace

std::string_view platformTypeName(PlatformType type) {
    switch (type) {
        case PlatformType::Type_1: return "Type_1";
        case PlatformType::Type_2: return "Type_2";
    }
    throw std::out_of_range("PlatformType " + std::to_string(static_cast<int>(type)) + " has no name");
}

std::string_view obstacleTypeName(ObstacleType type) {
    auto i = static_cast<int>(type);
    if (i < 0 || i >= 5) throw std::out_of_range("ObstacleType " + std::to_string(i) + " has no name");
    return kObstacleTypeNames[i];
}

std::string resourceFile(std::string_view resourcePath) {
    if (resourcePath == "Obstacle\\Type_1") return "obstacles/Type_1.json";
    if (resourcePath == "Obstacle\\Type_2") return "obstacles/Type_2.json";
    return {};
}

PlatformData loadPlatformData(engine::World& world, std::string_view resourcePath) {
    const std::string relative = resourceFile(resourcePath);
    if (relative.empty()) throw DataError("no data asset at resource path '" + std::string(resourcePath) + "'");
    const auto& groups = parsedFile(relative);
    PlatformData data;
    for (const auto& g : groups) {
        ObstacleTypeData d{g.type, {}};
        for (const auto& name : g.templates) {
            try {
                d.platforms.push_back(world.templateNamed(name));
            } catch (const std::out_of_range&) {
                throw DataError(dataPath(relative) + ": no obstacle template named '" + name + "'");
            }
        }
        data.obstacleTypeDatas.push_back(std::move(d));
    }
    return data;
}

}  // namespace zavtik
