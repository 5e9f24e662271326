// The sandbox ad networks' shared parts: settings from the data file and the environment, and
// the server's hand-over between its thread and the main thread.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <unistd.h>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "services/ads_sandbox_common.h"
#include "services/ads_sandbox_networks.h"
#include "services/ads_sandbox_ravlo.h"

using namespace zavtik::sandbox;

namespace {
// Sets environment variables for one test and unsets them when the scope ends, also when a failed
// ASSERT leaves the test early. Earlier values are not restored: a variable that was set before
// the test is gone afterwards.
struct EnvGuard {
    std::vector<std::string> names;
    void set(const char* name, const std::string& value) {
        names.push_back(name);
        ::setenv(name, value.c_str(), 1);
    }
    ~EnvGuard() {
        for (auto& n : names) ::unsetenv(n.c_str());
    }
};

}  // namespace

// Each world has its own three networks, as its ad SDKs.
TEST(AdSandboxNetworks, AWorldsNetworksAreItsOwnAndASecondInstallKeepsThem) {
    engine::World a, b;
    auto& netsA = installSandboxAdNetworks(a, {});
    // The second call passes no settings and must return the very same object, so references taken
    // from the first stay usable.
    EXPECT_EQ(&installSandboxAdNetworks(a), &netsA);  // a world keeps the ones it has
    auto& netsB = installSandboxAdNetworks(b, {});
    EXPECT_NE(&netsB.admob, &netsA.admob);
    EXPECT_EQ(&zavtik::AdmobSdkOf(a), &netsA.admob);
    EXPECT_EQ(&zavtik::FbSdkOf(a), &netsA.fb);
    EXPECT_EQ(&zavtik::RavloSdkOf(b), &netsB.ravlo);
}

TEST(AdSandboxConfig, TheFileSetsDefaultsThenEachNetworkAndTheEnvironmentOverridesAll) {
    engine::LogCapture cap;
    // The "default" section applies to all networks before their own sections do. fb therefore
    // starts at fill 0.5 and latency 0.1, rejects its own fill of 2 and takes only showFailure
    // from its section.
    const SandboxConfig c = parseSandboxConfig(
        R"({"default": {"fill": 0.5, "latency": 0.1}, "fb": {"fill": 2, "showFailure": 0.25}, "ravlo": {"seed": 9}})",
        "sandbox.json");
    EXPECT_DOUBLE_EQ(c.admob.fillRate, 0.5);
    EXPECT_DOUBLE_EQ(c.fb.fillRate, 0.5);  // out of range: logged, the value from "default" stays
    EXPECT_TRUE(cap.contains("sandbox.json: \"fb.fill\" should be a number from 0 to 1, not 2; the default is used"));
    EXPECT_DOUBLE_EQ(c.fb.showFailureRate, 0.25);
    EXPECT_DOUBLE_EQ(c.fb.latencySeconds, 0.1);
    EXPECT_EQ(c.ravlo.seed, 9u);

    const auto path = std::filesystem::temp_directory_path() / "zv-ads-sandbox-test.json";
    // The temporary stream closes at the end of this statement, so the text is on disk before
    // loadSandboxConfig reads it.
    std::ofstream(path) << R"({"admob": {"fill": 0.2}})";
    EnvGuard env;
    env.set("ZAVTIK_ADS_CONFIG", path.string());
    // One variable sets the latency of every network; ravlo shows it below, with 0 in place of its
    // default 0.3.
    env.set("ZAVTIK_ADS_LATENCY", "0");
    const SandboxConfig loaded = loadSandboxConfig();
    EXPECT_DOUBLE_EQ(loaded.admob.fillRate, 0.2);
    // This file has no "default" section and no "fb", so fb keeps the built-in fill rate of 1.
    EXPECT_DOUBLE_EQ(loaded.fb.fillRate, 1.0);
    EXPECT_DOUBLE_EQ(loaded.ravlo.latencySeconds, 0.0);
    std::filesystem::remove(path);
}

// The sandbox settings file damaged each way a hand edit can: the file and the field are
// named, what is wrong keeps its default, the rest of the file is used, and the game starts.
TEST(AdSandboxConfig, ADamagedFileNamesTheFileAndFieldAndKeepsTheDefaults) {
    // Each case gives the damaged text, the message expected after the path, and two values read
    // back: one from admob and one from ravlo. Together they show that a bad field falls back to
    // its default while good fields elsewhere still count. An empty `logged` means nothing may be
    // logged at all.
    struct Case {
        const char* name;
        std::string text;
        std::string logged;      // after the file's name
        double admobFill;        // default 1
        double ravloLatency;     // default 0.3
    };
    // A syntax error loses the whole file: the truncated text holds a readable fill of 0.2, yet
    // admob ends at 1. A bad value costs only its own field: with fill "all", ravlo's latency of
    // 0.1 is still used. The seed 4294967296 is 2^32, one more than 32 bits can hold.
    const Case cases[] = {
        {"truncated", R"({"admob": {"fill": 0.2)", ": not valid JSON", 1.0, 0.3},
        {"empty", "", ": not valid JSON", 1.0, 0.3},
        {"not an object", "[0.5]", ": the top level must be an object", 1.0, 0.3},
        {"deep", "{\"admob\": " + std::string(3000, '[') + std::string(3000, ']') + "}", ": nested deeper than", 1.0, 0.3},
        {"huge", "{\"_comment\": \"" + std::string(1 << 20, 'c') + "\"}", ": too large", 1.0, 0.3},
        {"a share as text", R"({"admob": {"fill": "all", "latency": 0.5}, "ravlo": {"latency": 0.1}})",
         ": \"admob.fill\" should be a number from 0 to 1, not \"all\"", 1.0, 0.1},
        {"a latency of 1e300", R"({"admob": {"fill": 0.4}, "ravlo": {"latency": 1e300}})",
         ": \"ravlo.latency\" should be a number from 0 to 60", 0.4, 0.3},
        {"a negative share", R"({"admob": {"fill": -0.5}})", ": \"admob.fill\" should be a number from 0 to 1, not -0.5",
         1.0, 0.3},
        {"a seed beyond 32 bits", R"({"admob": {"seed": 4294967296, "fill": 0.3}})", ": \"admob.seed\" should be a whole number",
         0.3, 0.3},
        {"a network that is not an object", R"({"ravlo": 5, "admob": {"fill": 0.6}})", ": \"ravlo\" should be an object",
         0.6, 0.3},
        {"unknown fields", R"({"admob": {"fil": 0.1}, "othernet": {}})", ": unknown fields ignored: \"admob.fil\"", 1.0, 0.3},
        {"missing fields", R"({"admob": {}})", "", 1.0, 0.3},
    };
    // The process id keeps test processes that run at the same time from writing to each other's
    // file.
    const auto path = std::filesystem::temp_directory_path() / ("zv-ads-sandbox-damaged-" + std::to_string(::getpid()) + ".json");
    EnvGuard env;
    env.set("ZAVTIK_ADS_CONFIG", path.string());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Truncating matters because all cases share one path: a short text must not keep the tail
        // of a longer one before it.
        std::ofstream(path, std::ios::trunc) << c.text;
        engine::LogCapture cap;
        const SandboxConfig loaded = loadSandboxConfig();
        if (c.logged.empty()) {
            EXPECT_TRUE(cap.lines().empty());
        } else {
            EXPECT_TRUE(cap.contains(path.string() + c.logged));
        }
        EXPECT_DOUBLE_EQ(loaded.admob.fillRate, c.admobFill);
        EXPECT_DOUBLE_EQ(loaded.ravlo.latencySeconds, c.ravloLatency);
        // Messages must stay short even when the input is huge, such as the case with a comment of
        // 1,048,576 characters.
        for (const auto& line : cap.lines()) EXPECT_LT(line.text.size(), 600u);
    }
    std::filesystem::remove(path);
    env.set("ZAVTIK_ADS_CONFIG", (path.string() + ".missing"));
    engine::LogCapture cap;
    EXPECT_DOUBLE_EQ(loadSandboxConfig().ravlo.fillRate, 1.0);  // no file: defaults, quietly
    EXPECT_TRUE(cap.lines().empty());
}

TEST(AdSandboxConfig, TheShippedFileIsReadWithoutAComplaint) {
    EnvGuard env;
    // ZV_SOURCE_DIR is a string literal that the compiler joins with the path after it.
    env.set("ZAVTIK_ADS_CONFIG", ZV_SOURCE_DIR "/data/ads_sandbox.json");
    engine::LogCapture cap;
    const SandboxConfig c = loadSandboxConfig();
    EXPECT_TRUE(cap.lines().empty());
    // A missing file is quiet too, so an empty log alone would not show that this one was read.
    EXPECT_EQ(c.fb.seed, 2u);
}

TEST(AdSandboxServer, WorkRunsOnTheNetworkThreadAndReachesTheMainThreadOnlyAtDispatch) {
    NetworkConfig cfg;
    cfg.latencySeconds = 0;
    Server s("Test", cfg);
    const auto mainThread = std::this_thread::get_id();
    std::atomic<bool> workerOnOwnThread{false};
    // Needs no lock: only callbacks run by `dispatch` append to it, and `dispatch` is called on
    // this thread.
    std::vector<int> order;
    auto life = std::make_shared<Life>();
    for (int i = 0; i < 3; ++i) {
        // `i` is captured by value because the job runs on the other thread, perhaps after the
        // loop has moved on.
        s.afterLatency([&, i] {
            workerOnOwnThread = std::this_thread::get_id() != mainThread;
            s.toMain(life, [&order, i] { order.push_back(i); });
        });
    }
    // Waits for the network thread to finish its jobs but runs none of the callbacks they queued,
    // so `order` is still empty until `dispatch`, which returns how many it ran.
    s.waitIdle();
    EXPECT_TRUE(workerOnOwnThread);
    EXPECT_TRUE(order.empty());
    EXPECT_EQ(s.dispatch(), 3u);
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));

    // A killed ad object hears nothing more, on either thread.
    std::atomic<int> heard{0};
    // Queued while `life` is still alive and dispatched after the kill, so the check has to happen
    // at delivery, not only when the call is queued.
    s.toMain(life, [&] { ++heard; });
    s.kill(life);
    // The same rule on the network thread: this job does run, but `deliverHere` must skip the
    // inner call.
    s.post(0, [&] { s.deliverHere(life, [&] { ++heard; }); });
    s.waitIdle();
    s.dispatch();
    EXPECT_EQ(heard, 0);
}

TEST(AdSandboxServer, FillRateAndNetworkErrorsDrawFromTheNetworksOwnSeed) {
    NetworkConfig cfg;
    cfg.fillRate = 0.5;
    cfg.networkErrorRate = 0.1;
    cfg.seed = 7;
    // Each call builds a new Server, so the random sequence starts again from seed 7.
    auto draws = [&] {
        Server s("Test", cfg);
        int filled = 0, errors = 0;
        // The draws are made on the network thread; the plain counters can be read here because
        // `waitIdle` returns only after the job is done.
        s.post(0, [&] {
            for (int i = 0; i < 1000; ++i) {
                auto o = s.drawLoad();
                filled += o == LoadOutcome::Filled;
                errors += o == LoadOutcome::NetworkError;
            }
        });
        s.waitIdle();
        return std::pair{filled, errors};
    };
    const auto a = draws();
    EXPECT_EQ(a, draws());  // the same seed, the same answers
    // A network error is decided ahead of the fill: of 1000 draws about 100 are errors, and half
    // of the other 900 are filled, which gives 450. The margins allow for the spread of random
    // draws.
    EXPECT_NEAR(a.first, 450, 60);
    EXPECT_NEAR(a.second, 100, 40);
}

TEST(AdSandboxRavlo, AShowWithoutAScreenOrFillFailsThroughTheListener) {
    struct Listener : zavtik::ravlo::IShowListener {
        std::vector<std::string> failures;
        void OnShowFailure(const std::string& p, zavtik::ravlo::ShowError, const std::string& m) override {
            failures.push_back(p + ": " + m);
        }
        void OnShowStart(const std::string&) override {}
        void OnShowClick(const std::string&) override {}
        void OnShowComplete(const std::string&, zavtik::ravlo::CompletionState) override {}
    } listener;
    NetworkConfig cfg;
    cfg.latencySeconds = 0;
    engine::World world;  // no ad screen attached
    RavloSandbox ravlo(world, cfg);
    ravlo.Show("Rewarded_Android", &listener);
    // Settling before the settings change makes sure the first show is answered under the old fill
    // rate, so it fails for want of a screen and not of an ad.
    ravlo.settle();
    cfg.fillRate = 0;
    ravlo.server().setConfig(cfg);
    ravlo.Show("Rewarded_Android", &listener);
    ravlo.settle();
    ravlo.Show("Rewarded_Android", &listener);
    ravlo.Forget(&listener);  // what was still owed to it is dropped
    ravlo.settle();
    // Three shows give only two failures, since the listener was forgotten before the third was
    // settled.
    EXPECT_EQ(listener.failures,
              (std::vector<std::string>{"Rewarded_Android: No screen to show on", "Rewarded_Android: No fill"}));
}

TEST(AdSandboxServer, WorkPostedWhileTheThreadWaitsForALaterJobRunsInDueOrder) {
    Server s("Test", NetworkConfig{}, Server::Clock::Manual);  // the later job is due only when the test says so
    std::vector<int> ran;  // written by the network's thread only, read after waitIdle
    s.post(0.05, [&] { ran.push_back(-1); });
    s.waitUntilWaitingForLater();  // the thread is waiting for it now
    // These are due at once, ahead of the job at 0.05 that was posted first, so the thread has to
    // go by due time and not by posting order. Jobs due at the same time keep their order, so 0
    // comes first.
    for (int i = 0; i < 64; ++i) s.post(0, [&, i] { ran.push_back(i); });  // the list grows meanwhile
    s.advance(0.05);
    s.waitIdle();
    // ASSERT stops the test here on a wrong count, since `front` and `back` must not be called on
    // an empty vector.
    ASSERT_EQ(ran.size(), 65u);
    EXPECT_EQ(ran.front(), 0);
    EXPECT_EQ(ran.back(), -1);
}
