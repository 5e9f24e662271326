#pragma once
// A remote configuration as JSON: checking a document against the game's keys and reading
// typed values from it. Shared by the client, its cache and the config server.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <vector>

#include <nlohmann/json.hpp>

#include "core/remote_config_keys.h"
#include "engine/data/json_reader.h"

namespace zavtik {

// A configuration is one flat object of a dozen short values: anything much larger or nested
// is refused before it is parsed.
inline constexpr engine::data::JsonLimits kConfigJsonLimits{64u << 10, 4};

struct ConfigCheck {
    std::optional<nlohmann::json> values;  // set when the document is good
    std::string problem;                   // why it is not, otherwise
};

// Good: a JSON object (within kConfigJsonLimits) whose every key is one of `keys` with a value
// of that key's type and bounds (integers must fit 32 bits). Keys may be missing. The strict
// check, for the config server and the shipped example.
ConfigCheck checkConfigDocument(std::string_view text, std::span<const ConfigKey> keys = kRemoteConfigKeys);

// Key by key, for what the client applies: of a JSON object, every key of `keys` whose value
// has its type and bounds is taken; a value that does not gives that key's default (one note
// each), keys not in `keys` are ignored (one note for all). `values` is empty when the text is
// not a JSON object within the limits (`problem` says why). Quoted values are cut short.
struct ConfigRead {
    std::optional<nlohmann::json> values;
    std::string problem;
    std::vector<std::string> notes;
};
ConfigRead readConfigKeyByKey(std::string_view text, std::span<const ConfigKey> keys = kRemoteConfigKeys);

// Typed reads from a checked object; a missing key or a value of another type gives the fallback.
std::string configString(const nlohmann::json& values, std::string_view key, std::string_view fallback);
std::int32_t configInt(const nlohmann::json& values, std::string_view key, std::int32_t fallback);
bool configBool(const nlohmann::json& values, std::string_view key, bool fallback);

// Whole-file helpers for the service's own files (the config cache, the notification schedule).
// The write goes to a temporary file beside `path`, is flushed to disk and renamed over it, so
// a reader sees the old file or the new one, never half of one. False (and `error` set) on failure.
bool writeFileAtomically(const std::string& path, std::string_view contents, std::string* error = nullptr);
// A write killed between its start and its rename leaves its temporary file behind: removes
// those of `path` (named as writeFileAtomically names them, in the same folder) whose writer
// has ended, each with a log line. Call it before this process first writes `path`. Returns
// how many it removed.
int removeLeftoverTemporaries(const std::string& path);
std::optional<std::string> readWholeFile(const std::string& path);
// The file when it can be read and holds at most maxBytes; its size is looked at first, so a
// huge file is never read in.
std::optional<std::string> readBoundedFile(const std::string& path, std::size_t maxBytes, bool* tooLarge = nullptr);

}  // namespace zavtik
