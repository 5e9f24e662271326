// The game against a real config server on this machine: a newer version announced by the
// remote settings brings up the update prompt; the same version does not. The prompt's picture
// goes to ZAVTIK_SHOTS_DIR when it is set (docs/screen-540x960-update.png).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "cli_fixture.h"

#ifdef ZAVTIK_CONFIG_SERVER_BIN

extern char** environ;

using e2e::Cli;
using e2e::dumpsOf;
using e2e::objectAt;
using e2e::Result;

namespace {

// A port that was free a moment ago on the loopback address.
int freeLoopbackPort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    socklen_t len = sizeof a;
    int port = -1;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
        port = ntohs(a.sin_port);
    ::close(fd);
    return port;
}

bool accepts(int port) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(port));
    bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(fd);
    return ok;
}

// The config server as a child process, stopped when this goes.
struct ConfigServer {
    pid_t pid = -1;
    int port = -1;
    explicit ConfigServer(const std::string& file) {
        port = freeLoopbackPort();
        std::string portText = std::to_string(port);
        const char* argv[] = {ZAVTIK_CONFIG_SERVER_BIN, "--port", portText.c_str(), "--file", file.c_str(), nullptr};
        if (posix_spawn(&pid, ZAVTIK_CONFIG_SERVER_BIN, nullptr, nullptr, const_cast<char**>(argv), environ) != 0) {
            pid = -1;
            return;
        }
        for (int i = 0; i < 100 && !accepts(port); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ~ConfigServer() {
        if (pid <= 0) return;
        ::kill(pid, SIGTERM);
        ::waitpid(pid, nullptr, 0);
    }
};

std::string configWithVersion(const std::string& version) {
    std::string text = Cli::slurp(std::string(ZV_SOURCE_DIR) + "/data/remote_config_example.json");
    auto j = nlohmann::json::parse(text);
    j["Version"] = version;
    return j.dump();
}

}  // namespace

TEST_F(Cli, ANewerRemoteVersionShowsTheUpdatePromptAndTheSameOneDoesNot) {
    const std::pair<std::string, bool> cases[] = {{"9.9.9", true}, {ZV_VERSION_NAME, false}};
    for (const auto& [version, prompt] : cases) {
        auto file = write("config.json", configWithVersion(version));
        ConfigServer server(file.string());
        ASSERT_GT(server.pid, 0);
        ASSERT_TRUE(accepts(server.port)) << "config server did not start";
        ::setenv("ZAVTIK_CONFIG_URL", ("http://127.0.0.1:" + std::to_string(server.port) + "/config").c_str(), 1);
        // The fetch takes real time: a windowed run (offscreen driver) paces itself at 60 fps,
        // so the dump comes two seconds after start, where a headless run would be done at once.
        auto script = write("s.txt", "120 dump\n");
        const char* keep = std::getenv("ZAVTIK_SHOTS_DIR");
        const auto shot = (keep && *keep ? e2e::fs::path(keep) : dir_) / "screen-540x960-update.png";
        Result r = run("--frames 121 --size 540x960 --data-dir '" + (dir_ / ("data-" + version)).string() +
                       "' --script '" + script.string() + "'" + (prompt ? " --screenshot '" + shot.string() + "'" : ""));
        ::unsetenv("ZAVTIK_CONFIG_URL");
        ASSERT_EQ(r.code, 0) << r.err;
        EXPECT_NE(r.out.find("New settings loaded this session"), std::string::npos) << r.out.substr(0, 3000);
        auto d = dumpsOf(r);
        ASSERT_EQ(d.size(), 1u);
        EXPECT_EQ(objectAt(d[0], "Canvas/UpdatePanel")["activeSelf"], prompt) << version;
        if (prompt) {
            std::string text = objectAt(d[0], "updateMessageText")["text"];
            EXPECT_NE(text.find("V" + version), std::string::npos) << text;
            EXPECT_TRUE(e2e::fs::exists(shot));
        }
    }
}

// Tomorrow's settings (a key this version does not know, a value of another type, a version far
// too long) and a hand-damaged sandbox ad settings file: the game starts, applies what it can
// key by key, names what it could not, and plays.
TEST_F(Cli, TomorrowsSettingsAndADamagedAdSettingsFileStillGiveAPlayableGame) {
    auto j = nlohmann::json::parse(configWithVersion("1.0.3"));
    j["NextReleaseFeature"] = {{"on", true}};
    j["AdFrequency"] = "every";
    j["Version"] = std::string(50000, '9');
    auto file = write("config.json", j.dump());
    auto ads = write("ads_sandbox.json", R"({"default": {"fill": "lots"}, "ravlo": {"latency": 1e300}})");
    ConfigServer server(file.string());
    ASSERT_GT(server.pid, 0);
    ASSERT_TRUE(accepts(server.port)) << "config server did not start";
    ::setenv("ZAVTIK_CONFIG_URL", ("http://127.0.0.1:" + std::to_string(server.port) + "/config").c_str(), 1);
    ::setenv("ZAVTIK_ADS_CONFIG", ads.string().c_str(), 1);
    auto script = write("s.txt", "120 dump\n");
    Result r = run("--frames 121 --data-dir '" + (dir_ / "data-tomorrow").string() + "' --script '" + script.string() + "'");
    ::unsetenv("ZAVTIK_CONFIG_URL");
    ::unsetenv("ZAVTIK_ADS_CONFIG");
    ASSERT_EQ(r.code, 0) << r.err;
    const std::string log = r.out + r.err;
    EXPECT_NE(log.find("New settings loaded this session"), std::string::npos) << log.substr(0, 3000);
    EXPECT_NE(log.find("RemotConfig End"), std::string::npos);
    EXPECT_NE(log.find("Remote config response: ignored 1 unknown key: \"NextReleaseFeature\""), std::string::npos);
    EXPECT_NE(log.find("Remote config response: key \"AdFrequency\" should be an integer"), std::string::npos);
    EXPECT_NE(log.find("Remote config response: key \"Version\" should be a string of at most 32 characters"),
              std::string::npos);
    EXPECT_NE(log.find(ads.string() + ": \"default.fill\" should be a number from 0 to 1"), std::string::npos);
    EXPECT_NE(log.find(ads.string() + ": \"ravlo.latency\" should be a number from 0 to 60"), std::string::npos);
    EXPECT_EQ(log.find(std::string(1000, '9')), std::string::npos);  // no log line carries the whole value
    auto d = dumpsOf(r);
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(objectAt(d[0], "Canvas/UpdatePanel")["activeSelf"], false);  // the version took its default
}

#endif
