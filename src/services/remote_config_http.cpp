/*
 * Posts the user and app attributes to the configured address and turns whatever comes back into
 * an Outcome of values, their origin and log lines. On the desktop a worker thread does the
 * request and the cache work and leaves the outcome in inbox_. Update() collects it on its
 * caller's thread, puts it on the tape if there is one, logs its lines, replaces the values and
 * raises FetchCompleted. One fetch runs at a time, and fetching_ stays set from the call until
 * Update() has taken the outcome. A usable answer refreshes the cache file, and a failed fetch
 * falls back to that file or to an empty object. While the tape replays, no request is sent and
 * the outcomes come from the tape.
 */
#include "services/remote_config_http.h"

#ifndef __EMSCRIPTEN__  // the browser fetches with its own fetch: remote_config_fetch_web.cpp
#include <httplib.h>

#include "services/remote_config_transport.h"
#endif

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <regex>

#include "core/wall_clock.h"
#include "engine/data/json_reader.h"
#include "services/remote_config_document.h"

namespace zavtik {
namespace {

// Writes what was applied to the cache file, noting a failure.
template <class Notes>
void writeCache(const std::string& file, const nlohmann::json& values, Notes& notes) {
    // A failed write only adds a note; the values stay in use for this run.
    std::string problem;
    if (!writeFileAtomically(file, values.dump(2) + "\n", &problem))
        notes.emplace_back(engine::LogLevel::Error, "Remote config cache not written: " + problem);
}

}  // namespace

nlohmann::json attributeRecords(const UserAttributes& user, const AppAttributes& app) {
    // The doubled braces matter: a list of name and value pairs becomes a JSON object, while a
    // single {"expansionFlag", value} would become an array of two elements.
    return {{"user", {{"expansionFlag", user.expansionFlag}}},
            {"app", {{"level", app.level}, {"score", app.score}, {"appVersion", app.appVersion}}}};
}

HttpRemoteConfig::HttpRemoteConfig(RemoteConfigSettings settings, engine::World* world)
    : settings_(std::move(settings)), world_(world) {
    // Done here because the clean-up has to come before this process first writes the cache. An
    // empty cacheFile means that no cache is kept.
    if (!settings_.cacheFile.empty()) removeLeftoverTemporaries(settings_.cacheFile);
}

#ifndef __EMSCRIPTEN__
namespace {

// The parts of an address, meaningful only when ok is set.
struct ParsedUrl {
    bool ok = false;
    bool https = false;
    std::string host;  // without the brackets of an IPv6 address
    int port = 0;
    std::string path;  // "/config", with any query
};

ParsedUrl parseUrl(const std::string& url) {
    // The groups are the scheme, a bracketed IPv6 host, any other host, the port, and the path
    // with its query. An address with a fragment does not match. The port has at most five digits,
    // so std::stoi cannot overflow.
    static const std::regex re(R"(^(https?)://(?:\[([0-9a-f:.]+)\]|([^/?#:\[\]]+))(?::(\d{1,5}))?([/?][^#]*)?$)",
                               std::regex::icase);
    std::smatch m;
    ParsedUrl p;
    if (!std::regex_match(url, m, re)) return p;
    std::string scheme = m[1].str();
    // The pattern ignores case, so "HTTPS" gets this far and has to be lowered before the
    // comparison.
    for (auto& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    p.ok = true;
    p.https = scheme == "https";
    p.host = m[2].matched ? m[2].str() : m[3].str();
    p.port = m[4].matched ? std::stoi(m[4].str()) : (p.https ? 443 : 80);
    p.path = m[5].str().empty() ? "/" : m[5].str();
    // A query may follow the host directly: "?a=1" becomes "/?a=1", since a request path must
    // begin with a slash.
    if (p.path.front() != '/') p.path = "/" + p.path;
    return p;
}

struct Failure {
    engine::LogLevel level;
    std::string why;
};

}  // namespace

// The state of one request, on the worker's stack. The watch thread of sendBeforeDeadline works on
// it too, so it has to outlive that thread.
struct ConfigExchange {
    explicit ConfigExchange(std::chrono::steady_clock::time_point by) : deadline(by) {}
    const std::chrono::steady_clock::time_point deadline;
    // The bound on the whole answer leaves twice the body's limit after the headers, so that
    // framing around a body of permitted size has room.
    AnswerBound bound{{kMaxConfigHeaderBytes, kMaxConfigHeaderLines, kMaxConfigHeaderBytes + 2 * kMaxConfigBodyBytes}};
    std::unique_ptr<httplib::ClientImpl> client;
    httplib::Request request;
    // What came back.
    httplib::Response response;
    httplib::Error error = httplib::Error::Success;
    bool sent = false;
    // Set by the watch thread and read only after that thread has been joined.
    bool cutOff = false;        // the deadline or the quit shut the connection down
    bool bodyTooLarge = false;  // announced or found larger than kMaxConfigBodyBytes
    std::string body;
};

namespace {

// The client (every timeout at the whole deadline, certificates checked) and the POST of the
// attribute records, whose answer's body is kept in the exchange while it is within its bound
// and the deadline.
void prepareRequest(ConfigExchange& ex, const ParsedUrl& url, const std::string& body,
                    const RemoteConfigSettings& settings) {
    ex.client = makeBoundedClient(url.https, url.host, url.port, ex.bound);
    const auto ms = settings.timeout.count();
    // Splits the timeout as the library wants it: 2500 ms becomes 2 s and 500000 µs. These limits
    // apply to single waits, which could add up to more than the deadline, so the watch thread
    // enforces the total.
    const time_t sec = static_cast<time_t>(ms / 1000);
    const time_t usec = static_cast<time_t>((ms % 1000) * 1000);
    ex.client->set_connection_timeout(sec, usec);
    ex.client->set_read_timeout(sec, usec);
    ex.client->set_write_timeout(sec, usec);
    if (url.https) {
        ex.client->enable_server_certificate_verification(true);
        if (!settings.caCertFile.empty()) ex.client->set_ca_cert_path(settings.caCertFile);
    }
    httplib::Request& req = ex.request;
    req.method = "POST";
    req.path = url.path;
    req.body = body;
    req.set_header("Content-Type", "application/json");
    // Runs once the headers are in and before the body; returning false ends the request there.
    req.response_handler = [&ex](const httplib::Response& r) {
        ex.bound.headersRead();
        if (r.has_header("Content-Length")) {
            const std::string len = r.get_header_value("Content-Length");
            // More than 12 characters is refused without looking at the number. A missing or
            // understated length passes here, and the content receiver below counts the bytes that
            // really come.
            if (len.size() > 12 || std::strtoull(len.c_str(), nullptr, 10) > kMaxConfigBodyBytes) {
                ex.bodyTooLarge = true;
                return false;  // not read at all
            }
        }
        return true;
    };
    req.content_receiver = [&ex](const char* data, std::size_t length, std::uint64_t, std::uint64_t) {
        // Tested before appending, so body never grows past its limit.
        if (ex.body.size() + length > kMaxConfigBodyBytes) {
            ex.bodyTooLarge = true;
            return false;
        }
        ex.body.append(data, length);
        // Stops a body that keeps arriving in small pieces after the deadline.
        return std::chrono::steady_clock::now() < ex.deadline;
    };
}

// Why the answer cannot be used, if it cannot: too large, late, not had at all, or not a 200.
std::optional<Failure> failureOf(const ConfigExchange& ex, std::chrono::milliseconds timeout) {
    using engine::LogLevel;
    // The order of the tests picks the message. Stopping an oversized or late answer also makes
    // send() fail, so those causes are tested before ex.sent, which would give only the library's
    // general error.
    if (ex.bodyTooLarge)
        return Failure{LogLevel::Error, "the answer is larger than " + std::to_string(kMaxConfigBodyBytes) + " bytes; not read"};
    switch (ex.bound.passed()) {
        case AnswerBound::Passed::HeaderBytes:
            return Failure{LogLevel::Error,
                           "the answer's headers are larger than " + std::to_string(kMaxConfigHeaderBytes) + " bytes; not read"};
        case AnswerBound::Passed::HeaderLines:
            return Failure{LogLevel::Error,
                           "the answer has more than " + std::to_string(kMaxConfigHeaderLines) + " header lines; not read"};
        case AnswerBound::Passed::AnswerBytes:
            return Failure{LogLevel::Error, "the answer is larger than " + std::to_string(ex.bound.limits().answerBytes) +
                                                " bytes with its headers and framing; not read"};
        case AnswerBound::Passed::Nothing:
            break;
    }
    // The clock is read as well because an answer can finish just past the deadline without having
    // been cut off.
    if (ex.cutOff || std::chrono::steady_clock::now() >= ex.deadline)
        return Failure{LogLevel::Info, "no whole answer within " + std::to_string(timeout.count()) + " ms"};
    if (!ex.sent) return Failure{LogLevel::Info, httplib::to_string(ex.error)};
    if (ex.response.status != 200) return Failure{LogLevel::Info, "status " + std::to_string(ex.response.status)};
    return std::nullopt;
}

}  // namespace

HttpRemoteConfig::~HttpRemoteConfig() {
    {
        // Set under the mutex so that the watch thread cannot test the flag, miss the change and
        // then sleep through the notification.
        std::lock_guard lock(cancelMutex_);
        cancelled_ = true;
    }
    cancelWake_.notify_all();
    // The worker uses this object's members, so it has to end before they are destroyed.
    if (worker_.joinable()) worker_.join();
}

bool HttpRemoteConfig::cancelled() const {
    std::lock_guard lock(cancelMutex_);
    return cancelled_;
}

void HttpRemoteConfig::FetchConfigs(const UserAttributes& user, const AppAttributes& app) {
    if (fetching_) {
        engine::logInfo("Remote config: a fetch is already running");
        return;
    }
    // The thread may still be returning after its outcome was taken, and assigning to a
    // std::thread that is still joinable would terminate the program.
    if (worker_.joinable()) worker_.join();  // the last one has handed over its outcome already
    fetching_ = true;
    if (auto* t = tape(); t && t->replaying()) return;  // the answer is on the tape
    // Turned into text on the calling thread, so the worker keeps no reference to the caller's
    // attributes.
    std::string body = attributeRecords(user, app).dump();
    worker_ = std::thread([this, body = std::move(body)] {
        Outcome out;
        // An exception leaving a thread's function would end the program, so it becomes an outcome
        // like any other failure. The partly filled one is dropped first.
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

HttpRemoteConfig::Outcome HttpRemoteConfig::fetch(const std::string& body) {
    Outcome out;
    const ParsedUrl url = parseUrl(settings_.url);
    if (!url.ok) {
        out.notes.emplace_back(engine::LogLevel::Error,
                               "Remote config address not usable: " + engine::data::cutText(settings_.url, 200));
        fallBackToCache(out);
        return out;
    }
    // One point in time covers connecting, sending and reading together.
    ConfigExchange ex(std::chrono::steady_clock::now() + settings_.timeout);
    prepareRequest(ex, url, body, settings_);
    sendBeforeDeadline(ex);
    // Has to come before failureOf: quitting also sets cutOff, which would be reported there as a
    // missed deadline.
    if (cancelled()) {
        out.notes.emplace_back(engine::LogLevel::Info, "Remote config fetch cancelled");
        return out;  // the game is quitting: no cache read either
    }
    if (auto failure = failureOf(ex, settings_.timeout)) {
        noteFailure(out, failure->level, failure->why);
        return out;
    }
    acceptAnswer(ex.body, out);
    return out;
}

// The one deadline, and quitting: a watch that shuts the connection down when either comes
// (again every few milliseconds, in case the socket was not open yet) until the request ends.
void HttpRemoteConfig::sendBeforeDeadline(ConfigExchange& ex) {
    bool finished = false;  // under cancelMutex_
    std::thread watch([&] {
        std::unique_lock lock(cancelMutex_);
        // Wakes when the request ends, the game quits or the deadline passes. If the request has
        // finished, the loop below is skipped and the connection is left alone.
        cancelWake_.wait_until(lock, ex.deadline, [&] { return finished || cancelled_; });
        while (!finished) {
            ex.cutOff = true;
            // Released around stop(), so that the worker can set finished and the destructor can
            // set cancelled_ meanwhile.
            lock.unlock();
            ex.client->stop();
            lock.lock();
            // Waits on finished alone: after a quit cancelled_ stays true, and testing it here
            // would turn the pause into a busy loop.
            cancelWake_.wait_for(lock, std::chrono::milliseconds(10), [&] { return finished; });
        }
    });
    ex.sent = ex.client->send(ex.request, ex.response, ex.error);
    {
        std::lock_guard lock(cancelMutex_);
        finished = true;
    }
    cancelWake_.notify_all();
    // The watch refers to the local finished and to ex, so it must end before this method returns.
    watch.join();
}
#endif

void HttpRemoteConfig::fallBackToCache(Outcome& out) const {
    // Starts from the defaults; origin and values change again only once the cache has been read,
    // so the early returns below all leave an empty object.
    out.origin = ConfigOrigin::Default;
    out.values = nlohmann::json::object();
    if (settings_.cacheFile.empty()) return;
    std::error_code ec;
    // A missing cache file is not treated as damage and adds no note.
    if (!std::filesystem::exists(settings_.cacheFile, ec)) return;
    auto setAside = [&](const std::string& why) {
        // Moving the file away keeps it for inspection, where the next cache write would replace
        // it, and stops the next start from meeting it again. The time in the name keeps files set
        // aside at different seconds apart.
        const std::string aside = settings_.cacheFile + ".damaged-" + localTimeText(WallClock::now(), "%Y%m%d-%H%M%S");
        std::error_code renameError;
        std::filesystem::rename(settings_.cacheFile, aside, renameError);
        out.notes.emplace_back(engine::LogLevel::Error,
                               "Remote config cache damaged (" + why + "): " +
                                   (renameError ? "could not be moved aside (" + renameError.message() + ")"
                                                : "kept aside as " + aside) +
                                   "; using defaults");
    };
    bool tooLarge = false;
    // The same size limit as the parser's, so an oversized file is reported as such before any
    // parsing.
    auto text = readBoundedFile(settings_.cacheFile, kConfigJsonLimits.maxBytes, &tooLarge);
    if (!text) return setAside(tooLarge ? "larger than " + std::to_string(kConfigJsonLimits.maxBytes) + " bytes" : "unreadable");
    ConfigRead read = readConfigKeyByKey(*text);
    if (!read.values) return setAside(read.problem);
    if (!read.notes.empty()) {
        // Keep what can be used; the file is written back with only that, so it is good again.
        for (auto& note : read.notes) out.notes.emplace_back(engine::LogLevel::Error, "Remote config cache: " + note);
        writeCache(settings_.cacheFile, *read.values, out.notes);
    }
    out.origin = ConfigOrigin::Cached;
    out.values = std::move(*read.values);
}

void HttpRemoteConfig::acceptAnswer(const std::string& body, Outcome& out) const {
    ConfigRead read = readConfigKeyByKey(body);
    // An answer that is no usable object counts as a failed fetch, so the cache is tried.
    if (!read.values) {
        out.notes.emplace_back(engine::LogLevel::Error, "Remote config response rejected: " + read.problem);
        fallBackToCache(out);
        return;
    }
    for (auto& note : read.notes) out.notes.emplace_back(engine::LogLevel::Error, "Remote config response: " + note);
    out.origin = ConfigOrigin::Remote;
    // The answer replaces the values as a whole. A key it lacks or has wrong is not filled in from
    // the cache, and its readers get their fallback.
    out.values = std::move(*read.values);
    if (!settings_.cacheFile.empty()) writeCache(settings_.cacheFile, out.values, out.notes);
}

void HttpRemoteConfig::noteFailure(Outcome& out, engine::LogLevel level, const std::string& why) const {
    out.notes.emplace_back(level, "Remote config fetch failed: " + why + " (" + engine::data::cutText(settings_.url, 200) + ")");
    fallBackToCache(out);
}

// Null without a world or when the world has no tape; the callers treat that as neither recording
// nor replaying.
engine::AnswerTape* HttpRemoteConfig::tape() const {
    return world_ ? world_->findService<engine::AnswerTape>() : nullptr;
}

// The outcomes due in this frame: the worker's, or while replaying, the tape's.
std::vector<HttpRemoteConfig::Outcome> HttpRemoteConfig::takeDone(engine::AnswerTape* t) {
    std::vector<Outcome> done;
    if (!t || !t->replaying()) {
        {
            std::lock_guard lock(inboxMutex_);
            // Swapping keeps the lock short: the worker can deliver again while the lines are
            // cleaned below.
            done.swap(inbox_);
        }
        // The lines quote what the server sent (a parse error quotes its last bytes): only
        // valid UTF-8 goes on to the log and the tape.
        for (Outcome& out : done)
            for (auto& note : out.notes) note.second = engine::data::validUtf8(note.second);
        return done;
    }
    for (const std::string& line : t->due("remote-config")) {
        // Caught per line, so one unusable record is logged and skipped while the others still
        // count.
        try {
            auto j = nlohmann::json::parse(line);
            Outcome out;
            out.origin = static_cast<ConfigOrigin>(j.at("origin").get<int>());
            out.values = j.at("values");
            for (auto& n : j.at("notes"))
                out.notes.emplace_back(static_cast<engine::LogLevel>(n.at(0).get<int>()), n.at(1).get<std::string>());
            done.push_back(std::move(out));
        } catch (const std::exception& e) {
            engine::logError(std::string("Remote config: recorded answer not usable: ") + e.what());
        }
    }
    return done;
}

// Writes the fields takeDone reads back: origin as a number, the values, and the notes as pairs of
// level and text. The two have to change together.
void HttpRemoteConfig::noteOnTape(engine::AnswerTape& t, const std::vector<Outcome>& done) const {
    for (const Outcome& out : done) {
        nlohmann::json notes = nlohmann::json::array();
        for (auto& [level, text] : out.notes) notes.push_back({static_cast<int>(level), text});
        const nlohmann::json answer{{"origin", static_cast<int>(out.origin)}, {"values", out.values}, {"notes", notes}};
        // With `replace`, dump() puts a replacement character where a string is not valid UTF-8;
        // by default it would throw.
        t.note("remote-config", answer.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    }
}

void HttpRemoteConfig::Update() {
    engine::AnswerTape* t = tape();
    std::vector<Outcome> done = takeDone(t);
    // Recorded before the loop, which moves the values out of the outcomes.
    if (t && !t->replaying()) noteOnTape(*t, done);
    for (auto& out : done) {
        // Cleared before the event is raised, so a handler may start the next fetch from within
        // it.
        fetching_ = false;
        for (auto& [level, text] : out.notes) engine::log(level, text);
        origin_ = out.origin;
        // Stored before the event, so handlers that call the getters see the new values.
        values_ = std::move(out.values);
        FetchCompleted.raise(ConfigResponse{origin_});
    }
}

// The getters read what the last Update() stored. After a fetch with neither an answer nor a cache
// that is an empty object, and callers get their own fallbacks.
std::string HttpRemoteConfig::GetString(std::string_view key, std::string_view fallback) const {
    return configString(values_, key, fallback);
}
std::int32_t HttpRemoteConfig::GetInt(std::string_view key, std::int32_t fallback) const {
    return configInt(values_, key, fallback);
}
bool HttpRemoteConfig::GetBool(std::string_view key, bool fallback) const { return configBool(values_, key, fallback); }

}  // namespace zavtik
