#pragma once
// The remote configuration client: POSTs the attribute records as JSON to a configured
// address (http or https, certificates verified), applies the answer key by key (unknown keys
// ignored, a value of the wrong type or bounds gives that key's default; each logged), keeps
// what it applied in a cache file, and reports where the values came from:
//   remote   - an answer in this launch that is a JSON object (written to the cache);
//   cached   - no such answer, but the cache holds one from an earlier launch;
//   defaults - neither: every read gives its default.
// The request runs on a worker thread the client owns, with one overall deadline (the
// timeout): a server that stalls or trickles is cut off when it passes, and the answer is
// bounded while it is read (headers by size and lines, the body by size; a longer one is
// dropped unread). The destructor cancels a fetch in flight at once and joins the worker. A
// cache file that cannot be read as a configuration is moved aside under a dated name. The
// cache is written whole or not at all (removeLeftoverTemporaries: what a killed write left
// behind is removed when the next client is made).
// The outcome waits in a queue until the main thread's Update(), where the values change and
// FetchCompleted is raised. The worker never touches the values the game reads.
// While the world's answer tape records, Update() notes each outcome; while it replays, the
// outcomes come from the tape and no request is made.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/remote_config.h"
#include "engine/core/answer_tape.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "services/remote_config_settings.h"

namespace zavtik {

// One request and what came back of it (remote_config_http.cpp).
struct ConfigExchange;

// The body sent with a fetch: {"user": {...}, "app": {...}}.
nlohmann::json attributeRecords(const UserAttributes& user, const AppAttributes& app);

class HttpRemoteConfig : public IRemoteConfig {
public:
    // `world`: the world whose answer tape it follows (nullptr: none); it must outlive the client.
    explicit HttpRemoteConfig(RemoteConfigSettings settings, engine::World* world = nullptr);
    ~HttpRemoteConfig() override;  // cancels a fetch in flight and waits for its thread to end
    HttpRemoteConfig(const HttpRemoteConfig&) = delete;
    HttpRemoteConfig& operator=(const HttpRemoteConfig&) = delete;

    void FetchConfigs(const UserAttributes& user, const AppAttributes& app) override;
    std::string GetString(std::string_view key, std::string_view fallback = {}) const override;
    std::int32_t GetInt(std::string_view key, std::int32_t fallback = 0) const override;
    bool GetBool(std::string_view key, bool fallback = false) const override;
    ConfigOrigin Origin() const override { return origin_; }
    void Update() override;

    bool fetching() const { return fetching_; }

private:
    struct Outcome {
        ConfigOrigin origin = ConfigOrigin::Default;
        nlohmann::json values = nlohmann::json::object();
        std::vector<std::pair<engine::LogLevel, std::string>> notes;  // logged on the main thread
    };
    // Worker thread (the browser build: the main thread, between two frames).
    Outcome fetch(const std::string& body);
    void sendBeforeDeadline(ConfigExchange& exchange);
    // An answer that is a configuration: applied key by key and kept in the cache.
    void acceptAnswer(const std::string& body, Outcome& out) const;
    // A fetch that brought nothing usable: the note, then the cache or the defaults.
    void noteFailure(Outcome& out, engine::LogLevel level, const std::string& why) const;
    void fallBackToCache(Outcome& out) const;
    bool cancelled() const;

    // Main thread.
    engine::AnswerTape* tape() const;
    std::vector<Outcome> takeDone(engine::AnswerTape* tape);
    void noteOnTape(engine::AnswerTape& tape, const std::vector<Outcome>& done) const;

    const RemoteConfigSettings settings_;
    engine::World* const world_;
    // Main thread only.
    ConfigOrigin origin_ = ConfigOrigin::Default;
    nlohmann::json values_ = nlohmann::json::object();
    bool fetching_ = false;
    std::thread worker_;
    // Handed from the worker to the main thread.
    std::mutex inboxMutex_;
    std::vector<Outcome> inbox_;
    // Cancelling a fetch (the destructor) wakes the worker's deadline watch.
    mutable std::mutex cancelMutex_;
    std::condition_variable cancelWake_;
    bool cancelled_ = false;
#ifdef __EMSCRIPTEN__
    // The browser's fetch answers between two frames: an answer whose client has gone finds
    // this link expired and is dropped.
    std::shared_ptr<HttpRemoteConfig*> link_ = std::make_shared<HttpRemoteConfig*>(this);
#endif
};

// The longest answer body read; a longer one is dropped as it arrives.
inline constexpr std::size_t kMaxConfigBodyBytes = 64u << 10;
// The status lines and headers of an answer, all of their blocks together: at most this many
// bytes and lines. A longer header block is dropped as it arrives.
inline constexpr std::size_t kMaxConfigHeaderBytes = 16u << 10;
inline constexpr std::size_t kMaxConfigHeaderLines = 64;

}  // namespace zavtik
