// A remote settings answer that is not UTF-8, recorded and replayed: the log and the recording
// hold only UTF-8 text, the recording keeps the answer, and its replay logs and ends the same.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <atomic>
#include <thread>

#include "cli_fixture.h"

using e2e::Cli;
using e2e::dumpsOf;
using e2e::Result;
namespace fs = std::filesystem;

namespace {

// Answers every request on 127.0.0.1 with `response`, as written, until it goes.
class FixedAnswerServer {
public:
    // The zeroed address leaves the port at 0, so the kernel picks a free one and getsockname
    // reads it back for url(). The socket already listens before the thread starts, so a client
    // may connect as soon as the constructor returns.
    explicit FixedAnswerServer(std::string response) : response_(std::move(response)) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(fd_, 8);
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    ~FixedAnswerServer() {
        // The join must come before the close, since serve() polls and accepts on fd_ until it
        // sees the flag.
        stopping_ = true;
        thread_.join();
        ::close(fd_);
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/config"; }

private:
    void serve() {
        while (!stopping_) {
            pollfd p{fd_, POLLIN, 0};
            // The 20 ms limit lets an idle loop look at stopping_ again; a blocking accept would
            // hang the destructor's join.
            if (::poll(&p, 1, 20) <= 0) continue;
            const int c = ::accept(fd_, nullptr, nullptr);
            if (c < 0) continue;
            // The request: its headers and a body of the announced length.
            std::string got;
            char buf[4096];
            for (;;) {
                pollfd q{c, POLLIN, 0};
                // A client that goes silent for a second is answered with whatever has come so
                // far.
                if (::poll(&q, 1, 1000) <= 0) break;
                const ssize_t n = ::recv(c, buf, sizeof buf, 0);
                if (n <= 0) break;
                got.append(buf, static_cast<std::size_t>(n));
                const auto end = got.find("\r\n\r\n");
                // The blank line may arrive split over several reads, so the search runs over all
                // bytes gathered, not just the last chunk.
                if (end == std::string::npos) continue;
                std::size_t length = 0;
                // The header name with its colon and space is 16 characters, and stoul stops at
                // the carriage return after the digits. Without the header the body counts as
                // empty.
                if (auto at = got.find("Content-Length: "); at != std::string::npos) length = std::stoul(got.substr(at + 16));
                // With the blank line at 100 and a body of 20, the request is whole at 124 bytes.
                if (got.size() >= end + 4 + length) break;
            }
            ::send(c, response_.data(), response_.size(), MSG_NOSIGNAL);
            ::close(c);
        }
    }
    std::string response_;
    int fd_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

// Building the json value checks nothing; dump() in its default strict mode throws type_error on a
// malformed sequence.
bool validUtf8(const std::string& s) {
    try {
        (void)nlohmann::json(s).dump();
        return true;
    } catch (const nlohmann::json::type_error&) {
        return false;
    }
}

// The first line holding the fragment, or an empty string when there is none.
std::string lineWith(const Result& r, const std::string& fragment) {
    for (const auto& l : r.lines())
        if (l.find(fragment) != std::string::npos) return l;
    return {};
}

}  // namespace

TEST_F(Cli, ARemoteAnswerThatIsNotUtf8IsLoggedAsUtf8AndItsRecordingReplaysTheSame) {
    // The bytes ff and fe occur nowhere in valid UTF-8.
    const std::string body = "{\"ADS_Source\": 2, \"Version\": \"1.0\xff\xfe\"}";
    FixedAnswerServer server("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                             std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
    ::setenv("ZAVTIK_CONFIG_URL", server.url().c_str(), 1);
    fs::path rec = dir_ / "rec.txt";
    // Windowed (offscreen driver), so the answer arrives within the run's real time.
    Result a = run("--frames 120 --record '" + rec.string() + "' --data-dir '" + (dir_ / "a").string() + "'");
    ::unsetenv("ZAVTIK_CONFIG_URL");
    ASSERT_EQ(a.code, 0) << a.err;
    const std::string rejected = lineWith(a, "Remote config response rejected");
    // Needed for the comparison after the replay: two missing lines would be equal too.
    ASSERT_FALSE(rejected.empty()) << a.out.substr(0, 3000);
    EXPECT_EQ(a.out.find("type_error"), std::string::npos) << lineWith(a, "type_error");
    for (const auto& l : a.lines()) EXPECT_TRUE(validUtf8(l)) << l;
    const std::string recorded = slurp(rec);
    EXPECT_TRUE(validUtf8(recorded));
    EXPECT_NE(recorded.find(" answer remote-config {"), std::string::npos) << recorded.substr(0, 2000);

    // The address variable is unset by now, and the fresh data directory carries over nothing the
    // first run saved.
    Result b = run("--headless --script '" + rec.string() + "' --data-dir '" + (dir_ / "b").string() + "'");
    ASSERT_EQ(b.code, 0) << b.err;
    EXPECT_EQ(lineWith(b, "Remote config response rejected"), rejected);
    auto first = dumpsOf(a), second = dumpsOf(b);
    ASSERT_EQ(first.size(), 1u);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(first[0], second[0]);
}
