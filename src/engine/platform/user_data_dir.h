#pragma once
// The per-user data directory (settings store, service caches). By default SDL's preference
// path for the organisation and app; a chosen directory (the --data-dir option) takes its place.
#include <string>

namespace engine {

// A path ending in '/', created if missing: `chosen` when it is not empty, else SDL's
// preference path. Empty (with an error line) when no directory can be had.
std::string userDataDir(const std::string& chosen = {}, const std::string& org = "Zavtik",
                        const std::string& app = "Zavtik");

// The data directory of one world's run (a world service, provided by the runtime): the
// settings store is there, and services keep their caches and schedules there. A path ending
// in '/', or empty when there is none (the services then keep nothing on disk).
struct DataDirectory {
    std::string path;
};

}  // namespace engine
