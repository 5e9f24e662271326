#pragma once
// Helpers for the remote configuration client's tests: a temporary directory, a server on
// 127.0.0.1 answering /config as a test says, and a bounded wait for a fetch's outcome.
#include <gtest/gtest.h>
#include <httplib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include "services/remote_config_http.h"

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
        thread = std::thread([this] { server.listen_after_bind(); });
        for (int i = 0; i < 2000 && !server.is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~RawServer() {
        server.stop();
        thread.join();
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port) + "/config"; }
};

// Fetches and waits (bounded) for the outcome to be handed over by Update().
inline ConfigOrigin fetchAndWait(HttpRemoteConfig& client, int* completions = nullptr) {
    std::optional<ConfigOrigin> got;
    auto id = client.FetchCompleted.add([&](const ConfigResponse& r) { got = r.requestOrigin; });
    client.FetchConfigs(UserAttributes{}, AppAttributes{});
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!got && std::chrono::steady_clock::now() < until) {
        client.Update();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    client.FetchCompleted.removeId(id);
    if (completions) ++*completions;
    if (!got) ADD_FAILURE() << "no completion within 10 s";
    return got.value_or(ConfigOrigin::Default);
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
