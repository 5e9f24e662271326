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
#include <string>

#include "engine/core/answer_tape.h"
#include "engine/data/json_reader.h"
#include "services/remote_config_document.h"
#include "services/remote_config_http.h"

namespace zavtik {
namespace {

// One fetch in flight. It holds its client weakly: the answer of a client that has gone
// (the world ended while the browser fetched) finds the link expired and is dropped.
struct Request {
    std::weak_ptr<HttpRemoteConfig*> client;
    std::string body;
};

bool usableAddress(const std::string& url) {
    static const std::regex re(R"(^https?://[^/?#]+[^#]*$)", std::regex::icase);
    return std::regex_match(url, re);
}

}  // namespace

HttpRemoteConfig::~HttpRemoteConfig() = default;  // link_ expires with it

void HttpRemoteConfig::FetchConfigs(const UserAttributes& user, const AppAttributes& app) {
    if (fetching_) {
        engine::logInfo("Remote config: a fetch is already running");
        return;
    }
    fetching_ = true;
    if (auto* t = tape(); t && t->replaying()) return;  // the answer is on the tape
    if (!usableAddress(settings_.url)) {
        Outcome out;
        out.notes.emplace_back(engine::LogLevel::Error,
                               "Remote config address not usable: " + engine::data::cutText(settings_.url, 200));
        fallBackToCache(out);
        inbox_.push_back(std::move(out));
        return;
    }
    auto* request = new Request{link_, attributeRecords(user, app).dump()};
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
        const std::shared_ptr<HttpRemoteConfig*> link = req->client.lock();
        if (!link) return;
        HttpRemoteConfig* self = *link;
        Outcome out;
        try {
            if (answer.size() > kMaxConfigBodyBytes) {
                self->noteFailure(out, engine::LogLevel::Error,
                                  "the answer is larger than " + std::to_string(kMaxConfigBodyBytes) + " bytes; not read");
            } else if (status == 0) {
                self->noteFailure(out, engine::LogLevel::Info,
                                  "no whole answer within " + std::to_string(self->settings_.timeout.count()) +
                                      " ms or no connection");
            } else if (status != 200) {
                self->noteFailure(out, engine::LogLevel::Info, "status " + std::to_string(status));
            } else {
                self->acceptAnswer(answer, out);
            }
        } catch (const std::exception& e) {
            out = Outcome{};
            out.notes.emplace_back(engine::LogLevel::Error, std::string("Remote config fetch failed: ") + e.what());
            self->fallBackToCache(out);
        }
        self->inbox_.push_back(std::move(out));
    };
    attr.onsuccess = done;
    attr.onerror = done;
    emscripten_fetch(&attr, settings_.url.c_str());
}

}  // namespace zavtik
#endif
