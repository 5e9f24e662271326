#pragma once
// The remote configuration client's settings: where it asks, how long it waits, where it
// keeps its cache, whom it trusts for https.
#include <chrono>
#include <string>

namespace zavtik {

struct RemoteConfigSettings {
    std::string url = "http://127.0.0.1:8642/config";
    std::chrono::milliseconds timeout{5000};  // the whole fetch, from connecting to the last byte
    std::string cacheFile;                    // empty: nothing cached
    std::string caCertFile;                   // https: trusted roots; empty: the system's
};

// The settings from a JSON file {"url": ..., "timeoutSeconds": ..., "caCertFile": ...}, read
// with the bounded reader: a missing file keeps the defaults; a file that is not a JSON object
// is logged and ignored; a field of the wrong type or out of range (timeoutSeconds 0.1 to 60)
// is logged with the file and field and keeps its default; unknown fields are logged. Then
// the environment: ZAVTIK_CONFIG_URL replaces the address. The cache lives in dataDir.
RemoteConfigSettings loadRemoteConfigSettings(const std::string& settingsFile, const std::string& dataDir);
// data/remote_config.json of the game's data directory (ZAVTIK_DATA, else the source tree's).
std::string defaultRemoteConfigSettingsFile();
inline constexpr const char* kRemoteConfigCacheName = "remote_config_cache.json";

}  // namespace zavtik
