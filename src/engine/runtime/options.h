#pragma once
// The command line of the game binary. parseCommandLine checks every option and throws
// UsageError (naming the option and what it expects) for anything it can't use.
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

#include <glm/glm.hpp>

namespace engine {

class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct RuntimeOptions {
    bool help = false;
    bool headless = false;
    bool gles = false;                   // an OpenGL ES 3.0 context, as the browser has
    std::string dataDir;                 // empty: the per-user dir (or in memory when headless)
    std::optional<std::int64_t> frames;  // stop after this many frames
    int fps = 60;
    glm::ivec2 size{540, 960};
    std::optional<std::uint64_t> seed;
    std::optional<std::int32_t> level;  // --level: open this level for the session
    std::string scriptFile;
    std::string screenshotFile;          // needs frames
    std::string logFile;
    std::string recordFile;              // --record: write the session as a script
};

// argv[0] is the program name and is skipped.
RuntimeOptions parseCommandLine(int argc, char** argv);

// The text printed by --help and after a usage error.
std::string usageText();

}  // namespace engine
