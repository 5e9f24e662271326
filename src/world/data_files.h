#pragma once
// Where the game's data files live, and reading them with errors a designer can act on.
//
// The data directory is, in order: the one set with setDataDirectory, the environment
// variable ZAVTIK_DATA, or the source tree's data/ folder (ZV_SOURCE_DIR "/data").
#include <stdexcept>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "engine/data/json_reader.h"

namespace zavtik {

// A data file that is missing or does not say what the game expects. The text names the
// file and the problem: "<path>: <problem>".
class DataError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The bounds of every data file: hand-edited files are a few kilobytes and a few levels deep.
inline constexpr engine::data::JsonLimits kDataFileLimits{1u << 20, 16};

std::string dataDirectory();
// An empty text goes back to the environment variable or the default.
void setDataDirectory(std::string dir);
// dataDirectory() + "/" + relative.
std::string dataPath(std::string_view relative);

// Reads and parses a JSON file under the data directory within kDataFileLimits (a larger
// file is refused without reading it all); throws DataError naming the file.
nlohmann::json loadDataFile(std::string_view relative);

}  // namespace zavtik
