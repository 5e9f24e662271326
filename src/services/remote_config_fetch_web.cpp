// The remote configuration client's transport in the browser: the same POST of the attribute
// records, sent with the browser's fetch (emscripten_fetch) instead of a worker thread, with
// the same one deadline (the fetch's time-out). The answer is judged as on the desktop (the
// body bound, status 200, key-by-key reading, the cache file on success, the cache or the
// defaults otherwise) when the browser hands it over between two frames; the outcome then
// waits in the inbox for Update(), as the worker's does (and is taped and replayed there). The page's
// own origin serves the settings (web/shell.js sets ZAVTIK_CONFIG_URL), so no cross-origin
// request is needed. The desktop build compiles nothing here.
#ifdef __EMSCRIPTEN__
#include <emscripten/fetch.h>

#include <cstring>
#include <memory>
#include <regex>
#include <set>

#include "engine/core/answer_tape.h"
#include "engine/data/json_reader.h"
#include "services/remote_config_document.h"
#include "services/remote_config_http.h"

namespace zavtik {
namespace {

// Clients still alive: an answer for one that is gone is dropped.
std::set<const HttpRemoteConfig*>& liveClients() {
    static std::set<const HttpRemoteConfig*> s;
    return s;
}

struct Request {
    HttpRemoteConfig* client;
    std::string body;
};

bool usableAddress(const std::string& url) {
    static const std::regex re(R"(^https?://[^/?#]+[^#]*$)", std::regex::icase);
    return std::regex_match(url, re);
}

}  // namespace

HttpRemoteConfig::~HttpRemoteConfig() { liveClients().erase(this); }

void HttpRemoteConfig::FetchConfigs(const UserAttributes& user, const AppAttributes& app) {
    if (fetching_) {
        engine::logInfo("Remote config: a fetch is already running");
        return;
    }
    liveClients().insert(this);
    fetching_ = true;
    if (auto* tape = engine::answerTape(); tape && tape->replaying()) return;  // the answer is on the tape
    auto finish = [](HttpRemoteConfig* self, Outcome out) { self->inbox_.push_back(std::move(out)); };
    if (!usableAddress(settings_.url)) {
        Outcome out;
        out.notes.emplace_back(engine::LogLevel::Error,
                               "Remote config address not usable: " + engine::data::cutText(settings_.url, 200));
        fallBackToCache(out);
        finish(this, std::move(out));
        return;
    }
    auto* request = new Request{this, attributeRecords(user, app).dump()};
    emscripten_fetch_attr_t attr;
    emscripten_fetch_attr_init(&attr);
    std::strcpy(attr.requestMethod, "POST");
    attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
    static const char* const headers[] = {"Content-Type", "application/json", nullptr};
    attr.requestHeaders = headers;
    attr.requestData = request->body.data();
    attr.requestDataSize = request->body.size();
    attr.timeoutMSecs = static_cast<unsigned long>(settings_.timeout.count());
    attr.userData = request;
    auto done = [](emscripten_fetch_t* f) {
        std::unique_ptr<Request> req(static_cast<Request*>(f->userData));
        const unsigned short status = f->status;
        std::string answer(f->data ? f->data : "", f->data ? static_cast<std::size_t>(f->numBytes) : 0);
        emscripten_fetch_close(f);
        HttpRemoteConfig* self = req->client;
        if (!liveClients().count(self)) return;
        try {
            Outcome out;
            const std::string where = " (" + engine::data::cutText(self->settings_.url, 200) + ")";
            auto failed = [&](engine::LogLevel level, const std::string& why) {
                out.notes.emplace_back(level, "Remote config fetch failed: " + why + where);
                self->fallBackToCache(out);
            };
            if (answer.size() > kMaxConfigBodyBytes) {
                failed(engine::LogLevel::Error,
                       "the answer is larger than " + std::to_string(kMaxConfigBodyBytes) + " bytes; not read");
            } else if (status == 0) {
                failed(engine::LogLevel::Info, "no whole answer within " +
                                                   std::to_string(self->settings_.timeout.count()) + " ms or no connection");
            } else if (status != 200) {
                failed(engine::LogLevel::Info, "status " + std::to_string(status));
            } else if (ConfigRead read = readConfigKeyByKey(answer); !read.values) {
                out.notes.emplace_back(engine::LogLevel::Error, "Remote config response rejected: " + read.problem);
                self->fallBackToCache(out);
            } else {
                for (auto& note : read.notes)
                    out.notes.emplace_back(engine::LogLevel::Error, "Remote config response: " + note);
                out.origin = ConfigOrigin::Remote;
                out.values = std::move(*read.values);
                if (!self->settings_.cacheFile.empty()) {
                    std::string error;
                    if (!writeFileAtomically(self->settings_.cacheFile, out.values.dump(2) + "\n", &error))
                        out.notes.emplace_back(engine::LogLevel::Error, "Remote config cache not written: " + error);
                }
            }
            self->inbox_.push_back(std::move(out));
        } catch (const std::exception& e) {
            Outcome out;
            out.notes.emplace_back(engine::LogLevel::Error, std::string("Remote config fetch failed: ") + e.what());
            self->fallBackToCache(out);
            self->inbox_.push_back(std::move(out));
        }
    };
    attr.onsuccess = done;
    attr.onerror = done;
    emscripten_fetch(&attr, settings_.url.c_str());
}

}  // namespace zavtik
#endif
