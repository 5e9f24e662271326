#pragma once
// Helpers for the remote configuration client's tests: a temporary directory, a server on
// 127.0.0.1 answering /config as a test says (one that holds its answer until the test lets
// it go), and a bounded wait for a fetch's outcome.
#include <gtest/gtest.h>
#include <httplib.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "services/remote_config_http.h"
#include "services/remote_config_server.h"

namespace zavtik {


inline const char* kGood = R"({"ADS_BannerID": "b1", "ADS_Source": 4, "Is_interstital_Alter": true, "Version": "1.0.4"})";

// A directory of its own under the system's temporary one, removed at the end.
struct TempDir {
    std::filesystem::path path;
    TempDir() {
        path = std::filesystem::temp_directory_path() /
               ("zavtik_remote_" + std::to_string(::getpid()) + "_" + std::to_string(counter()++));
        std::filesystem::create_directories(path);
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    std::string file(const char* name) const { return (path / name).string(); }
    void write(const char* name, const std::string& text) const { std::ofstream(path / name) << text; }
    static int& counter() {
        static int n = 0;
        return n;
    }
};

// A raw server on 127.0.0.1 answering /config with whatever a test says, stopped at the end.
struct RawServer {
    httplib::Server server;
    std::thread thread;
    int port = -1;
    explicit RawServer(httplib::Server::Handler handler) {
        server.Post("/config", std::move(handler));
        port = server.bind_to_any_port("127.0.0.1");
        thread = listenInBackground(server);
    }
    ~RawServer() {
        server.stop();
        thread.join();
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port) + "/config"; }
};

// A server whose answer (kGood) waits at a gate until the test opens it, or until the server
// ends: a fetch against it can only end by that answer, the deadline or a cancel.
class GatedServer {
public:
    ~GatedServer() { openGate(); }  // before `server_` stops, which waits for its handlers
    std::string url() const { return server_.url(); }
    void openGate() {
        std::lock_guard lock(mutex_);
        open_ = true;
        wake_.notify_all();
    }
    // Waits until a request has come in (and is held at the gate, unless it is open).
    void awaitRequest() {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [&] { return arrived_ > 0; });
    }
    int requests() {
        std::lock_guard lock(mutex_);
        return arrived_;
    }

private:
    void hold() {
        std::unique_lock lock(mutex_);
        ++arrived_;
        wake_.notify_all();
        wake_.wait(lock, [&] { return open_; });
    }
    std::mutex mutex_;
    std::condition_variable wake_;
    bool open_ = false;
    int arrived_ = 0;
    RawServer server_{[this](const httplib::Request&, httplib::Response& res) {
        hold();
        res.set_content(kGood, "application/json");
    }};
};

// Hands over (a bounded wait) the outcome of the fetch in flight.
inline std::optional<ConfigOrigin> awaitCompletion(HttpRemoteConfig& client) {
    std::optional<ConfigOrigin> got;
    auto id = client.FetchCompleted.add([&](const ConfigResponse& r) { got = r.requestOrigin; });
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!got && std::chrono::steady_clock::now() < until) {
        client.Update();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    client.FetchCompleted.removeId(id);
    if (!got) ADD_FAILURE() << "no completion within 10 s";
    return got;
}

// Fetches and waits (bounded) for the outcome to be handed over by Update().
inline ConfigOrigin fetchAndWait(HttpRemoteConfig& client) {
    client.FetchConfigs(UserAttributes{}, AppAttributes{});
    return awaitCompletion(client).value_or(ConfigOrigin::Default);
}

inline RemoteConfigSettings settingsFor(const std::string& url, const TempDir& dir) {
    RemoteConfigSettings s;
    s.url = url;
    s.timeout = std::chrono::milliseconds(2000);
    s.cacheFile = dir.file(kRemoteConfigCacheName);
    return s;
}

// A port nothing listens on any more.
inline int closedPort() {
    RawServer s([](const httplib::Request&, httplib::Response&) {});
    return s.port;
}

}  // namespace zavtik
