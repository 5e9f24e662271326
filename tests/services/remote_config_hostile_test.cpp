// The remote configuration client against a hostile or broken server on 127.0.0.1 and against
// damaged cache files: no crash, the fetch never holds the game up, the origin and the values
// are right, and the cache is good afterwards.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "remote_config_fixture.h"
#include "services/remote_config_document.h"
#include "services/remote_config_http.h"

namespace zavtik {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A plain TCP server on 127.0.0.1: each connection's request is read up to its blank line and
// its body, then `script` answers through `send` (false once the client has gone; send("")
// sends nothing and only asks). Every wait is short and checks `stopping`, so the server
// always ends promptly. It counts the requests it read and the connections the client closed,
// and a test can wait for either.
class ScriptedServer {
public:
    using Send = std::function<bool(const std::string&)>;
    using Script = std::function<void(const Send& send, const std::atomic<bool>& stopping)>;

    explicit ScriptedServer(Script script) : script_(std::move(script)) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        int one = 1;
        ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = 0;
        ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        ::listen(fd_, 8);
        socklen_t len = sizeof addr;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        timeval tv{0, 20000};
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);  // accept wakes up to look at stopping
        thread_ = std::thread([this] { run(); });
    }
    ~ScriptedServer() {
        stopping_ = true;
        thread_.join();
        ::close(fd_);
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/config"; }
    int requests() {
        std::lock_guard lock(countMutex_);
        return requests_;
    }
    int peerClosed() {
        std::lock_guard lock(countMutex_);
        return peerClosed_;
    }
    // Waits until a request has been read (the answer is being made from then on).
    void awaitRequest() {
        std::unique_lock lock(countMutex_);
        counted_.wait(lock, [&] { return requests_ > 0; });
    }
    // Waits (at most 10 s) until the client has closed `n` connections.
    bool awaitPeerClosed(int n) {
        std::unique_lock lock(countMutex_);
        return counted_.wait_for(lock, 10s, [&] { return peerClosed_ >= n; });
    }

private:
    void run() {
        while (!stopping_) {
            const int c = ::accept(fd_, nullptr, nullptr);
            if (c < 0) continue;
            timeval tv{0, 20000};
            ::setsockopt(c, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
            ::setsockopt(c, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
            readRequest(c);
            count(requests_);
            Send send = [&](const std::string& bytes) {
                std::size_t done = 0;
                while (done < bytes.size() && !stopping_) {
                    const ssize_t n = ::send(c, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
                    if (n > 0) {
                        done += static_cast<std::size_t>(n);
                    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
                        if (clientGone(c)) return false;
                    } else {
                        return false;
                    }
                }
                return !clientGone(c);
            };
            script_(send, stopping_);
            // Until the client lets go (or the test ends): a stalled answer stays stalled.
            while (!stopping_ && !clientGone(c)) std::this_thread::sleep_for(5ms);
            if (clientGone(c)) count(peerClosed_);
            ::close(c);
        }
    }
    static void readRequest(int c) {
        std::string got;
        char buf[4096];
        for (int i = 0; i < 200; ++i) {
            const ssize_t n = ::recv(c, buf, sizeof buf, 0);
            if (n > 0) got.append(buf, static_cast<std::size_t>(n));
            const auto end = got.find("\r\n\r\n");
            if (end != std::string::npos) {
                std::size_t length = 0;
                if (auto at = got.find("Content-Length: "); at != std::string::npos)
                    length = std::stoul(got.substr(at + 16));
                if (got.size() >= end + 4 + length) return;
            }
            if (n == 0) return;
        }
    }
    void count(int& counter) {
        std::lock_guard lock(countMutex_);
        ++counter;
        counted_.notify_all();
    }
    static bool clientGone(int c) {
        char b;
        const ssize_t n = ::recv(c, &b, 1, MSG_PEEK | MSG_DONTWAIT);
        return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
    }

    Script script_;
    int fd_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::mutex countMutex_;
    std::condition_variable counted_;
    int requests_ = 0;
    int peerClosed_ = 0;
    std::thread thread_;
};

// The length is computed from the body, so these answers are always well framed. Each line in
// extra has to bring its own line ending.
std::string answer(const std::string& body, const std::string& status = "200 OK", const std::string& extra = "") {
    return "HTTP/1.1 " + status + "\r\nContent-Type: application/json\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\n" + extra + "Connection: close\r\n\r\n" + body;
}

// Waits a little, in steps that notice the end of the test.
bool pause(const std::atomic<bool>& stopping, std::chrono::milliseconds total) {
    // A pause of 20 ms is four sleeps of 5 ms, with the flag checked before each. The result is
    // false once the test is ending, which callers use to leave their loops.
    for (auto slept = 0ms; slept < total && !stopping; slept += 5ms) std::this_thread::sleep_for(5ms);
    return !stopping;
}

// These values differ from those the servers send, so a test can tell which source was used.
const char* kCached = R"({"ADS_BannerID": "from-last-time", "ADS_Source": 3})";

// What a client should report after the fetch. The numbers -7 and the text "none" are the defaults
// passed to the getters, so they stand for a key without a usable value.
struct Expect {
    ConfigOrigin origin;
    std::string banner;  // ADS_BannerID as read afterwards
    int source;          // ADS_Source, default -7
    int frequency;       // AdFrequency, default -7
    std::string version; // Version, default "none"
};

TEST(RemoteConfigHostile, EveryKindOfBadServerLeavesARunningGameWithTheRightValues) {
    using Script = ScriptedServer::Script;
    using Send = ScriptedServer::Send;
    const Expect cached{ConfigOrigin::Cached, "from-last-time", 3, -7, "none"};
    const std::string longVersion(50000, '9');
    // Only the deadline ends these fetches: a short one. The others end by themselves or by a
    // bound, so they get a deadline they never reach.
    constexpr auto kShort = 300ms;
    struct Case {
        const char* name;
        Script script;
        Expect expect;
        const char* logged = nullptr;  // a fragment of the line that says why, when it matters
        std::chrono::milliseconds timeout = 60s;
    };
    // An endless stream of `piece` after `head`, until the client lets go.
    auto endless = [](std::string head, std::string piece) -> Script {
        return [head, piece](const Send& send, const std::atomic<bool>& stopping) {
            if (!send(head)) return;
            while (!stopping && send(piece)) {
            }
        };
    };
    std::string padLines;  // 50 header lines, 13 KB: within both header bounds
    for (int i = 0; i < 50; ++i) padLines += "X-Pad-" + std::to_string(i) + ": " + std::string(250, 'p') + "\r\n";
    const Case cases[] = {
        {"malformed JSON", [](const Send& send, auto&) { send(answer("{\"ADS_Source\": ")); }, cached},
        {"a 512 MB body announced",
         [](const Send& send, const std::atomic<bool>& stopping) {
             if (!send("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 536870912\r\n\r\n{\"a\":\""))
                 return;
             const std::string chunk(64 << 10, 'x');
             for (int i = 0; i < 8192 && !stopping && send(chunk); ++i) {
             }
         },
         cached},
        {"a huge body of unknown length",
         [](const Send& send, const std::atomic<bool>& stopping) {
             if (!send("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n\r\n[\""))
                 return;
             const std::string chunk(64 << 10, 'x');
             for (int i = 0; i < 8192 && !stopping && send(chunk); ++i) {
             }
         },
         cached},
        {"a trickling body",
         [](const Send& send, const std::atomic<bool>& stopping) {
             const std::string body = std::string(R"({"ADS_Source": 1, "Version": ")") + std::string(4000, '1') + "\"}";
             if (!send("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n")) return;
             for (char c : body)
                 if (!send(std::string(1, c)) || !pause(stopping, 20ms)) return;
         },
         cached, "no whole answer within 300 ms", kShort},
        {"deep nesting", [](const Send& send, auto&) { send(answer(std::string(100000, '[') + std::string(100000, ']'))); },
         cached},
        {"wrong types, applied key by key",
         [](const Send& send, auto&) {
             send(answer(R"({"ADS_BannerID": 12, "ADS_Source": 2, "AdFrequency": "2", "Version": ["1.0.4"]})"));
         },
         {ConfigOrigin::Remote, "", 2, -7, "none"}},
        {"an extra key, applied key by key",
         [](const Send& send, auto&) {
             send(answer(R"({"ADS_BannerID": "b2", "ADS_Source": 4, "NextReleaseKey": {"x": 1}, "AdFrequency": 3})"));
         },
         {ConfigOrigin::Remote, "b2", 4, 3, "none"}},
        {"negative and huge numbers",
         [](const Send& send, auto&) {
             send(answer(R"({"AdFrequency": -3, "ADS_Source": 99999999999, "CurentBannerADS": -1.5e30})"));
         },
         {ConfigOrigin::Remote, "", -7, -3, "none"}},
        {"a 50,000-character version",
         [&](const Send& send, auto&) { send(answer(R"({"ADS_Source": 1, "Version": ")" + longVersion + "\"}")); },
         {ConfigOrigin::Remote, "", 1, -7, "none"}},
        {"a redirect",
         [](const Send& send, auto&) {
             send(answer("", "302 Found", "Location: http://127.0.0.1:1/elsewhere\r\n"));
         },
         cached},
        {"a server error", [](const Send& send, auto&) { send(answer(kGood, "500 Internal Server Error")); }, cached},
        {"a closed connection", [](const Send&, auto&) {}, cached},
        {"an answer that comes once the client has given up",
         [](const Send& send, const std::atomic<bool>& stopping) {
             while (send("") && pause(stopping, 5ms)) {
             }
             send(answer(kGood));
         },
         cached, "no whole answer within 300 ms", kShort},
        {"a stalled answer", [](const Send& send, auto&) { send("HTTP/1.1 200 OK\r\n"); }, cached,
         "no whole answer within 300 ms", kShort},
        // The headers are bounded as they arrive, by size and by lines, "100 Continue" blocks
        // included; so is the whole answer with its chunk framing.
        {"an endless header line", endless("HTTP/1.1 200 OK\r\nX-Long: ", std::string(64 << 10, 'x')), cached,
         "the answer's headers are larger than 16384 bytes; not read"},
        {"endless header lines", endless("HTTP/1.1 200 OK\r\n", "X-More: yes\r\n"), cached,
         "the answer has more than 64 header lines; not read"},
        {"an endless 100 Continue", endless("", "HTTP/1.1 100 Continue\r\n\r\n"), cached,
         "the answer has more than 64 header lines; not read"},
        {"a header just over the bound, then a good answer",
         [](const Send& send, auto&) { send(answer(kGood, "200 OK", "X-Big: " + std::string(16 << 10, 'b') + "\r\n")); },
         cached, "the answer's headers are larger than 16384 bytes; not read"},
        {"50 long header lines, then a good answer", [&](const Send& send, auto&) { send(answer(kGood, "200 OK", padLines)); },
         {ConfigOrigin::Remote, "b1", 4, -7, "1.0.4"}},
        {"an endless chunk-size line", endless("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n", std::string(4096, '0')),
         cached, "bytes with its headers and framing; not read"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        dir.write(kRemoteConfigCacheName, kCached);
        const bool closes = std::string(c.name) == "a closed connection";
        std::optional<ScriptedServer> server;
        server.emplace(c.script);
        if (closes) server.reset();  // nothing listens there any more
        auto settings = settingsFor(closes ? "http://127.0.0.1:" + std::to_string(closedPort()) + "/config"
                                           : server->url(),
                                    dir);
        settings.timeout = c.timeout;
        engine::LogCapture cap;
        {
            HttpRemoteConfig client(settings);
            int raised = 0;
            client.FetchCompleted.add([&](const ConfigResponse&) { ++raised; });
            client.FetchConfigs(UserAttributes{}, AppAttributes{});
            EXPECT_TRUE(client.fetching());  // the first frame goes on: the fetch runs behind it
            EXPECT_EQ(raised, 0);
            EXPECT_EQ(fetchAndWait(client), c.expect.origin);
            EXPECT_EQ(client.GetString("ADS_BannerID", ""), c.expect.banner);
            EXPECT_EQ(client.GetInt("ADS_Source", -7), c.expect.source);
            EXPECT_EQ(client.GetInt("AdFrequency", -7), c.expect.frequency);
            EXPECT_EQ(client.GetString("Version", "none"), c.expect.version);
            if (c.logged) {
                EXPECT_TRUE(cap.contains(c.logged));
            }
        }
        if (server) {  // one request, and the client let go of its connection
            EXPECT_TRUE(server->awaitPeerClosed(1));
            EXPECT_EQ(server->requests(), 1);
        }
        // The cache is good afterwards: what was applied, or the earlier one untouched.
        auto cache = readWholeFile(dir.file(kRemoteConfigCacheName));
        ASSERT_TRUE(cache);
        const ConfigCheck check = checkConfigDocument(*cache);
        EXPECT_TRUE(check.values) << check.problem;
        if (c.expect.origin == ConfigOrigin::Cached) {
            EXPECT_EQ(*cache, kCached);
        }
        // No log line carries a whole hostile value.
        for (const auto& line : cap.lines()) EXPECT_LT(line.text.size(), 600u) << engine::data::cutText(line.text, 200);
    }
}

// Mistyped known keys get a note each, while the unknown ones share a single note that lists them.
TEST(RemoteConfigHostile, KeyByKeyTheUnknownAreLoggedOnceAndTheMistypedTakeTheirDefault) {
    const ConfigRead read = readConfigKeyByKey(
        R"({"ADS_Source": 2, "AdFrequency": "2", "Colour": "red", "Size": 3, "Version": "1.0.4", "FirstADShow": 0.5})");
    ASSERT_TRUE(read.values);
    // Both rejected known keys are absent from the values, which is what makes a later read return
    // the caller's default. The 0.5 is not rounded to an integer.
    EXPECT_EQ(*read.values, nlohmann::json::parse(R"({"ADS_Source": 2, "Version": "1.0.4"})"));
    ASSERT_EQ(read.notes.size(), 3u);
    EXPECT_EQ(read.notes[0], "key \"AdFrequency\" should be an integer of 32 bits, not \"2\"; its default is used");
    EXPECT_EQ(read.notes[1], "key \"FirstADShow\" should be an integer of 32 bits, not 0.5; its default is used");
    EXPECT_EQ(read.notes[2], "ignored 2 unknown keys: \"Colour\", \"Size\"");
    // Bounds per key: an ad unit id and a version have lengths a real one never reaches.
    const ConfigRead longOnes = readConfigKeyByKey(
        "{\"ADS_BannerID\": \"" + std::string(129, 'a') + "\", \"Version\": \"" + std::string(33, '1') +
        "\", \"ADS_RewardedID\": \"" + std::string(128, 'r') + "\"}");
    // The 129-character ad id and the 33-character version are dropped with a note each; the id of
    // exactly 128 characters is kept.
    ASSERT_TRUE(longOnes.values);
    EXPECT_EQ(longOnes.values->size(), 1u);
    EXPECT_TRUE(longOnes.values->contains("ADS_RewardedID"));
    EXPECT_EQ(longOnes.notes.size(), 2u);
}

// Text that is not a usable JSON object is set aside and the start runs on defaults. An object
// with wrong, unknown or missing keys still counts as a cache, and its good keys are used.
TEST(RemoteConfigHostile, ADamagedCacheIsKeptAsideOrMendedAndTheStartGoesOn) {
    struct Case {
        const char* name;
        std::string text;
        ConfigOrigin origin;
        // Whether a file with the cache's name plus ".damaged-" should appear beside it.
        bool keptAside;
        std::string banner;
    };
    // The huge text holds 5 MiB in one value. The binary text is given its length of 7 because the
    // zero byte inside would otherwise end it early. An empty object is a valid cache that simply
    // has no values, so its origin is still Cached.
    const Case cases[] = {
        {"truncated", R"({"ADS_BannerID": "b)", ConfigOrigin::Default, true, ""},
        {"empty", "", ConfigOrigin::Default, true, ""},
        {"not an object", "[1, 2]", ConfigOrigin::Default, true, ""},
        {"deep", std::string(200000, '[') + std::string(200000, ']'), ConfigOrigin::Default, true, ""},
        {"huge", "{\"ADS_BannerID\": \"" + std::string(5 << 20, 'x') + "\"}", ConfigOrigin::Default, true, ""},
        {"binary", std::string("\x7f\x45\x4c\x46\x00\xff\xfe", 7), ConfigOrigin::Default, true, ""},
        {"wrong types", R"({"ADS_BannerID": "b", "ADS_Source": "four"})", ConfigOrigin::Cached, false, "b"},
        {"unknown keys", R"({"ADS_BannerID": "b", "Later": 1})", ConfigOrigin::Cached, false, "b"},
        {"missing keys", R"({})", ConfigOrigin::Cached, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        dir.write(kRemoteConfigCacheName, c.text);
        // Nothing listens on this port, so each fetch fails and the outcome rests on the cache
        // alone.
        HttpRemoteConfig client(settingsFor("http://127.0.0.1:" + std::to_string(closedPort()) + "/config", dir));
        // Capturing starts after construction, so the damage has to be reported during the fetch
        // for the check below to see it.
        engine::LogCapture cap;
        EXPECT_EQ(fetchAndWait(client), c.origin);
        EXPECT_EQ(client.GetString("ADS_BannerID", ""), c.banner);
        int aside = 0;
        // Matches by prefix, since the ending after ".damaged-" is not fixed here.
        for (const auto& e : fs::directory_iterator(dir.path))
            if (e.path().filename().string().rfind(std::string(kRemoteConfigCacheName) + ".damaged-", 0) == 0) ++aside;
        EXPECT_EQ(aside, c.keptAside ? 1 : 0);
        EXPECT_EQ(cap.contains("Remote config cache damaged"), c.keptAside);
        // Afterwards the cache is absent or good.
        if (auto cache = readWholeFile(dir.file(kRemoteConfigCacheName))) {
            const ConfigCheck check = checkConfigDocument(*cache);
            EXPECT_TRUE(check.values) << check.problem;
        } else {
            // An absent cache is acceptable only where the damaged one was set aside; a usable one
            // must still be there.
            EXPECT_TRUE(c.keptAside);
        }
        for (const auto& line : cap.lines()) EXPECT_LT(line.text.size(), 600u) << engine::data::cutText(line.text, 200);
    }
}

// Quitting (the world ending) while a fetch is in flight: the client's destructor cancels it
// and joins its worker at once, whatever the server is doing; the connection is closed.
TEST(RemoteConfigHostile, QuittingDuringAStalledFetchDoesNotWaitForIt) {
    using Send = ScriptedServer::Send;
    struct Kind {
        const char* name;
        ScriptedServer::Script script;
    };
    const Kind kinds[] = {
        {"stalled", [](const Send&, auto&) {}},
        {"trickling",
         [](const Send& send, const std::atomic<bool>& stopping) {
             if (!send("HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n")) return;
             for (int i = 0; i < 100000 && send("x") && pause(stopping, 20ms); ++i) {
             }
         }},
        {"a slow endless 100 Continue",
         [](const Send& send, const std::atomic<bool>& stopping) {
             while (send("HTTP/1.1 100 Continue\r\n\r\n") && pause(stopping, 200ms)) {
             }
         }},
    };
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.name);
        ScriptedServer server(k.script);
        TempDir dir;
        auto settings = settingsFor(server.url(), dir);
        settings.timeout = 60s;  // the deadline is far: only the cancel can end it soon
        std::atomic<bool> gone{false};
        std::thread quit([&] {
            {
                engine::World world;
                world.provide<IRemoteConfig>(std::make_unique<HttpRemoteConfig>(settings, &world));
                RemoteConfigOf(world).FetchConfigs(UserAttributes{}, AppAttributes{});
                server.awaitRequest();  // the request is in, the answer under way
            }  // the world ends with the process's quit, and its services with it
            gone = true;
        });
        // A bounded wait for the quit, far below the 60 s deadline it would otherwise take.
        for (int i = 0; i < 2000 && !gone; ++i) std::this_thread::sleep_for(5ms);
        const bool quitSoon = gone.load();
        quit.join();
        EXPECT_TRUE(quitSoon) << "quitting waited for the fetch";
        EXPECT_TRUE(server.awaitPeerClosed(1)) << "the connection was left open";
        EXPECT_EQ(server.requests(), 1);
    }
}

}  // namespace
}  // namespace zavtik
