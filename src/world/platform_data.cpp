/*
 * Turns a resource path into obstacle groups whose templates are ready to instantiate. The path is
 * mapped to a JSON file, which is parsed and checked into groups of template names and cached by
 * full path. Each load then looks those names up in the world it was given. Problems with the file
 * or its names leave as DataError, and a parsing failure is cached like a good result.
 */
#include "world/platform_data.h"

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <stdexcept>

#include "engine/core/log.h"
#include "engine/data/json_reader.h"
#include "world/data_files.h"

namespace zavtik {
namespace {

using engine::data::quoteJson;

// The position in this table is the enum value, since parseObstacleType casts the index: "Spikes"
// becomes 2. The order has to match ObstacleType.
constexpr std::string_view kObstacleTypeNames[] = {"Careat", "Round", "Spikes", "Barrier", "Boxing"};

// Templates are held as names, not engine::Template values, so a cached group is not tied to one
// world.
struct ParsedGroup {
    ObstacleType type;
    std::vector<std::string> templates;
};
struct CachedFile {
    std::filesystem::file_time_type stamp;
    std::uintmax_t size = 0;
    std::vector<ParsedGroup> groups;
    std::string error;  // the file's DataError text, when it has one
};

// One cache serves the whole process and every world in it. It has no lock of its own.
std::map<std::string, CachedFile, std::less<>>& cache() {
    static std::map<std::string, CachedFile, std::less<>> c;
    return c;
}

ObstacleType parseObstacleType(const nlohmann::json& v, const std::string& where) {
    if (v.is_number_integer()) {
        // The JSON library counts unsigned values as integers too, so a huge one is turned away
        // before the conversion to a signed type. 3 gives Barrier, while 7, -1 and 2.5 all end at
        // the throw below.
        if (!v.is_number_unsigned() || v.get<std::uint64_t>() < 5) {
            const auto n = v.get<std::int64_t>();
            if (n >= 0 && n < 5) return static_cast<ObstacleType>(n);
        }
    } else if (v.is_string()) {
        const auto& s = v.get_ref<const std::string&>();
        for (int i = 0; i < 5; ++i)
            if (kObstacleTypeNames[i] == s) return static_cast<ObstacleType>(i);
    }
    throw DataError(where + ": obstacleType must be one of Careat, Round, Spikes, Barrier, Boxing (or 0..4), not " +
                    quoteJson(v));
}

// Appends to `out` and `count` rather than resetting them, so one report can cover the document
// and all its groups. At most five names are kept, but every unknown key is counted.
void unknownKeys(const nlohmann::json& o, const std::string& where, std::initializer_list<std::string_view> known,
                 std::vector<std::string>& out, std::size_t& count) {
    for (auto it = o.begin(); it != o.end(); ++it) {
        bool ok = false;
        for (auto k : known) ok = ok || it.key() == k;
        if (ok) continue;
        if (out.size() < 5) out.push_back(where + engine::data::cutText(it.key(), 40));
        ++count;
    }
}

std::vector<ParsedGroup> parse(const nlohmann::json& doc, const std::string& path) {
    if (!doc.is_object()) throw DataError(path + ": expected an object with a list \"obstacleTypeDatas\", found " + quoteJson(doc));
    const auto list = doc.find("obstacleTypeDatas");
    if (list == doc.end()) throw DataError(path + ": missing the list \"obstacleTypeDatas\"");
    if (!list->is_array()) throw DataError(path + ": obstacleTypeDatas: expected a list, found " + quoteJson(*list));
    // Checked before any group is read, so an oversized list costs no parsing work here.
    if (list->size() > kMaxObstacleGroups)
        throw DataError(path + ": obstacleTypeDatas: at most " + std::to_string(kMaxObstacleGroups) + " groups, this file has " +
                        std::to_string(list->size()));
    std::vector<std::string> unknown;
    std::size_t unknownCount = 0;
    unknownKeys(doc, "", {"obstacleTypeDatas"}, unknown, unknownCount);
    std::vector<ParsedGroup> groups;
    for (std::size_t g = 0; g < list->size(); ++g) {
        const std::string where = path + ": obstacleTypeDatas[" + std::to_string(g) + "]";
        const auto& entry = (*list)[g];
        if (!entry.is_object()) throw DataError(where + ": expected an object, found " + quoteJson(entry));
        unknownKeys(entry, "obstacleTypeDatas[" + std::to_string(g) + "].", {"obstacleType", "platforms"}, unknown,
                    unknownCount);
        // A group without obstacleType counts as Careat, whereas a missing platforms list fails
        // the file.
        ParsedGroup group{ObstacleType::Careat, {}};
        if (const auto t = entry.find("obstacleType"); t != entry.end()) group.type = parseObstacleType(*t, where);
        const auto names = entry.find("platforms");
        if (names == entry.end()) throw DataError(where + ": missing the list \"platforms\" of template names");
        if (!names->is_array())
            throw DataError(where + ".platforms: expected a list of template names, found " + quoteJson(*names));
        if (names->size() > kMaxGroupTemplates)
            throw DataError(where + ".platforms: at most " + std::to_string(kMaxGroupTemplates) +
                            " templates in a group, this one has " + std::to_string(names->size()));
        for (std::size_t k = 0; k < names->size(); ++k) {
            const auto& name = (*names)[k];
            if (!name.is_string() || name.get_ref<const std::string&>().empty())
                throw DataError(where + ".platforms[" + std::to_string(k) + "]: expected a template name, found " +
                                quoteJson(name));
            group.templates.push_back(name.get<std::string>());
        }
        groups.push_back(std::move(group));
    }
    // Reached only when the whole file passed, so a file that fails reports its error and not its
    // unknown keys. Seven unknown keys print as five names "and 2 more". The cache keeps this line
    // to one per reading of the file.
    if (unknownCount > 0) {
        std::string line = path + ": unknown keys ignored:";
        for (std::size_t i = 0; i < unknown.size(); ++i) line += (i ? ", " : " ") + unknown[i];
        if (unknownCount > unknown.size()) line += " and " + std::to_string(unknownCount - unknown.size()) + " more";
        engine::logError(line);
    }
    return groups;
}

// A file is read again when its time stamp or its size changed. A file that failed keeps
// its error until then, so every anchor reports it without reading the file again.
const std::vector<ParsedGroup>& parsedFile(const std::string& relative) {
    const std::string path = dataPath(relative);
    std::error_code ec;
    const auto stamp = std::filesystem::last_write_time(path, ec);
    // Thrown before the cache is touched, so a file that is missing now is picked up by the first
    // call after it appears.
    if (ec) throw DataError(path + ": file not found or not readable");
    const auto size = std::filesystem::file_size(path, ec);
    if (ec) throw DataError(path + ": file not found or not readable");
    auto it = cache().find(path);
    if (it == cache().end() || it->second.stamp != stamp || it->second.size != size) {
        // The stamp and size were taken before the file is read. If it changes during the read,
        // the next call sees a difference and reads it again.
        CachedFile fresh{stamp, size, {}, {}};
        try {
            fresh.groups = parse(loadDataFile(relative), path);
        } catch (const DataError& e) {
            fresh.error = e.what();
        }
        it = cache().insert_or_assign(path, std::move(fresh)).first;
    }
    if (!it->second.error.empty()) throw DataError(it->second.error);
    // The reference points into the cache. Other paths being added does not disturb it, because
    // map nodes stay in place, but reading this path again replaces the groups behind it.
    return it->second.groups;
}

}  // namespace

std::string_view platformTypeName(PlatformType type) {
    switch (type) {
        case PlatformType::Type_1: return "Type_1";
        case PlatformType::Type_2: return "Type_2";
    }
    // Only a value outside the named enumerators gets here. This is not a DataError, so the catch
    // in the anchor's onFirstFrame does not take it.
    throw std::out_of_range("PlatformType " + std::to_string(static_cast<int>(type)) + " has no name");
}

// The match is exact, with a single backslash in the path. An empty result means an unknown path,
// which loadPlatformData turns into an error.
std::string resourceFile(std::string_view resourcePath) {
    if (resourcePath == "Obstacle\\Type_1") return "obstacles/Type_1.json";
    if (resourcePath == "Obstacle\\Type_2") return "obstacles/Type_2.json";
    return {};
}

PlatformData loadPlatformData(engine::World& world, std::string_view resourcePath) {
    const std::string relative = resourceFile(resourcePath);
    if (relative.empty())
        throw DataError("no data asset at resource path '" + engine::data::cutText(resourcePath) + "'");
    const auto& groups = parsedFile(relative);
    PlatformData data;
    for (const auto& g : groups) {
        ObstacleTypeData d{g.type, {}};
        for (const auto& name : g.templates) {
            try {
                // Every name in every group is looked up on each load, so one unknown name fails
                // the asset even if its group would not have been drawn. The out_of_range is
                // converted because callers handle DataError.
                d.platforms.push_back(world.templateNamed(name));
            } catch (const std::out_of_range&) {
                throw DataError(dataPath(relative) + ": no obstacle template named '" + engine::data::cutText(name) + "'");
            }
        }
        data.obstacleTypeDatas.push_back(std::move(d));
    }
    return data;
}

}  // namespace zavtik
