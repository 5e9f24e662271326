/*
 * Picks the data directory and returns it ending in a slash, or logs the reason and returns an
 * empty string. A chosen directory that can't be used is an error, with no fallback to SDL's path.
 */
#include "engine/platform/user_data_dir.h"

#include <SDL.h>

#include <filesystem>
#include <system_error>

#include "engine/core/log.h"

namespace engine {
std::string userDataDir(const std::string& chosen, const std::string& org, const std::string& app) {
    if (const std::string& dir = chosen; !dir.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(dir, ec);
        if (ec || !std::filesystem::is_directory(dir)) {
            logError("Could not use data directory " + dir + ": " + (ec ? ec.message() : "not a directory"));
            return {};
        }
        return dir.back() == '/' ? dir : dir + '/';
    }
    char* pref = SDL_GetPrefPath(org.c_str(), app.c_str());
    if (!pref) {
        logError(std::string("No per-user data directory: ") + SDL_GetError());
        return {};
    }
    std::string path = pref;
    // SDL allocated this string, so it is copied first and then released with SDL's own free.
    SDL_free(pref);
    return path;
}

}  // namespace engine
