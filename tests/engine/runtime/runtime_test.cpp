/*
 * Runs engine::Runtime with scripted input, fake window backends and seeds, and checks what the
 * frames saw, how a run ends and what it leaves in the log, the settings store and the dumps.
 * Typically a test fills RuntimeOptions, constructs the runtime, registers scene 0 or sets a
 * script where it needs one, and then calls run() or start(). Probe components, button handlers
 * and the fake backend factories report into objects owned by the test body, so those objects are
 * declared before the runtime that refers to them. The dump test works on a bare World with no
 * runtime.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/runtime/dump.h"
#include "engine/runtime/runtime.h"
#include "engine/store/settings_store.h"
#include "engine/ui/ui_rect.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/widgets.h"

namespace {

// Writes what the frame saw, one line per fact, prefixed with the frame number.
struct Journal {
    std::vector<std::string> lines;
    // Compares whole lines, so the frame prefix counts: "4 key Space" is not satisfied by "14 key
    // Space".
    bool has(const std::string& s) const { return std::find(lines.begin(), lines.end(), s) != lines.end(); }
};

class Probe : public engine::Component {
public:
    explicit Probe(Journal& j) : j_(j) {}

protected:
    // The world has already counted the running frame when these callbacks run, so one is taken
    // off to get the zero-based number that scripts use: a count of 5 gives "4 ".
    std::string at() const { return std::to_string(world().time().frameCount - 1) + " "; }
    static std::string xy(glm::vec2 p) {
        return std::to_string(static_cast<int>(p.x)) + "," + std::to_string(static_cast<int>(p.y));
    }
    void onFrame() override {
        auto& in = world().input();
        if (in.pointerPressed()) j_.lines.push_back(at() + "press " + xy(in.pointerPosition()));
        else if (in.pointerReleased()) j_.lines.push_back(at() + "release " + xy(in.pointerPosition()));
        else if (in.pointerHeld()) j_.lines.push_back(at() + "held " + xy(in.pointerPosition()));
        if (in.keyPressed("Space")) j_.lines.push_back(at() + "key Space");
    }
    void onFocusChanged(bool f) override { j_.lines.push_back(at() + (f ? "focus gained" : "focus lost")); }

private:
    Journal& j_;
};

engine::RuntimeOptions headless(std::int64_t frames) {
    engine::RuntimeOptions o;
    o.headless = true;
    o.frames = frames;
    return o;
}

void tinyScene(engine::Runtime& rt, Journal& j, int& clicks) {
    // The builder holds j and clicks by reference, and the button handler does so again, so both
    // must outlive the runtime.
    rt.world().registerScene(0, [&j, &clicks](engine::World& w) {
        auto& canvas = w.create("Canvas");
        canvas.add<engine::Canvas>();
        canvas.add<Probe>(j);
        auto& play = w.create("Play", &canvas);
        play.add<engine::UiRect>().size({200, 100});
        play.add<engine::Button>().onClick.add([&j, &clicks, &w] {
            ++clicks;
            // Reads the raw count, without Probe's minus one: scripted clicks fire before their
            // frame is counted, so a click scripted for frame 2 sees 2.
            j.lines.push_back("click before frame " + std::to_string(w.time().frameCount));
        });
    });
}

TEST(Runtime, ScriptDrivesClicksSwipesKeysAndFocusOnTheirFrames) {
    engine::LogCapture cap;
    Journal j;
    int clicks = 0;
    engine::Runtime rt(headless(20));
    tinyScene(rt, j, clicks);
    // The missing button on frame 3 must cost an error line and nothing more, since later events
    // still have to arrive and run() still has to return 0.
    rt.setScript(engine::parseScript("2 click Play\n"
                                     "3 click Missing\n"
                                     "4 focus lost\n"
                                     "4 key Space down\n"
                                     "5 swipe right\n"
                                     "12 quit\n"
                                     "15 dump\n",
                                     "t.script"));
    EXPECT_EQ(rt.run(), 0);

    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(j.has("click before frame 2"));  // two frames (0 and 1) had run
    EXPECT_EQ(cap.count(engine::LogLevel::Error, "click: no active button named Missing"), 1);
    EXPECT_TRUE(j.has("4 focus lost"));
    EXPECT_TRUE(j.has("4 key Space"));
    // 540x960 screen: the stroke starts at the centre and ends 150 px to the right.
    std::vector<std::string> stroke;
    // Keeps the pointer lines and drops the click, key and focus lines, leaving the stroke in
    // frame order.
    for (auto& l : j.lines)
        if (l.find("press") != std::string::npos || l.find("held") != std::string::npos ||
            l.find("release") != std::string::npos)
            stroke.push_back(l);
    // The centre is 540/2, 960/2 = 270,480. Frames 6, 7 and 8 each add 50 to x, giving 320, 370
    // and 420, and frame 9 releases where frame 8 held.
    EXPECT_EQ(stroke, (std::vector<std::string>{"5 press 270,480", "6 held 320,480", "7 held 370,480",
                                                "8 held 420,480", "9 release 420,480"}));
    // quit after frame 12: thirteen frames ran, the dump at 15 never did.
    EXPECT_EQ(rt.frame(), 13);
    EXPECT_TRUE(cap.contains("1 event(s) at frame 13 or later were not run"));
}

TEST(Runtime, HeadlessRunNeedsAnEnd) {
    engine::RuntimeOptions o;
    o.headless = true;
    engine::Runtime rt(o);
    // start() is what refuses, not the constructor, which leaves room to set a script that ends
    // the run, as the second runtime does.
    EXPECT_THROW(rt.start(), engine::UsageError);

    engine::Runtime quits(o);
    quits.setScript(engine::parseScript("3 quit\n", "q"));
    EXPECT_EQ(quits.run(), 0);
    // The quit frame itself still runs: frames 0, 1, 2 and 3 make 4.
    EXPECT_EQ(quits.frame(), 4);
}

TEST(Runtime, WithoutWindowBackendADesktopRunGoesHeadless) {
    engine::LogCapture cap;
    engine::RuntimeOptions o;  // not headless, no factory
    o.frames = 3;
    // Empty hooks mean no backend factory. The fallback is settled in the constructor, as
    // simulatedClock() already answers true before run().
    engine::Runtime rt(o, engine::RuntimeHooks{});
    EXPECT_TRUE(rt.simulatedClock());
    EXPECT_EQ(rt.run(), 0);
    EXPECT_EQ(rt.frame(), 3);
    EXPECT_EQ(cap.count(engine::LogLevel::Info, "No window backend in this build; running headless"), 1);

    engine::Runtime capped(engine::RuntimeOptions{}, engine::RuntimeHooks{});
    capped.run();
    // With no frame limit and no script this fallback stops by itself after 600 frames, unlike an
    // explicitly headless run, which start() refuses.
    EXPECT_EQ(capped.frame(), 600);
}

class FakeBackend : public engine::Backend {
public:
    int pumps = 0, presents = 0, quitAfter = 1000;
    bool vsync = true;
    std::vector<std::string> shots;
    // Counts before comparing, so quitAfter = 4 gives true for pumps 1 to 4 and false on the
    // fifth, which the loop takes as a closed window.
    bool pumpEvents(engine::World&) override { return ++pumps <= quitAfter; }
    void present() override { ++presents; }
    bool screenshot(const std::string& path) override {
        shots.push_back(path);
        return true;
    }
    glm::ivec2 screenSize() const override { return {300, 600}; }
    bool waitsForVsync() const override { return vsync; }
};

struct FactoryLog {
    std::vector<engine::BackendRequest> requests;
    // Not owned: the runtime holds the backend, so this pointer is good only while that runtime
    // lives.
    FakeBackend* made = nullptr;
};

engine::RuntimeHooks fakeHooks(FactoryLog& log, int quitAfter = 1000, bool vsync = true) {
    engine::RuntimeHooks h;
    h.makeDesktopBackend = [&log, quitAfter, vsync](engine::World&, const engine::BackendRequest& r) {
        log.requests.push_back(r);
        auto b = std::make_unique<FakeBackend>();
        b->quitAfter = quitAfter;
        b->vsync = vsync;
        log.made = b.get();
        return std::unique_ptr<engine::Backend>(std::move(b));
    };
    return h;
}

// A backend that throws while pumping or presenting, every frame.
class FaultyBackend : public FakeBackend {
public:
    bool throwInPump = false, throwInPresent = false;
    bool pumpEvents(engine::World& w) override {
        // Counts the pump first, so a failing call still shows in the numbers; present() below
        // keeps the same order.
        bool open = FakeBackend::pumpEvents(w);
        if (throwInPump) throw std::runtime_error("pump broke");
        return open;
    }
    void present() override {
        FakeBackend::present();
        if (throwInPresent) throw std::runtime_error("swap broke");
    }
};

TEST(Runtime, AThrowInTheRuntimesOwnStepsIsLoggedAndTheRunGoesOn) {
    struct Case {
        bool pump, present;
        const char* line;
    } cases[] = {
        {true, false, "runtime window events: pump broke"},
        {false, true, "runtime present: swap broke"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        engine::RuntimeHooks h;
        FaultyBackend* made = nullptr;
        h.makeDesktopBackend = [&](engine::World&, const engine::BackendRequest&) {
            auto b = std::make_unique<FaultyBackend>();
            b->throwInPump = c.pump;
            b->throwInPresent = c.present;
            made = b.get();
            return std::unique_ptr<engine::Backend>(std::move(b));
        };
        engine::RuntimeOptions o;
        o.frames = 3;
        engine::Runtime rt(o, h);
        engine::LogCapture cap;
        EXPECT_EQ(rt.run(), 0);
        EXPECT_EQ(rt.frame(), 3);
        // The world is still stepped in a frame whose pump or present threw, and the next line
        // shows that present() is still tried after a failed pump.
        EXPECT_EQ(rt.world().time().frameCount, 3u);
        EXPECT_EQ(made->presents, 3);
        EXPECT_EQ(cap.count(engine::LogLevel::Error, c.line), 3);
    }
}

TEST(Runtime, DesktopLoopPumpsPresentsAndEndsWhenTheWindowCloses) {
    FactoryLog log;
    engine::RuntimeOptions o;
    o.size = {400, 800};
    engine::Runtime rt(o, fakeHooks(log, /*quitAfter=*/4));
    ASSERT_EQ(log.requests.size(), 1u);
    EXPECT_FALSE(log.requests[0].offscreen);
    EXPECT_EQ(log.requests[0].size, glm::ivec2(400, 800));
    EXPECT_FALSE(rt.simulatedClock());
    EXPECT_EQ(rt.world().input().screenSize(), glm::vec2(300, 600));  // the backend's drawable size
    rt.run();
    EXPECT_EQ(rt.frame(), 4);
    EXPECT_EQ(log.made->presents, 4);
    EXPECT_TRUE(log.made->shots.empty());
}

TEST(Runtime, DesktopLoopWithoutVsyncSleepsToTheCap) {
    FactoryLog log;
    engine::RuntimeOptions o;
    o.frames = 6;
    o.fps = 50;
    engine::Runtime rt(o, fakeHooks(log, 1000, /*vsync=*/false));
    auto t0 = std::chrono::steady_clock::now();
    rt.run();
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    // 5 x 20 ms is 100 ms, and the factor 0.9 lowers the bound to 90 ms. There is no upper bound,
    // as a busy machine may sleep longer.
    EXPECT_GE(seconds, 5 * 0.02 * 0.9);  // five waits of 20 ms between six frames
    EXPECT_GT(rt.world().time().unscaledDeltaTime, 0.0f);
    EXPECT_LE(rt.world().time().unscaledDeltaTime, 0.1f);
}

TEST(Runtime, HeadlessScreenshotUsesAnOffscreenBackendAndTheSimulatedClock) {
    FactoryLog log;
    auto o = headless(5);
    o.fps = 50;
    // A screenshot needs something to draw on, so this option makes even a headless run ask for a
    // backend, an offscreen one.
    o.screenshotFile = "last.png";
    engine::Runtime rt(o, fakeHooks(log));
    ASSERT_EQ(log.requests.size(), 1u);
    EXPECT_TRUE(log.requests[0].offscreen);
    ASSERT_NE(std::getenv("SDL_VIDEODRIVER"), nullptr);
    EXPECT_TRUE(rt.simulatedClock());
    rt.run();
    EXPECT_EQ(log.made->shots, std::vector<std::string>{"last.png"});
    EXPECT_EQ(log.made->presents, 5);
    // At 50 frames per second the simulated step is 1/50 = 0.02 s whatever the machine does, and
    // five steps make the 0.1 s of real time below.
    EXPECT_FLOAT_EQ(rt.world().time().unscaledDeltaTime, 0.02f);
    EXPECT_NEAR(rt.world().time().realTime, 0.1, 1e-6);

    FactoryLog none;
    engine::Runtime plain(headless(2), fakeHooks(none));
    EXPECT_TRUE(none.requests.empty());  // plain headless runs make no backend
}

TEST(Runtime, HeadlessKeepsSettingsInMemoryUnlessGivenADataDir) {
    {
        engine::Runtime rt(headless(1));
        EXPECT_TRUE(rt.settings().path().empty());
        EXPECT_EQ(&rt.world().service<engine::SettingsStore>(), &rt.settings());  // the world's own
    }

    // The process id keeps test processes running side by side out of each other's folder; the
    // removal below clears what an earlier process with the same id may have left.
    auto dir = std::filesystem::temp_directory_path() / ("zavtik-rt-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    {
        auto o = headless(1);
        o.dataDir = dir.string();
        // Destroyed at the end of this block, so the store is closed before the file is looked
        // for.
        engine::Runtime rt(o);
        rt.settings().setInt("Level", 3);
    }
    EXPECT_TRUE(std::filesystem::exists(dir / "settings.db"));
    std::filesystem::remove_all(dir);
}

TEST(Runtime, LogFileGetsLogLinesAndRawDumps) {
    auto path = std::filesystem::temp_directory_path() / ("zavtik-rt-" + std::to_string(::getpid()) + ".log");
    {
        auto o = headless(2);
        o.logFile = path.string();
        // The block ends the runtime's life before the file is read, so the test does not depend
        // on when lines are flushed.
        engine::Runtime rt(o);
        rt.world().registerScene(0, [](engine::World& w) { w.create("Root"); });
        rt.setScript(engine::parseScript("0 dump\n1 click Nope\n", "t"));
        rt.run();
    }
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    std::string text = ss.str();
    // In order, one per line: the run's seed, the raw dump after frame 0, then the click error
    // before frame 1.
    EXPECT_EQ(text.rfind("INFO Run seed ", 0), 0u) << text;
    EXPECT_NE(text.find("\nDUMP {\"frame\":0,"), std::string::npos) << text;
    EXPECT_LT(text.find("\nDUMP {\"frame\":0,"), text.find("ERROR click")) << text;
    EXPECT_NE(text.find("}\nERROR click: no active button named Nope\n"), std::string::npos) << text;
    std::filesystem::remove(path);

    auto bad = headless(1);
    bad.logFile = "/nonexistent-dir/x.log";
    // A log file that cannot be opened is refused while constructing, before a frame could run
    // unlogged.
    EXPECT_THROW(engine::Runtime rt(bad), engine::UsageError);
}

TEST(Dump, ListsEveryObjectInTreeOrderWithWidgetState) {
    engine::World w;
    auto& a = w.create("A");
    a.setTag("Player");
    a.setLocalPosition({1, 2, 3});
    auto& b = w.create("B", &a);
    b.setLocalPosition({0, 0.5f, 0});
    auto& img = b.add<engine::Image>();
    img.sprite = "coin";
    img.fillAmount = 0.25f;
    b.add<engine::UiRect>().at({10, -20});
    auto& c = w.create("C", &a);
    c.setActive(false);
    c.add<engine::Text>().text = "Hi";
    c.add<engine::Button>().interactable = false;
    c.add<engine::Outline>().setEnabled(false);
    auto& d = w.create("D");
    d.add<engine::Scrollbar>().setValueSilently(0.5f);
    d.add<engine::Outline>();

    auto j = engine::dumpWorld(w, 7);
    EXPECT_EQ(j["frame"], 7);
    auto& objs = j["objects"];
    ASSERT_EQ(objs.size(), 4u);
    std::vector<std::string> paths;
    for (auto& o : objs) paths.push_back(o["path"]);
    EXPECT_EQ(paths, (std::vector<std::string>{"A", "A/B", "A/C", "D"}));
    EXPECT_EQ(objs[0]["tag"], "Player");
    // Positions are dumped in world space: A's (1, 2, 3) plus B's local (0, 0.5, 0).
    EXPECT_EQ(objs[1]["position"], nlohmann::ordered_json({1, 2.5, 3}));
    EXPECT_EQ(objs[1]["sprite"], "coin");
    EXPECT_EQ(objs[1]["fill"], 0.25);
    EXPECT_EQ(objs[1]["anchoredPosition"], nlohmann::ordered_json({10, -20}));
    // Three states: no key without the component, false when it is disabled, as on C, and true
    // when it is enabled, as on D.
    EXPECT_FALSE(objs[1].contains("outline"));
    EXPECT_EQ(objs[2]["activeSelf"], false);
    EXPECT_EQ(objs[2]["activeInHierarchy"], false);
    EXPECT_EQ(objs[2]["text"], "Hi");
    EXPECT_EQ(objs[2]["interactable"], false);
    EXPECT_EQ(objs[2]["outline"], false);
    EXPECT_EQ(objs[3]["outline"], true);
    EXPECT_EQ(objs[3]["scrollbar"], 0.5);

    std::string line = engine::dumpLine(w, 7);
    EXPECT_EQ(line.rfind("DUMP {", 0), 0u);
    EXPECT_EQ(line.find('\n'), std::string::npos);
}

}  // namespace

// Every run chooses and logs its seed; a second run given that seed with --seed draws the same.
TEST(Runtime, EveryRunLogsItsSeedAndThatSeedPlaysTheSameDrawsAgain) {
    std::vector<int> first, again;
    std::uint64_t seed = 0;
    {
        engine::LogCapture cap;
        engine::Runtime rt(headless(1));
        rt.start();
        seed = rt.seed();
        EXPECT_EQ(cap.count(engine::LogLevel::Info, "Run seed " + std::to_string(seed)), 1);
        // Eight draws from a range of a million make a chance match between differently seeded
        // runs next to impossible.
        for (int i = 0; i < 8; ++i) first.push_back(rt.world().random().range(0, 1'000'000));
    }
    {
        auto o = headless(1);
        // Feeds the logged seed back through the options; start() then keeps it instead of
        // choosing one.
        o.seed = seed;
        engine::Runtime rt(o);
        rt.start();
        EXPECT_EQ(rt.seed(), seed);
        for (int i = 0; i < 8; ++i) again.push_back(rt.world().random().range(0, 1'000'000));
    }
    EXPECT_EQ(again, first);
}
