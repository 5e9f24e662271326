// The config server tool as the developer runs it: a child process on 127.0.0.1 at a free port,
// stopped by the test.
#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "services/remote_config_server.h"

namespace {

const std::string kTool = ZV_TEST_BIN_DIR "/zavtik_config_server";
const std::string kExample = ZV_SOURCE_DIR "/data/remote_config_example.json";

// The argument array is built before the fork, so the child has only to exec. Its pointers borrow
// from `args` and the closing null marks the end for execv. If exec fails, _exit(127) ends the
// child without running the test program's own exit handlers. A failed fork comes back as -1.
pid_t spawn(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    return pid;
}

// Waits at most `limit` for the child; its exit code, or -1 when it had to be killed.
int finish(pid_t pid, std::chrono::milliseconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (std::chrono::steady_clock::now() < until) {
        // With WNOHANG, waitpid gives 0 while the child still runs, so the loop polls. Death by a
        // signal counts as 128, which keeps it apart from the -1 of a timeout.
        if (::waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    return -1;
}

// The system picks the port. The thread is joined before `probe` goes out of scope, as destroying
// a joinable std::thread ends the program.
int freePort() {
    httplib::Server probe;
    const int port = probe.bind_to_any_port("127.0.0.1");
    std::thread t = zavtik::listenInBackground(probe);
    probe.stop();
    t.join();
    return port;
}

TEST(ConfigServerTool, ServesTheExampleAndRefusesABadFile) {
    if (!std::filesystem::exists(kTool)) GTEST_SKIP() << "zavtik_config_server is not built";
    const int port = freePort();
    const pid_t server = spawn({kTool, "--port", std::to_string(port), "--file", kExample});
    ASSERT_GT(server, 0);
    httplib::Client client("127.0.0.1", port);
    client.set_connection_timeout(1);
    client.set_read_timeout(2);
    int status = 0;
    std::string body;
    // A status of 0 means no reply yet; the first reply of any status ends the loop.
    for (int i = 0; i < 100 && status == 0; ++i) {  // up to ~5 s for it to listen
        if (auto res = client.Post("/config", "{}", "application/json")) {
            status = res->status;
            body = res->body;
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    ::kill(server, SIGTERM);
    EXPECT_NE(finish(server, std::chrono::seconds(5)), -1);
    // Asserted only once the child has been reaped, since a failed ASSERT leaves the test at once.
    ASSERT_EQ(status, 200);
    EXPECT_EQ(nlohmann::json::parse(body).size(), 12u);

    const std::string bad = (std::filesystem::temp_directory_path() /
                             ("zavtik_bad_config_" + std::to_string(::getpid()) + ".json")).string();
    // The temporary stream closes at the end of this statement, so the text is on file before the
    // child starts.
    std::ofstream(bad) << R"(["AdFrequency", "often"])";  // not an object: nothing to serve
    const pid_t refused = spawn({kTool, "--port", std::to_string(port), "--file", bad});
    const int code = finish(refused, std::chrono::seconds(5));
    std::filesystem::remove(bad);
    EXPECT_EQ(code, 2);
    // 70000 is above 65535, the highest port. Exit code 2 also differs from 127, a failed exec.
    const pid_t usage = spawn({kTool, "--port", "70000"});
    EXPECT_EQ(finish(usage, std::chrono::seconds(5)), 2);
}

}  // namespace
