#include "world/data_files.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#ifndef ZV_SOURCE_DIR
#define ZV_SOURCE_DIR "."
#endif

namespace zavtik {
namespace {

std::string& overrideDir() {
    static std::string dir;
    return dir;
}

}  // namespace

std::string dataDirectory() {
    if (!overrideDir().empty()) return overrideDir();
    if (const char* env = std::getenv("ZAVTIK_DATA"); env && *env) return env;
    return std::string(ZV_SOURCE_DIR) + "/data";
}

void setDataDirectory(std::string dir) { overrideDir() = std::move(dir); }

std::string dataPath(std::string_view relative) { return dataDirectory() + "/" + std::string(relative); }

nlohmann::json loadDataFile(std::string_view relative) {
    const std::string path = dataPath(relative);
    std::ifstream in(path, std::ios::binary);
    if (!in) throw DataError(path + ": file not found or not readable");
    std::ostringstream text;
    text << in.rdbuf();
    try {
        return nlohmann::json::parse(text.str());
    } catch (const nlohmann::json::parse_error& e) {
        throw DataError(path + ": not valid JSON (" + e.what() + ")");
    }
}

}  // namespace zavtik
