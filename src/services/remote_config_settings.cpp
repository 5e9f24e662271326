/*
 * Builds the settings in layers: the struct's defaults, then the acceptable fields of a
 * size-limited JSON file, then the address from the environment, and last the cache path under the
 * data directory. Problems found in the file are logged rather than returned, so the caller gets a
 * usable set of settings either way.
 */
#include "services/remote_config_settings.h"

#include <cmath>
#include <cstdlib>

#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/data/json_reader.h"
#include "services/remote_config_document.h"

namespace zavtik {
namespace {

// The client's own settings file: three short fields.
constexpr engine::data::JsonLimits kSettingsJsonLimits{16u << 10, 4};
// Both bounds are inclusive and compared in seconds, before the conversion, so the stored timeout
// runs from 100 to 60000 ms.
constexpr double kMinTimeoutSeconds = 0.1;
constexpr double kMaxTimeoutSeconds = 60;

}  // namespace

std::string defaultRemoteConfigSettingsFile() {
    const char* dataDir = std::getenv("ZAVTIK_DATA");
    // An empty variable counts as unset, so dir is not empty here and the back() below has a
    // character to look at.
    std::string dir = dataDir && *dataDir ? dataDir : ZV_SOURCE_DIR "/data";
    if (dir.back() != '/') dir += '/';
    return dir + "remote_config.json";
}

RemoteConfigSettings loadRemoteConfigSettings(const std::string& settingsFile, const std::string& dataDir) {
    RemoteConfigSettings s;
    // Kept apart from the missing text so that an oversized file is logged while an absent one
    // stays silent.
    bool tooLarge = false;
    auto text = readBoundedFile(settingsFile, kSettingsJsonLimits.maxBytes, &tooLarge);
    if (tooLarge)
        engine::logError(settingsFile + ": larger than " + std::to_string(kSettingsJsonLimits.maxBytes) +
                         " bytes; using the default remote config settings");
    if (text) {
        // Stays null when parsing throws, which keeps the check after the catch from logging the
        // same file twice.
        nlohmann::json doc;
        try {
            doc = engine::data::parseJson(*text, settingsFile, kSettingsJsonLimits);
        } catch (const engine::data::JsonError& e) {
            engine::logError(std::string(e.what()) + "; using the default remote config settings");
        }
        if (!doc.is_null() && !doc.is_object())
            engine::logError(settingsFile + ": not a JSON object; using the default remote config settings");
        if (doc.is_object()) {
            // Only logs. The field in s is left alone, and that is how it keeps its default.
            auto bad = [&](const char* field, const nlohmann::json& v, const char* want) {
                engine::logError(settingsFile + ": \"" + field + "\" should be " + want + ", not " +
                                 engine::data::quoteJson(v, 60) + "; the default is used");
            };
            auto textField = [&](const char* field, std::string& out, std::size_t maxLength) {
                auto it = doc.find(field);
                if (it == doc.end()) {
                    engine::logInfo(settingsFile + ": no \"" + field + "\"; the default is used");
                    return;
                }
                // The type is tested first because get_ref throws on a value that is not a string.
                if (!it->is_string() || it->get_ref<const std::string&>().size() > maxLength)
                    return bad(field, *it, ("a text of at most " + std::to_string(maxLength) + " characters").c_str());
                out = it->get<std::string>();
            };
            textField("url", s.url, 2048);
            if (auto it = doc.find("timeoutSeconds"); it == doc.end()) {
                // The type test guards get<double>, which throws on a string. The negated
                // comparisons would also refuse a NaN, which compares false with both bounds.
                engine::logInfo(settingsFile + ": no \"timeoutSeconds\"; the default is used");
            } else if (!it->is_number() || !(it->get<double>() >= kMinTimeoutSeconds) ||
                       !(it->get<double>() <= kMaxTimeoutSeconds)) {
                bad("timeoutSeconds", *it, "a number of seconds from 0.1 to 60");
            } else {
                // Rounds to the nearest millisecond: 1.2346 gives 1234.6 and is stored as 1235.
                s.timeout = std::chrono::milliseconds(std::llround(it->get<double>() * 1000.0));
            }
            textField("caCertFile", s.caCertFile, 4096);
            std::string unknown;
            // Unknown names are gathered into one log line, each cut on its own and the whole cut
            // again, so a file full of them cannot flood the log.
            for (const auto& [name, value] : doc.items())
                if (name != "url" && name != "timeoutSeconds" && name != "caCertFile")
                    unknown += (unknown.empty() ? "\"" : ", \"") + engine::data::cutText(name, 40) + "\"";
            if (!unknown.empty()) engine::logError(settingsFile + ": unknown fields ignored: " + engine::data::cutText(unknown, 200));
        }
    }
    // Comes after the file so that the environment wins; an empty variable leaves the address as
    // it was.
    if (const char* env = std::getenv("ZAVTIK_CONFIG_URL"); env && *env) s.url = env;
    if (!dataDir.empty()) s.cacheFile = dataDir + (dataDir.back() == '/' ? "" : "/") + kRemoteConfigCacheName;
    return s;
}

}  // namespace zavtik
