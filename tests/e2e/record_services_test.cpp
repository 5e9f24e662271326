// A session recorded against the config server replays without it: the remote settings, the
// ad networks' events and the reward of a watched video come from the recording, at the
// frames they arrived.
#include <sqlite3.h>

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

// POSIX leaves it to the program to declare environ; posix_spawn below takes it so that the server
// inherits this process's environment.
extern char** environ;

using e2e::Cli;
using e2e::dumpsOf;
using e2e::Result;
namespace fs = std::filesystem;

namespace {

// Tells whether something is listening on the loopback port by making one real connection and
// dropping it at once. A refused connection gives false, so the test can poll this while the
// server is still starting.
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

// Finds a port by binding without naming one: sin_port stays 0 from the braces, the kernel picks a
// number, and getsockname reads it back. The socket is closed before returning so that the server
// can bind the same port. Returns -1 if either call fails.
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

// Reads the Coin row from the store in dir as text. "none" means the store did not open or holds
// no such row, which keeps a missing total apart from a saved "0".
std::string savedCoins(const fs::path& dir) {
    sqlite3* db = nullptr;
    std::string out = "none";
    if (sqlite3_open_v2((dir / "settings.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "SELECT CAST(value AS TEXT) FROM settings WHERE key = 'Coin'", -1, &st, nullptr);
        // The text belongs to the statement, so it is copied into out before the finalize below
        // releases it.
        if (st && sqlite3_step(st) == SQLITE_ROW) out = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        sqlite3_finalize(st);
    }
    // Outside the if because sqlite3_open_v2 usually hands back a handle even when it fails, and
    // that too has to be closed.
    sqlite3_close(db);
    return out;
}

}  // namespace

TEST_F(Cli, ARecordingCarriesTheRemoteSettingsAndAdsSoItsReplayNeedsNoServer) {
    auto file = write("config.json", slurp(std::string(ZV_SOURCE_DIR) + "/data/remote_config_example.json"));
    // Short test ads, answered at once.
    auto ads = write("ads.json", R"({"default": {"latency": 0, "rewardedSeconds": 0.3, "interstitialSeconds": 0.3}})");
    // The shop's 500 coins for a rewarded video, once the remote settings chose a network.
    auto play = write("play.txt", "150 click ShopButton\n170 click GetCoinButton\n");
    int port = freePort();
    std::string portText = std::to_string(port);
    const char* argv[] = {ZAVTIK_CONFIG_SERVER_BIN, "--port", portText.c_str(), "--file", file.c_str(), nullptr};
    pid_t pid = -1;
    ASSERT_EQ(posix_spawn(&pid, ZAVTIK_CONFIG_SERVER_BIN, nullptr, nullptr, const_cast<char**>(argv), environ), 0);
    // Polls up to 100 times, 20 ms apart, so about two seconds at most, and goes on as soon as the
    // server answers.
    for (int i = 0; i < 100 && !accepts(port); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ::setenv("ZAVTIK_CONFIG_URL", ("http://127.0.0.1:" + portText + "/config").c_str(), 1);
    ::setenv("ZAVTIK_ADS_CONFIG", ads.c_str(), 1);
    fs::path rec = dir_ / "rec.txt";
    // Windowed (offscreen driver), so the answers arrive within the run's real time.
    Result a = run("--frames 300 --script '" + play.string() + "' --record '" + rec.string() + "' --data-dir '" +
                   (dir_ / "a").string() + "'");
    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
    // Checked only once the server is stopped and reaped: a failing ASSERT returns from the test
    // at once and would leave the child running.
    ASSERT_EQ(a.code, 0) << a.err;
    ASSERT_NE(a.out.find("New settings loaded this session"), std::string::npos) << a.out.substr(0, 3000);
    std::string recorded = slurp(rec);
    EXPECT_NE(recorded.find(" answer remote-config {"), std::string::npos);
    EXPECT_NE(recorded.find(" answer ads/AdMob"), std::string::npos);
    EXPECT_NE(recorded.find(" answer ads/reward"), std::string::npos) << recorded;
    EXPECT_EQ(savedCoins(dir_ / "a"), "500");

    // Nothing listens at the address any more.
    Result b = run("--headless --script '" + rec.string() + "' --data-dir '" + (dir_ / "b").string() + "'");
    ::unsetenv("ZAVTIK_CONFIG_URL");
    ::unsetenv("ZAVTIK_ADS_CONFIG");
    // This run had no --frames, so its length came from the recording. The config address was
    // still set, so the settings line below cannot have come from a live server.
    ASSERT_EQ(b.code, 0) << b.err;
    EXPECT_NE(b.out.find("New settings loaded this session"), std::string::npos);
    auto first = dumpsOf(a), second = dumpsOf(b);
    ASSERT_EQ(first.size(), 1u);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(first[0], second[0]);
    // The replay had a data directory of its own, so these coins were earned again and not left
    // over from the first run.
    EXPECT_EQ(savedCoins(dir_ / "b"), "500");
}

#endif
