#pragma once
// A remote configuration as JSON: checking a document against the game's keys and reading
// typed values from it. Shared by the client, its cache and the config server.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/remote_config_keys.h"

namespace zavtik {

struct ConfigCheck {
    std::optional<nlohmann::json> values;  // set when the document is good
    std::string problem;                   // why it is not, otherwise
};

// Good: a JSON object whose every key is one of `keys` with a value of that key's type
// (integers must fit 32 bits). Keys may be missing.
ConfigCheck checkConfigDocument(std::string_view text, std::span<const ConfigKey> keys = kRemoteConfigKeys);
ConfigCheck checkConfigValues(const nlohmann::json& doc, std::span<const ConfigKey> keys = kRemoteConfigKeys);

// Typed reads from a checked object; a missing key or a value of another type gives the fallback.
std::string configString(const nlohmann::json& values, std::string_view key, std::string_view fallback);
std::int32_t configInt(const nlohmann::json& values, std::string_view key, std::int32_t fallback);
bool configBool(const nlohmann::json& values, std::string_view key, bool fallback);

// Whole-file helpers for the service's own files (the config cache, the notification schedule).
// The write goes to a temporary file beside `path`, is flushed to disk and renamed over it, so
// a reader sees the old file or the new one, never half of one. False (and `error` set) on failure.
bool writeFileAtomically(const std::string& path, std::string_view contents, std::string* error = nullptr);
std::optional<std::string> readWholeFile(const std::string& path);

}  // namespace zavtik
