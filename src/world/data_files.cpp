#include "world/data_files.h"

#include <cstdlib>
#include <fstream>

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
    // Read one byte more than the bound, so an endless or huge file (a device, a log written
    // over a level) is refused by the size check without being read to its end.
    std::string text(kDataFileLimits.maxBytes + 1, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    if (in.bad()) throw DataError(path + ": file not found or not readable");
    text.resize(static_cast<std::size_t>(in.gcount()));
    if (text.size() <= kDataFileLimits.maxBytes && text.find_first_not_of(" \t\r\n") == std::string::npos)
        throw DataError(path + ": the file is empty");
    try {
        return engine::data::parseJson(text, path, kDataFileLimits);
    } catch (const engine::data::JsonError& e) {
        throw DataError(e.what());
    }
}

}  // namespace zavtik
