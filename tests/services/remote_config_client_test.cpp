#include <gtest/gtest.h>
#include <httplib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/core/answer_tape.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "remote_config_fixture.h"
#include "services/notification_schedule.h"
#include "services/remote_config_document.h"
#include "services/remote_config_http.h"
#include "services/remote_config_server.h"

namespace zavtik {

namespace fs = std::filesystem;

TEST(RemoteConfigClient, ThreeOriginsRemoteThenCachedThenDefaults) {
    TempDir dir;
    dir.write("config.json", kGood);
    int port = -1;
    {
        RemoteConfigServer server(dir.file("config.json"));
        // Port 0 lets the system pick a free port, and start() returns the one chosen.
        port = server.start(0);
        ASSERT_GT(port, 0);
        HttpRemoteConfig client(settingsFor("http://127.0.0.1:" + std::to_string(port) + "/config", dir));
        EXPECT_EQ(client.Origin(), ConfigOrigin::Default);
        // This fetch also writes the cache that the offline client below depends on.
        EXPECT_EQ(fetchAndWait(client), ConfigOrigin::Remote);
        EXPECT_EQ(client.Origin(), ConfigOrigin::Remote);
        EXPECT_EQ(client.GetString("ADS_BannerID", "x"), "b1");
        EXPECT_EQ(client.GetInt("ADS_Source", 0), 4);
        EXPECT_TRUE(client.GetBool("Is_interstital_Alter", false));
        EXPECT_EQ(client.GetString("ADS_FB_RewardedID", "fallback"), "fallback");  // missing: the default
        // "Version" is the text "1.0.4" in the document; reading it as an integer gives the
        // caller's 9 instead of a partial conversion to 1.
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
    // Same port and same directory as before: the connection fails, but the cache file is still
    // there.
    HttpRemoteConfig offline(settingsFor("http://127.0.0.1:" + std::to_string(port) + "/config", dir));
    EXPECT_EQ(fetchAndWait(offline), ConfigOrigin::Cached);
    EXPECT_EQ(offline.GetString("ADS_BannerID", ""), "b1");
    EXPECT_TRUE(cap.contains("Remote config fetch failed: "));
    EXPECT_FALSE(cap.contains("ERROR"));
    for (auto& l : cap.lines()) EXPECT_EQ(l.level, engine::LogLevel::Info) << l.text;  // offline is no error

    // No cache either: defaults, and every read gives its default.
    TempDir fresh;
    // Only the directory differs from the offline client, so the change from Cached to Default is
    // due to the missing cache.
    HttpRemoteConfig first(settingsFor("http://127.0.0.1:" + std::to_string(port) + "/config", fresh));
    EXPECT_EQ(fetchAndWait(first), ConfigOrigin::Default);
    EXPECT_EQ(first.GetString("ADS_BannerID", "d"), "d");
    EXPECT_EQ(first.GetInt("ADS_Source", 5), 5);
}

// The fetch runs behind the frames: FetchConfigs returns while the server still holds its
// answer, a second fetch meanwhile is ignored, and nothing is handed over until the answer is in.
TEST(RemoteConfigClient, AFetchRunsBehindTheFramesOneAtATime) {
    TempDir dir;
    GatedServer server;
    auto settings = settingsFor(server.url(), dir);
    settings.timeout = std::chrono::seconds(60);  // only the answer ends this fetch
    HttpRemoteConfig client(settings);
    int raised = 0;
    client.FetchCompleted.add([&](const ConfigResponse&) { ++raised; });
    engine::LogCapture cap;
    client.FetchConfigs(UserAttributes{}, AppAttributes{});  // returns with the answer held
    server.awaitRequest();
    EXPECT_TRUE(client.fetching());
    client.FetchConfigs(UserAttributes{}, AppAttributes{});  // one at a time: ignored
    EXPECT_TRUE(cap.contains("Remote config: a fetch is already running"));
    client.Update();
    EXPECT_EQ(raised, 0);  // nothing has come back yet
    server.openGate();
    EXPECT_EQ(awaitCompletion(client), ConfigOrigin::Remote);
    EXPECT_EQ(raised, 1);
    EXPECT_FALSE(client.fetching());
    EXPECT_EQ(server.requests(), 1);  // the ignored fetch sent nothing
}

TEST(RemoteConfigClient, AnAnswerHeldPastTheDeadlineLeavesTheDefaults) {
    TempDir dir;
    GatedServer server;  // opened only when the test ends
    auto settings = settingsFor(server.url(), dir);
    settings.timeout = std::chrono::milliseconds(200);
    HttpRemoteConfig client(settings);
    engine::LogCapture cap;
    EXPECT_EQ(fetchAndWait(client), ConfigOrigin::Default);
    EXPECT_TRUE(cap.contains("Remote config fetch failed: no whole answer within 200 ms"));
    EXPECT_FALSE(client.fetching());
}

// The world's answer tape: recording notes each outcome as it is handed over; replaying hands
// over the recorded outcome and asks no server.
TEST(RemoteConfigClient, TheWorldsAnswerTapeRecordsAndReplaysTheOutcome) {
    struct Tape : engine::AnswerTape {
        bool replay = false;
        std::vector<std::string> lines;
        bool replaying() const override { return replay; }
        void note(std::string_view channel, std::string_view payload) override {
            if (channel == "remote-config") lines.emplace_back(payload);
        }
        std::vector<std::string> due(std::string_view channel) override {
            return channel == "remote-config" ? std::exchange(lines, {}) : std::vector<std::string>{};
        }
    };
    TempDir dir;
    dir.write("config.json", kGood);
    RemoteConfigServer server(dir.file("config.json"));
    const int port = server.start(0);
    ASSERT_GT(port, 0);
    const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/config";
    engine::World world;
    auto made = std::make_unique<Tape>();
    Tape& tape = *made;
    world.provide<engine::AnswerTape>(std::move(made));
    {
        HttpRemoteConfig recording(settingsFor(url, dir), &world);
        EXPECT_EQ(fetchAndWait(recording), ConfigOrigin::Remote);
    }
    ASSERT_EQ(tape.lines.size(), 1u);
    EXPECT_EQ(server.requests(), 1);

    tape.replay = true;
    TempDir other;
    HttpRemoteConfig replaying(settingsFor(url, other), &world);
    EXPECT_EQ(fetchAndWait(replaying), ConfigOrigin::Remote);
    EXPECT_EQ(replaying.GetString("ADS_BannerID", ""), "b1");
    EXPECT_EQ(server.requests(), 1);  // no request
    EXPECT_FALSE(fs::exists(other.file(kRemoteConfigCacheName)));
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
    std::thread t = listenInBackground(server);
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
    // The second argument is the directory in which the cache file's path is built.
    auto s = loadRemoteConfigSettings(dir.file("remote_config.json"), dir.path.string());
    EXPECT_EQ(s.url, "https://config.example.invalid/c");
    // 1.5 s becomes 1500 ms, so fractions of a second survive the conversion.
    EXPECT_EQ(s.timeout, std::chrono::milliseconds(1500));
    EXPECT_EQ(s.caCertFile, "/tmp/ca.pem");
    EXPECT_EQ(s.cacheFile, dir.file(kRemoteConfigCacheName));

    ::setenv("ZAVTIK_CONFIG_URL", "http://127.0.0.1:9/other", 1);
    // The file still names its own address, so this shows that the environment wins over it.
    EXPECT_EQ(loadRemoteConfigSettings(dir.file("remote_config.json"), "").url, "http://127.0.0.1:9/other");
    ::unsetenv("ZAVTIK_CONFIG_URL");

    // A missing file and, below, an unparsable one both lead to the built-in address.
    EXPECT_EQ(loadRemoteConfigSettings(dir.file("missing.json"), "").url, "http://127.0.0.1:8642/config");
    dir.write("bad.json", "[");
    engine::LogCapture cap;
    EXPECT_EQ(loadRemoteConfigSettings(dir.file("bad.json"), "").url, "http://127.0.0.1:8642/config");
    EXPECT_TRUE(cap.contains("bad.json: not valid JSON"));
}

// The client's own settings file, damaged each way a hand edit can damage it: every case names
// the file and the field, keeps the defaults for what is wrong and the rest of the file.
TEST(RemoteConfigClient, ADamagedSettingsFileNamesTheFileAndFieldAndKeepsDefaults) {
    struct Case {
        const char* name;
        std::string text;
        std::string logged;  // a fragment of the error line, after the file name
        // The address and the timeout expected after loading; 5000 ms is the default for the
        // latter.
        std::string url;
        long long timeoutMs;
    };
    const std::string dflt = "http://127.0.0.1:8642/config";
    // Damage to the document as a whole gives both defaults, even where a good address precedes
    // the break, as in "truncated". Damage to one field costs only that field: a timeout of "5" as
    // text keeps the given address with 5000 ms, and an address of 8642 keeps the given 2 s as
    // 2000 ms. The 1,048,576-character address trips the size limit of the file, while the
    // 5000-character one gets past that and fails the check of the field.
    const Case cases[] = {
        {"truncated", R"({"url": "http://127.0.0.1:9/c", "timeoutSeconds": )", ": not valid JSON", dflt, 5000},
        {"empty", "", ": not valid JSON", dflt, 5000},
        {"not an object", "[5]", ": not a JSON object", dflt, 5000},
        {"deep", std::string(5000, '[') + std::string(5000, ']'), ": nested deeper than", dflt, 5000},
        {"huge", "{\"url\": \"" + std::string(1 << 20, 'h') + "\"}", ": larger than", dflt, 5000},
        {"a timeout as text", R"({"timeoutSeconds": "5", "url": "http://127.0.0.1:9/c"})",
         ": \"timeoutSeconds\" should be a number of seconds from 0.1 to 60, not \"5\"", "http://127.0.0.1:9/c", 5000},
        {"a timeout of 1e15", R"({"timeoutSeconds": 1e15})", ": \"timeoutSeconds\" should be", dflt, 5000},
        {"a timeout of 1e300", R"({"timeoutSeconds": 1e300})", ": \"timeoutSeconds\" should be", dflt, 5000},
        {"a negative timeout", R"({"timeoutSeconds": -1})", ": \"timeoutSeconds\" should be", dflt, 5000},
        {"a zero timeout", R"({"timeoutSeconds": 0})", ": \"timeoutSeconds\" should be", dflt, 5000},
        {"an address as a number", R"({"url": 8642, "timeoutSeconds": 2})", ": \"url\" should be a text", dflt, 2000},
        {"a 5000-character address", "{\"url\": \"" + std::string(5000, 'u') + "\"}", ": \"url\" should be a text", dflt,
         5000},
        {"unknown fields", R"({"timeoutSeconds": 2, "retries": 3})", ": unknown fields ignored: \"retries\"", dflt, 2000},
    };
    ::unsetenv("ZAVTIK_CONFIG_URL");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        dir.write("remote_config.json", c.text);
        engine::LogCapture cap;
        const auto s = loadRemoteConfigSettings(dir.file("remote_config.json"), dir.path.string());
        // The expected fragment is joined to the full path, so the line must name the file
        // directly before the problem.
        EXPECT_TRUE(cap.contains(dir.file("remote_config.json") + c.logged));
        EXPECT_EQ(s.url, c.url);
        EXPECT_EQ(s.timeout.count(), c.timeoutMs);
        // The oversized inputs must be shortened or left out when they are reported.
        for (const auto& line : cap.lines()) EXPECT_LT(line.text.size(), 600u);
    }
    // Missing fields keep their defaults, each noted.
    TempDir dir;
    dir.write("remote_config.json", R"({"timeoutSeconds": 0.5})");
    engine::LogCapture cap;
    const auto s = loadRemoteConfigSettings(dir.file("remote_config.json"), "");
    EXPECT_EQ(s.timeout.count(), 500);
    EXPECT_EQ(s.url, dflt);
    EXPECT_TRUE(cap.contains(dir.file("remote_config.json") + ": no \"url\"; the default is used"));
}

TEST(RemoteConfigClient, TheShippedFilesAreGoodConfigurations) {
    // ZV_SOURCE_DIR is joined to the path at compile time, so the test does not depend on the
    // working directory.
    auto example = readWholeFile(ZV_SOURCE_DIR "/data/remote_config_example.json");
    ASSERT_TRUE(example);
    auto check = checkConfigDocument(*example);
    ASSERT_TRUE(check.values) << check.problem;
    EXPECT_EQ(check.values->size(), kRemoteConfigKeys.size());  // every key, so the example shows them all
    ::unsetenv("ZAVTIK_CONFIG_URL");
    EXPECT_EQ(loadRemoteConfigSettings(ZV_SOURCE_DIR "/data/remote_config.json", "").url,
              "http://127.0.0.1:8642/config");
}

// The server checks that the file holds a JSON object but passes its text on unchanged; unknown
// keys are only logged.
TEST(RemoteConfigServer, ServesAnyJsonObjectAsWrittenAndRefusesTheRest) {
    TempDir dir;
    const std::string nextRelease = R"({"ADS_Source": 2, "Colour": "red"})";
    dir.write("config.json", nextRelease);
    RemoteConfigServer server(dir.file("config.json"));
    const int port = server.start(0);
    ASSERT_GT(port, 0);
    httplib::Client client("127.0.0.1", port);
    // With these limits a server that hangs fails the test instead of blocking it.
    client.set_connection_timeout(2);
    client.set_read_timeout(2);
    engine::LogCapture cap;
    auto served = client.Post("/config", "{}", "application/json");
    // The result is empty when no answer arrived, so it has to be checked before the status and
    // body are read.
    ASSERT_TRUE(served);
    EXPECT_EQ(served->status, 200);
    EXPECT_EQ(served->body, nextRelease);  // a key for a newer release goes out too
    EXPECT_TRUE(cap.contains("ignored 1 unknown key: \"Colour\""));
    dir.write("config.json", "[1]");  // read again on every request
    auto bad = client.Post("/config", "{}", "application/json");
    ASSERT_TRUE(bad);
    EXPECT_EQ(bad->status, 500);
    EXPECT_TRUE(cap.contains("not a JSON object"));
    // The refused request counts too.
    EXPECT_EQ(server.requests(), 2);
}

}  // namespace zavtik

namespace zavtik {

// A write killed before its rename leaves "<file>.tmp<pid>" beside the file: the next start
// removes the ones of its own files whose writer has ended, and nothing else.
TEST(RemoteConfigClient, TheNextStartRemovesWhatAKilledWriteLeftBehind) {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ASSERT_GT(child, 0);
    ::waitpid(child, nullptr, 0);
    const std::string dead = std::to_string(child), alive = std::to_string(::getppid());
    const std::string cache = kRemoteConfigCacheName, schedule = kNotificationScheduleName;
    TempDir dir;
    const std::vector<std::string> leftovers = {cache + ".tmp" + dead, schedule + ".tmp" + dead,
                                                cache + ".tmp" + std::to_string(::getpid())};
    const std::vector<std::string> kept = {
        cache + ".tmp" + alive,    // its writer may still be at it
        cache + ".tmpx1", cache + ".tmp", cache + ".tmp-1", cache + ".tmp99999999999999",
        "settings.db.tmp" + dead,  // not a file of these services
        "remote_config_cache.tmp" + dead,
    };
    for (const auto& name : leftovers) dir.write(name.c_str(), "{\"ADS_Source\": ");
    for (const auto& name : kept) dir.write(name.c_str(), "{}");
    fs::create_directory(dir.path / (schedule + ".tmp1" + dead));  // only files are removed
    engine::LogCapture cap;
    HttpRemoteConfig client(settingsFor("http://127.0.0.1:1/config", dir));
    FileNotificationSchedule notifications(dir.file(kNotificationScheduleName));
    for (const auto& name : leftovers) EXPECT_FALSE(fs::exists(dir.path / name)) << name;
    for (const auto& name : kept) EXPECT_TRUE(fs::exists(dir.path / name)) << name;
    EXPECT_TRUE(fs::is_directory(dir.path / (schedule + ".tmp1" + dead)));
    EXPECT_TRUE(cap.contains("Removed the temporary file of an interrupted write: " + (dir.path / leftovers[0]).string()));

    // A write that cannot be renamed into place leaves neither its temporary nor a changed file.
    fs::create_directories(dir.path / "busy" / "inside");
    std::string problem;
    EXPECT_FALSE(writeFileAtomically(dir.file("busy"), "{}", &problem));
    EXPECT_NE(problem.find("cannot rename"), std::string::npos) << problem;
    EXPECT_FALSE(fs::exists(dir.path / ("busy.tmp" + std::to_string(::getpid()))));
    EXPECT_TRUE(fs::is_directory(dir.path / "busy" / "inside"));
}

}  // namespace zavtik
