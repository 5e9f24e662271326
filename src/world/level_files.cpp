/*
 * Finds the numbered level files in the data directory and works out how many form an unbroken run
 * from 1. Each directory entry is sorted into numbered levels or other names, the run is counted,
 * and what falls outside it is kept with a reason. The result is stored as a service of the world,
 * so one folder scan serves that world and later changes to the folder are not seen by it.
 */
#include "world/level_files.h"

#include <charconv>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string_view>
#include <system_error>

#include "engine/core/log.h"
#include "world/data_files.h"

namespace zavtik {
namespace {

// N of "level<N>.json", N from 1 without leading zeros; nothing for any other name.
std::optional<int> levelNumber(std::string_view name) {
    constexpr std::string_view head = "level", tail = ".json";
    // The strict size test leaves at least one character between head and tail, so digits.front()
    // is valid; "level.json" stops here.
    if (name.size() <= head.size() + tail.size() || !name.starts_with(head) || !name.ends_with(tail))
        return std::nullopt;
    const std::string_view digits = name.substr(head.size(), name.size() - head.size() - tail.size());
    if (digits.front() == '0') return std::nullopt;
    int n = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
    // "level3b.json" fails on the end pointer, a number too large for int on ec, and
    // "level-3.json" on n < 1.
    if (ec != std::errc() || end != digits.data() + digits.size() || n < 1) return std::nullopt;
    return n;
}

}  // namespace

HandBuiltLevels findHandBuiltLevels() {
    namespace fs = std::filesystem;
    HandBuiltLevels found;
    const fs::path dir = dataPath("levels");
    // Directory order is unspecified, so ordered maps give the report a stable order; integer keys
    // put level 10 after level 9.
    std::map<int, std::string> numbered;
    std::map<std::string, std::string> others;  // name, why it is not a level
    std::error_code ec;
    fs::directory_iterator it(dir, ec), end;
    if (ec) {
        found.unreadable = ec.message();
        return found;
    }
    for (; it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        const auto n = levelNumber(name);
        if (n && it->is_regular_file(ec))
            numbered.emplace(*n, name);
        else
            others.emplace(name, n ? "not a file" : "not named level<N>.json");
        if (ec) break;
    }
    while (numbered.count(found.count + 1)) ++found.count;
    // With files 1, 2 and 4, count stops at 2 and level4.json is reported because level3.json is
    // missing.
    for (const auto& [n, name] : numbered)
        if (n > found.count) found.ignored.push_back(name + " (level" + std::to_string(found.count + 1) + ".json is missing)");
    for (const auto& [name, why] : others) found.ignored.push_back(name + " (" + why + ")");
    return found;
}

const HandBuiltLevels& HandBuiltLevelsOf(engine::World& world) {
    if (auto* known = world.findService<HandBuiltLevels>()) return *known;
    auto& levels = world.provide(std::make_unique<HandBuiltLevels>(findHandBuiltLevels()));
    if (!levels.unreadable.empty())
        engine::logError("Levels: no hand-built levels, " + dataPath("levels") + " can't be read (" + levels.unreadable + ")");
    if (!levels.ignored.empty()) {
        std::string line = "Levels: " + std::to_string(levels.count) + " hand-built in " + dataPath("levels") +
                           "; ignored: ";
        for (std::size_t i = 0; i < levels.ignored.size(); ++i) line += (i ? ", " : "") + levels.ignored[i];
        engine::logError(line);
    }
    return levels;
}

}  // namespace zavtik
