#pragma once
// The per-user data directory (settings store, service caches). By default SDL's preference
// path for the organisation and app; an override (the --data-dir option) takes its place.
#include <string>

namespace engine {

// The world service naming the data directory of this run (the store, the services' caches
// and schedules): the runtime provides it; code that keeps files reads it from its world.
struct DataDirectory {
    std::string path;
};

// A path ending in '/', created if missing. Empty (with an error line) when no directory
// can be had.
std::string userDataDir(const std::string& org = "Zavtik", const std::string& app = "Zavtik");

// Empty clears the override.
void setUserDataDirOverride(std::string dir);
const std::string& userDataDirOverride();

}  // namespace engine
