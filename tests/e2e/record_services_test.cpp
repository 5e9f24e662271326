// A session recorded against the config server replays without it: the remote settings and
// the ad networks' events come from the recording, at the frames they arrived.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>

#include <chrono>
#include <thread>

#include "cli_fixture.h"

#ifdef ZAVTIK_CONFIG_SERVER_BIN

extern char** environ;

using e2e::Cli;
using e2e::dumpsOf;
using e2e::objectAt;
using e2e::Result;
namespace fs = std::filesystem;

namespace {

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

int freePort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    int port = -1;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
        port = ntohs(a.sin_port);
    ::close(fd);
    return port;
}

}  // namespace

TEST_F(Cli, ARecordingCarriesTheRemoteSettingsSoItsReplayNeedsNoServer) {
    std::string text = slurp(std::string(ZV_SOURCE_DIR) + "/data/remote_config_example.json");
    auto j = nlohmann::json::parse(text);
    j["Version"] = "9.9.9";
    auto file = write("config.json", j.dump());
    int port = freePort();
    std::string portText = std::to_string(port);
    const char* argv[] = {ZAVTIK_CONFIG_SERVER_BIN, "--port", portText.c_str(), "--file", file.c_str(), nullptr};
    pid_t pid = -1;
    ASSERT_EQ(posix_spawn(&pid, ZAVTIK_CONFIG_SERVER_BIN, nullptr, nullptr, const_cast<char**>(argv), environ), 0);
    for (int i = 0; i < 100 && !accepts(port); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ::setenv("ZAVTIK_CONFIG_URL", ("http://127.0.0.1:" + portText + "/config").c_str(), 1);
    ::setenv("ZAVTIK_ADS_LATENCY", "0", 1);
    fs::path rec = dir_ / "rec.txt";
    // Windowed (offscreen driver), so the answer arrives within the run's real time.
    Result a = run("--frames 121 --record '" + rec.string() + "' --data-dir '" + (dir_ / "a").string() + "'");
    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
    ASSERT_EQ(a.code, 0) << a.err;
    ASSERT_NE(a.out.find("New settings loaded this session"), std::string::npos) << a.out.substr(0, 3000);
    std::string recorded = slurp(rec);
    EXPECT_NE(recorded.find(" answer remote-config {"), std::string::npos);
    EXPECT_NE(recorded.find(" answer ads/"), std::string::npos);

    // Nothing listens at the address any more.
    Result b = run("--headless --script '" + rec.string() + "' --data-dir '" + (dir_ / "b").string() + "'");
    ::unsetenv("ZAVTIK_CONFIG_URL");
    ::unsetenv("ZAVTIK_ADS_LATENCY");
    ASSERT_EQ(b.code, 0) << b.err;
    EXPECT_NE(b.out.find("New settings loaded this session"), std::string::npos);
    auto first = dumpsOf(a), second = dumpsOf(b);
    ASSERT_EQ(first.size(), 1u);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(objectAt(first[0], "Canvas/UpdatePanel")["activeSelf"], true);
    EXPECT_EQ(first[0], second[0]);
}

#endif
