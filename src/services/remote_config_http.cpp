#include "services/remote_config_http.h"

#ifndef __EMSCRIPTEN__  // the browser fetches with its own fetch: remote_config_fetch_web.cpp
#include <httplib.h>
#endif

#include <cstdlib>
#include <regex>

#include "services/remote_config_document.h"

namespace zavtik {
namespace {

struct ParsedUrl {
    bool ok = false;
    bool https = false;
    std::string schemeHostPort;  // "https://host:port"
    std::string path;            // "/config", with any query
};

ParsedUrl parseUrl(const std::string& url) {
    static const std::regex re(R"(^(https?)://([^/?#]+)([^#]*)$)", std::regex::icase);
    std::smatch m;
    ParsedUrl p;
    if (!std::regex_match(url, m, re)) return p;
    std::string scheme = m[1].str();
    for (auto& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    p.ok = true;
    p.https = scheme == "https";
    p.schemeHostPort = scheme + "://" + m[2].str();
    p.path = m[3].str().empty() ? "/" : m[3].str();
    if (p.path.front() != '/') p.path = "/" + p.path;
    return p;
}

}  // namespace

std::string defaultRemoteConfigSettingsFile() {
    const char* dataDir = std::getenv("ZAVTIK_DATA");
    std::string dir = dataDir && *dataDir ? dataDir : ZV_SOURCE_DIR "/data";
    if (dir.back() != '/') dir += '/';
    return dir + "remote_config.json";
}

RemoteConfigSettings loadRemoteConfigSettings(const std::string& settingsFile, const std::string& dataDir) {
    RemoteConfigSettings s;
    if (auto text = readWholeFile(settingsFile)) {
        auto doc = nlohmann::json::parse(*text, nullptr, false);
        if (!doc.is_object()) {
            engine::logError(settingsFile + ": not a JSON object; using the default remote config settings");
        } else {
            if (auto it = doc.find("url"); it != doc.end() && it->is_string()) s.url = it->get<std::string>();
            if (auto it = doc.find("timeoutSeconds"); it != doc.end() && it->is_number() && it->get<double>() > 0)
                s.timeout = std::chrono::milliseconds(static_cast<long long>(it->get<double>() * 1000.0));
            if (auto it = doc.find("caCertFile"); it != doc.end() && it->is_string())
                s.caCertFile = it->get<std::string>();
        }
    }
    if (const char* env = std::getenv("ZAVTIK_CONFIG_URL"); env && *env) s.url = env;
    if (!dataDir.empty()) s.cacheFile = dataDir + (dataDir.back() == '/' ? "" : "/") + kRemoteConfigCacheName;
    return s;
}

nlohmann::json attributeRecords(const UserAttributes& user, const AppAttributes& app) {
    return {{"user", {{"expansionFlag", user.expansionFlag}}},
            {"app", {{"level", app.level}, {"score", app.score}, {"appVersion", app.appVersion}}}};
}

HttpRemoteConfig::HttpRemoteConfig(RemoteConfigSettings settings) : settings_(std::move(settings)) {}

#ifndef __EMSCRIPTEN__
HttpRemoteConfig::~HttpRemoteConfig() {
    if (worker_.joinable()) worker_.join();
}

void HttpRemoteConfig::FetchConfigs(const UserAttributes& user, const AppAttributes& app) {
    if (fetching_) {
        engine::logInfo("Remote config: a fetch is already running");
        return;
    }
    if (worker_.joinable()) worker_.join();  // the last one has handed over its outcome already
    fetching_ = true;
    std::string body = attributeRecords(user, app).dump();
    worker_ = std::thread([this, body = std::move(body)] {
        Outcome out;
        try {
            out = fetch(body);
        } catch (const std::exception& e) {
            out = Outcome{};
            out.notes.emplace_back(engine::LogLevel::Error, std::string("Remote config fetch failed: ") + e.what());
            fallBackToCache(out);
        }
        std::lock_guard lock(inboxMutex_);
        inbox_.push_back(std::move(out));
    });
}

HttpRemoteConfig::Outcome HttpRemoteConfig::fetch(const std::string& body) const {
    Outcome out;
    const ParsedUrl url = parseUrl(settings_.url);
    if (!url.ok) {
        out.notes.emplace_back(engine::LogLevel::Error, "Remote config address not usable: " + settings_.url);
        fallBackToCache(out);
        return out;
    }
    httplib::Client client(url.schemeHostPort);
    const auto ms = settings_.timeout.count();
    const time_t sec = static_cast<time_t>(ms / 1000);
    const time_t usec = static_cast<time_t>((ms % 1000) * 1000);
    client.set_connection_timeout(sec, usec);
    client.set_read_timeout(sec, usec);
    client.set_write_timeout(sec, usec);
    if (url.https) {
        client.enable_server_certificate_verification(true);
        if (!settings_.caCertFile.empty()) client.set_ca_cert_path(settings_.caCertFile);
    }
    auto res = client.Post(url.path, body, "application/json");
    if (!res) {
        out.notes.emplace_back(engine::LogLevel::Info, "Remote config fetch failed: " + httplib::to_string(res.error()) +
                                                           " (" + settings_.url + ")");
        fallBackToCache(out);
        return out;
    }
    if (res->status != 200) {
        out.notes.emplace_back(engine::LogLevel::Info, "Remote config fetch failed: status " +
                                                           std::to_string(res->status) + " (" + settings_.url + ")");
        fallBackToCache(out);
        return out;
    }
    ConfigCheck check = checkConfigDocument(res->body);
    if (!check.values) {
        out.notes.emplace_back(engine::LogLevel::Error, "Remote config response rejected: " + check.problem);
        fallBackToCache(out);
        return out;
    }
    out.origin = ConfigOrigin::Remote;
    out.values = std::move(*check.values);
    if (!settings_.cacheFile.empty()) {
        std::string error;
        if (!writeFileAtomically(settings_.cacheFile, out.values.dump(2) + "\n", &error))
            out.notes.emplace_back(engine::LogLevel::Error, "Remote config cache not written: " + error);
    }
    return out;
}
#endif

void HttpRemoteConfig::fallBackToCache(Outcome& out) const {
    out.origin = ConfigOrigin::Default;
    out.values = nlohmann::json::object();
    if (settings_.cacheFile.empty()) return;
    auto text = readWholeFile(settings_.cacheFile);
    if (!text) return;
    ConfigCheck check = checkConfigDocument(*text);
    if (!check.values) {
        out.notes.emplace_back(engine::LogLevel::Error,
                               "Remote config cache ignored (" + settings_.cacheFile + "): " + check.problem);
        return;
    }
    out.origin = ConfigOrigin::Cached;
    out.values = std::move(*check.values);
}

void HttpRemoteConfig::Update() {
    std::vector<Outcome> done;
    {
        std::lock_guard lock(inboxMutex_);
        done.swap(inbox_);
    }
    for (auto& out : done) {
        fetching_ = false;
        for (auto& [level, text] : out.notes) engine::log(level, text);
        origin_ = out.origin;
        values_ = std::move(out.values);
        FetchCompleted.raise(ConfigResponse{origin_});
    }
}

std::string HttpRemoteConfig::GetString(std::string_view key, std::string_view fallback) const {
    return configString(values_, key, fallback);
}
std::int32_t HttpRemoteConfig::GetInt(std::string_view key, std::int32_t fallback) const {
    return configInt(values_, key, fallback);
}
bool HttpRemoteConfig::GetBool(std::string_view key, bool fallback) const { return configBool(values_, key, fallback); }

}  // namespace zavtik
