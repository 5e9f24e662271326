#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "engine/core/log.h"
#include "services/remote_config_document.h"
#include "services/remote_config_http.h"
#include "services/remote_config_server.h"

namespace zavtik {
namespace {

namespace fs = std::filesystem;

const char* kGood = R"({"ADS_BannerID": "b1", "ADS_Source": 4, "Is_interstital_Alter": true, "Version": "1.0.4"})";

// A directory of its own under the system's temporary one, removed at the end.
struct TempDir {
    fs::path path;
    TempDir() {
        path = fs::temp_directory_path() /
               ("zavtik_remote_" + std::to_string(::getpid()) + "_" + std::to_string(counter()++));
        fs::create_directories(path);
    }
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(path, ec);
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
ConfigOrigin fetchAndWait(HttpRemoteConfig& client, int* completions = nullptr) {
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

RemoteConfigSettings settingsFor(const std::string& url, const TempDir& dir) {
    RemoteConfigSettings s;
    s.url = url;
    s.timeout = std::chrono::milliseconds(2000);
    s.cacheFile = dir.file(kRemoteConfigCacheName);
    return s;
}

// A port nothing listens on any more.
int closedPort() {
    RawServer s([](const httplib::Request&, httplib::Response&) {});
    return s.port;
}

TEST(RemoteConfigClient, ThreeOriginsRemoteThenCachedThenDefaults) {
    TempDir dir;
    dir.write("config.json", kGood);
    int port = -1;
    {
        RemoteConfigServer server(dir.file("config.json"));
        port = server.start(0);
        ASSERT_GT(port, 0);
        HttpRemoteConfig client(settingsFor("http://127.0.0.1:" + std::to_string(port) + "/config", dir));
        EXPECT_EQ(client.Origin(), ConfigOrigin::Default);
        EXPECT_EQ(fetchAndWait(client), ConfigOrigin::Remote);
        EXPECT_EQ(client.Origin(), ConfigOrigin::Remote);
        EXPECT_EQ(client.GetString("ADS_BannerID", "x"), "b1");
        EXPECT_EQ(client.GetInt("ADS_Source", 0), 4);
        EXPECT_TRUE(client.GetBool("Is_interstital_Alter", false));
        EXPECT_EQ(client.GetString("ADS_FB_RewardedID", "fallback"), "fallback");  // missing: the default
        EXPECT_EQ(client.GetInt("Version", 9), 9);                                 // another type: the default
        // The attribute records went along with every field at zero.
        EXPECT_EQ(nlohmann::json::parse(server.lastRequestBody()),
                  nlohmann::json::parse(R"({"user":{"expansionFlag":false},
                                            "app":{"level":0,"score":0,"appVersion":""}})"));
        EXPECT_TRUE(fs::exists(dir.file(kRemoteConfigCacheName)));
        server.stop();
    }
    // The next launch finds no server: the values of the last launch, marked cached.
    engine::LogCapture cap;
    HttpRemoteConfig offline(settingsFor("http://127.0.0.1:" + std::to_string(port) + "/config", dir));
    EXPECT_EQ(fetchAndWait(offline), ConfigOrigin::Cached);
    EXPECT_EQ(offline.GetString("ADS_BannerID", ""), "b1");
    EXPECT_TRUE(cap.contains("Remote config fetch failed: "));
    EXPECT_FALSE(cap.contains("ERROR"));
    for (auto& l : cap.lines()) EXPECT_EQ(l.level, engine::LogLevel::Info) << l.text;  // offline is no error

    // No cache either: defaults, and every read gives its default.
    TempDir fresh;
    HttpRemoteConfig first(settingsFor("http://127.0.0.1:" + std::to_string(port) + "/config", fresh));
    EXPECT_EQ(fetchAndWait(first), ConfigOrigin::Default);
    EXPECT_EQ(first.GetString("ADS_BannerID", "d"), "d");
    EXPECT_EQ(first.GetInt("ADS_Source", 5), 5);
}

TEST(RemoteConfigClient, BadResponsesAreRejectedAndTheCacheKept) {
    struct Case {
        const char* name;
        int status;
        const char* body;
        bool logsError;
    };
    const Case cases[] = {
        {"not JSON", 200, "{\"ADS_Source\": ", true},
        {"an array", 200, "[1, 2]", true},
        {"an unknown key", 200, R"({"ADS_Source": 1, "Colour": "red"})", true},
        {"an int given as text", 200, R"({"AdFrequency": "2"})", true},
        {"a fraction for an int", 200, R"({"AdFrequency": 2.5})", true},
        {"an int beyond 32 bits", 200, R"({"CurentBannerADS": 4294967296})", true},
        {"a number for a bool", 200, R"({"Is_interstital_Alter": 1})", true},
        {"null for a string", 200, R"({"Version": null})", true},
        {"a server error", 500, kGood, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string cached = R"({"ADS_BannerID": "from-last-time"})";
        dir.write(kRemoteConfigCacheName, cached);
        RawServer server([&](const httplib::Request&, httplib::Response& res) {
            res.status = c.status;
            res.set_content(c.body, "application/json");
        });
        HttpRemoteConfig client(settingsFor(server.url(), dir));
        engine::LogCapture cap;
        EXPECT_EQ(fetchAndWait(client), ConfigOrigin::Cached);
        EXPECT_EQ(client.GetString("ADS_BannerID", ""), "from-last-time");
        EXPECT_EQ(*readWholeFile(dir.file(kRemoteConfigCacheName)), cached);
        EXPECT_EQ(cap.contains("Remote config response rejected: "), c.logsError);
    }
}

TEST(RemoteConfigClient, ABrokenCacheCountsAsNone) {
    TempDir dir;
    dir.write(kRemoteConfigCacheName, "{\"ADS_Source\": \"four\"}");
    HttpRemoteConfig client(settingsFor("http://127.0.0.1:" + std::to_string(closedPort()) + "/config", dir));
    engine::LogCapture cap;
    EXPECT_EQ(fetchAndWait(client), ConfigOrigin::Default);
    EXPECT_TRUE(cap.contains("Remote config cache ignored"));
}

TEST(RemoteConfigClient, ASlowServerTimesOutAndTheGameGoesOn) {
    TempDir dir;
    RawServer server([](const httplib::Request&, httplib::Response& res) {
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
        res.set_content(kGood, "application/json");
    });
    auto settings = settingsFor(server.url(), dir);
    settings.timeout = std::chrono::milliseconds(200);
    HttpRemoteConfig client(settings);
    int raised = 0;
    client.FetchCompleted.add([&](const ConfigResponse&) { ++raised; });
    const auto start = std::chrono::steady_clock::now();
    client.FetchConfigs(UserAttributes{}, AppAttributes{});
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(150));  // returns at once
    EXPECT_TRUE(client.fetching());
    client.FetchConfigs(UserAttributes{}, AppAttributes{});  // one at a time: ignored
    EXPECT_EQ(raised, 0);                                     // nothing without Update()
    EXPECT_EQ(fetchAndWait(client), ConfigOrigin::Default);
    EXPECT_EQ(raised, 1);
}

// https with a certificate made for the test: trusted when it is the given root, refused
// against the system's roots (verification is on).
TEST(RemoteConfigClient, HttpsVerifiesTheServerCertificate) {
    TempDir dir;
    const std::string cert = dir.file("cert.pem"), key = dir.file("key.pem");
    const std::string make = "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 "
                             "-addext subjectAltName=IP:127.0.0.1 -keyout '" + key + "' -out '" + cert +
                             "' >/dev/null 2>&1";
    if (std::system(make.c_str()) != 0) GTEST_SKIP() << "no openssl command to make a test certificate";
    httplib::SSLServer server(cert.c_str(), key.c_str());
    ASSERT_TRUE(server.is_valid());
    server.Post("/config", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(kGood, "application/json");
    });
    const int port = server.bind_to_any_port("127.0.0.1");
    std::thread t([&] { server.listen_after_bind(); });
    for (int i = 0; i < 2000 && !server.is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const std::string url = "https://127.0.0.1:" + std::to_string(port) + "/config";

    auto trusted = settingsFor(url, dir);
    trusted.caCertFile = cert;
    HttpRemoteConfig good(trusted);
    EXPECT_EQ(fetchAndWait(good), ConfigOrigin::Remote);
    EXPECT_EQ(good.GetString("Version", ""), "1.0.4");

    TempDir other;
    HttpRemoteConfig untrusted(settingsFor(url, other));
    engine::LogCapture cap;
    EXPECT_EQ(fetchAndWait(untrusted), ConfigOrigin::Default);
    EXPECT_TRUE(cap.contains("Remote config fetch failed: "));
    server.stop();
    t.join();
}

TEST(RemoteConfigClient, SettingsComeFromTheFileThenTheEnvironment) {
    TempDir dir;
    dir.write("remote_config.json", R"({"url": "https://config.example.invalid/c", "timeoutSeconds": 1.5,
                                        "caCertFile": "/tmp/ca.pem"})");
    ::unsetenv("ZAVTIK_CONFIG_URL");
    auto s = loadRemoteConfigSettings(dir.file("remote_config.json"), dir.path.string());
    EXPECT_EQ(s.url, "https://config.example.invalid/c");
    EXPECT_EQ(s.timeout, std::chrono::milliseconds(1500));
    EXPECT_EQ(s.caCertFile, "/tmp/ca.pem");
    EXPECT_EQ(s.cacheFile, dir.file(kRemoteConfigCacheName));

    ::setenv("ZAVTIK_CONFIG_URL", "http://127.0.0.1:9/other", 1);
    EXPECT_EQ(loadRemoteConfigSettings(dir.file("remote_config.json"), "").url, "http://127.0.0.1:9/other");
    ::unsetenv("ZAVTIK_CONFIG_URL");

    EXPECT_EQ(loadRemoteConfigSettings(dir.file("missing.json"), "").url, "http://127.0.0.1:8642/config");
    dir.write("bad.json", "[");
    engine::LogCapture cap;
    EXPECT_EQ(loadRemoteConfigSettings(dir.file("bad.json"), "").url, "http://127.0.0.1:8642/config");
    EXPECT_TRUE(cap.contains("not a JSON object"));
}

TEST(RemoteConfigClient, TheShippedFilesAreGoodConfigurations) {
    auto example = readWholeFile(ZV_SOURCE_DIR "/data/remote_config_example.json");
    ASSERT_TRUE(example);
    auto check = checkConfigDocument(*example);
    ASSERT_TRUE(check.values) << check.problem;
    EXPECT_EQ(check.values->size(), kRemoteConfigKeys.size());  // every key, so the example shows them all
    ::unsetenv("ZAVTIK_CONFIG_URL");
    EXPECT_EQ(loadRemoteConfigSettings(ZV_SOURCE_DIR "/data/remote_config.json", "").url,
              "http://127.0.0.1:8642/config");
}

TEST(RemoteConfigServer, AnswersOnlyWithAGoodFile) {
    TempDir dir;
    dir.write("config.json", R"({"Colour": "red"})");
    RemoteConfigServer server(dir.file("config.json"));
    const int port = server.start(0);
    ASSERT_GT(port, 0);
    httplib::Client client("127.0.0.1", port);
    client.set_connection_timeout(2);
    client.set_read_timeout(2);
    engine::LogCapture cap;
    auto bad = client.Post("/config", "{}", "application/json");
    ASSERT_TRUE(bad);
    EXPECT_EQ(bad->status, 500);
    EXPECT_TRUE(cap.contains("unknown key \"Colour\""));
    dir.write("config.json", kGood);  // read again on every request
    auto good = client.Post("/config", "{}", "application/json");
    ASSERT_TRUE(good);
    EXPECT_EQ(good->status, 200);
    EXPECT_EQ(nlohmann::json::parse(good->body), nlohmann::json::parse(kGood));
    EXPECT_EQ(server.requests(), 2);
}

}  // namespace
}  // namespace zavtik
