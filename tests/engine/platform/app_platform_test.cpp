/*
 * Exercises the engine's platform helpers: which addresses may be opened, how an opener program is
 * started and reported on, what counts as a usable network interface, and where user data goes.
 * The opener tests put ordinary command line tools in the browser's place, let them exit, then
 * read the captured log. The network test feeds in hand-built interface lists, so the expected
 * answers do not depend on the host. Paths in the temporary directory carry the process id, which
 * keeps parallel runs apart.
 */
#include <gtest/gtest.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <arpa/inet.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "engine/core/log.h"
#include "engine/platform/app_identity.h"
#include "engine/platform/network.h"
#include "engine/platform/url_opener.h"
#include "engine/platform/user_data_dir.h"

namespace engine {
namespace {

// open() reports only that the program started, so a test must wait here before it looks for an
// exit status in the log. The 10 s limit turns a hung program into a failed check instead of a
// stuck run.
void waitUntilExited(const UrlOpener& opener) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (opener.running() > 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_EQ(opener.running(), 0);
}

TEST(UrlOpener, OnlyWebAndStoreAddressesAreAccepted) {
    struct Case {
        const char* url;
        bool ok;
    };
    // The scheme is matched without regard to case, but a good scheme is not enough: "https:" has
    // nothing after it, and the last row has a line break behind a valid start.
    const Case cases[] = {
        {"https://play.example.invalid/store/apps/details?id=com.zavtik.runner", true},
        {"http://example.invalid", true},
        {"HTTPS://EXAMPLE.INVALID", true},
        {"market://details?id=com.zavtik.runner", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"--help", false},
        {"https:", false},
        {"", false},
        {"https://a.invalid/\nx", false},
    };
    for (const auto& c : cases) EXPECT_EQ(isOpenableUrl(c.url), c.ok) << c.url;
}

TEST(UrlOpener, RefusedSchemeIsLoggedAndNothingRuns) {
    // The program would leave a mark if it ran.
    const auto mark = std::filesystem::temp_directory_path() / ("zv-open-mark-" + std::to_string(getpid()));
    std::filesystem::remove(mark);
    UrlOpener opener("touch");
    LogCapture cap;
    EXPECT_FALSE(opener.open("file://" + mark.string()));
    EXPECT_EQ(cap.count(LogLevel::Error, "Refused to open address (only http, https and market are allowed): file://" +
                                             mark.string()),
              1);
    EXPECT_EQ(opener.running(), 0);
    EXPECT_FALSE(std::filesystem::exists(mark));
}

TEST(UrlOpener, ProgramGetsTheAddressAsOneArgument) {
    // `test ADDR` exits 0 for one non-empty operand; split into words it would fail.
    UrlOpener opener("test");
    LogCapture cap;
    // Through a shell, the space, the semicolon and $(x) would each change the command.
    EXPECT_TRUE(opener.open("https://example.invalid/a b;c$(x)"));
    waitUntilExited(opener);
    // This means something only after the wait: before the exit the message would be missing
    // anyway.
    EXPECT_FALSE(cap.contains("exited with status"));
}

TEST(UrlOpener, MissingProgramAndFailureStatusAreLogged) {
    LogCapture cap;
    UrlOpener missing("zv-no-such-opener");
    EXPECT_FALSE(missing.open("https://example.invalid"));
    EXPECT_EQ(cap.count(LogLevel::Error, "Could not start zv-no-such-opener for https://example.invalid: No such file or directory"), 1);

    UrlOpener failing("false");
    EXPECT_TRUE(failing.open("https://example.invalid"));  // it did start
    waitUntilExited(failing);
    EXPECT_EQ(cap.count(LogLevel::Error, "false exited with status 1 for https://example.invalid"), 1);
}

TEST(Network, InterfaceTable) {
    sockaddr_in v4{};
    v4.sin_family = AF_INET;
    sockaddr_in6 v6{};
    v6.sin6_family = AF_INET6;
    inet_pton(AF_INET6, "2001:db8::1", &v6.sin6_addr);
    sockaddr_in6 linkLocal{};
    linkLocal.sin6_family = AF_INET6;
    inet_pton(AF_INET6, "fe80::1", &linkLocal.sin6_addr);
    sockaddr packet{};
    packet.sa_family = AF_PACKET;

    // The zeroed ifa_next makes each entry a list of one. Only the address pointer is kept, so the
    // sockaddr locals above must outlive the table.
    auto entry = [](sockaddr* addr, unsigned flags) {
        ifaddrs i{};
        i.ifa_name = const_cast<char*>("if");
        i.ifa_flags = flags;
        i.ifa_addr = addr;
        return i;
    };
    struct Case {
        const char* name;
        ifaddrs entry;
        bool reachable;
    };
    Case cases[] = {
        {"loopback", entry(reinterpret_cast<sockaddr*>(&v4), IFF_UP | IFF_LOOPBACK), false},
        {"down", entry(reinterpret_cast<sockaddr*>(&v4), 0), false},
        {"no address", entry(nullptr, IFF_UP), false},
        {"link layer only", entry(&packet, IFF_UP), false},
        {"ipv6 link-local", entry(reinterpret_cast<sockaddr*>(&linkLocal), IFF_UP), false},
        {"ipv4 up", entry(reinterpret_cast<sockaddr*>(&v4), IFF_UP), true},
        {"ipv6 global up", entry(reinterpret_cast<sockaddr*>(&v6), IFF_UP), true},
    };
    for (auto& c : cases) EXPECT_EQ(hasUsableInterface(&c.entry), c.reachable) << c.name;
    // A list: found behind unusable entries.
    cases[0].entry.ifa_next = &cases[1].entry;
    // Rows are linked by index: loopback, down, then "ipv4 up" at 5. Reordering the table changes
    // what this list tests.
    cases[1].entry.ifa_next = &cases[5].entry;
    EXPECT_TRUE(hasUsableInterface(&cases[0].entry));
    cases[1].entry.ifa_next = nullptr;
    EXPECT_FALSE(hasUsableInterface(&cases[0].entry));
    EXPECT_FALSE(hasUsableInterface(nullptr));
    isNetworkReachable();  // the real list: no crash whatever the machine has
}

TEST(UserDataDir, AChosenDirIsCreatedAndEndsWithSlash) {
    const auto dir = std::filesystem::temp_directory_path() / ("zv-data-" + std::to_string(getpid())) / "nested";
    EXPECT_EQ(userDataDir(dir.string()), dir.string() + "/");
    EXPECT_TRUE(std::filesystem::is_directory(dir));
    // Removing the parent clears both levels that the call had to create.
    std::filesystem::remove_all(dir.parent_path());
}

TEST(AppIdentity, DefaultsAndStorePage) {
    AppIdentity id;
    EXPECT_EQ(id.versionName, ZV_VERSION_NAME);
    EXPECT_FALSE(id.versionName.empty());
    EXPECT_EQ(id.storePageUrl(id.packageId), "https://play.example.invalid/store/apps/details?id=com.zavtik.runner");
    EXPECT_TRUE(isOpenableUrl(id.storePageUrl("x")));
}

}  // namespace
}  // namespace engine
