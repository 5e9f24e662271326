// Level 1 played through the real binary as a hurried player plays it: quick opposite lane
// changes by keys, d-pad and strokes on the way to the castle, the payout kept whatever moment
// the game is killed at, and a panel left idle for ten minutes.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "e2e/cli_fixture.h"

namespace e2e {
namespace {

// Level 1 with the run in lane 0 past the first crates (at z = 70 on the outer lanes) and in
// lane 3 past the second (z = 110 on lanes -3 and 0). Each pair of opposite changes comes a few
// frames apart, long before the first has ended its 0.1 s.
const char* kLevelOne =
    "1 click StartGame\n"
    "100 key Left down\n101 key Left up\n103 key Right down\n104 key Right up\n"     // keys, 3 frames
    "200 swipe right\n205 swipe left\n"                                               // strokes, 5 frames
    "300 key PadLeft down\n301 key PadLeft up\n302 key PadRight down\n303 key PadRight up\n"  // d-pad, 2
    "400 key A down\n400 key A up\n401 key D down\n401 key D up\n"                    // 1 frame apart
    "550 key Right down\n551 key Right up\n"                                          // to lane 3
    "600 key Left down\n601 key Left up\n604 key Right down\n605 key Right up\n";    // and back

const char* kLaneDumps = "160 dump\n260 dump\n360 dump\n460 dump\n580 dump\n680 dump\n";

double runnerX(const nlohmann::json& dump) {
    for (auto& o : dump["objects"])
        if (o["tag"] == "Player") return o["position"][0];
    return 99;
}

bool panelShown(const nlohmann::json& dump, const std::string& panel) {
    auto o = objectAt(dump, "/" + panel);
    return !o.is_null() && o["activeSelf"] == true;
}

std::string textOf(const nlohmann::json& dump, const std::string& name) {
    auto o = objectAt(dump, "/" + name);
    return o.is_null() ? "" : o.value("text", "");
}

class RunAndSave : public Cli {
public:
    // What a fresh launch on the data dir shows: the saved coin total and the level caption.
    std::pair<std::string, std::string> savedOnRelaunch(const fs::path& data) {
        auto script = write("look.txt", "3 dump\n");
        Result r = run("--headless --frames 4 --data-dir '" + data.string() + "' --script '" + script.string() + "'");
        EXPECT_EQ(r.code, 0) << r.err;
        auto d = dumpsOf(r);
        if (d.empty()) return {};
        return {textOf(d.back(), "coinText"), textOf(d.back(), "homeLevelText")};
    }
};

}  // namespace

TEST_F(RunAndSave, LevelOneWithQuickLaneChangesEndsOnItsPanelWithTheWholePayoutBanked) {
    std::string s = std::string(kLevelOne) + kLaneDumps;
    for (int f = 1100; f <= 1500; f += 20) s += std::to_string(f) + " dump\n";
    auto script = write("level1.txt", s);
    const fs::path data = dir_ / "data";
    Result r = run("--headless --frames 1501 --seed 7 --data-dir '" + data.string() + "' --script '" +
                   script.string() + "'");
    ASSERT_EQ(r.code, 0) << r.err;
    auto dumps = dumpsOf(r);
    ASSERT_EQ(dumps.size(), 6u + 21u);
    // On a lane after every pair of changes, never between two; the camera on the same one.
    const double lanes[] = {0, 0, 0, 0, 3, 3};
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(dumps[i]["frame"].dump());
        EXPECT_EQ(runnerX(dumps[i]), lanes[i]);
        auto cam = objectAt(dumps[i], "Main Camera");
        ASSERT_FALSE(cam.is_null());
        EXPECT_EQ(cam["position"][0].get<double>(), lanes[i]);
    }
    const auto& last = dumps.back();
    ASSERT_TRUE(panelShown(last, "LevelCompletePanel")) << r.out.substr(0, 2000);
    EXPECT_FALSE(panelShown(last, "GameOverPanel"));
    const std::string earned = textOf(last, "yourEarnedCoinText");
    ASSERT_NE(earned, "");
    ASSERT_NE(earned, "0");
    EXPECT_EQ(textOf(last, "coinText"), earned);  // the count-up has reached the banked total
    EXPECT_EQ(savedOnRelaunch(data), std::make_pair(earned, std::string("Level 2")));
}

// kill -9 at moments across the count-up (from the first frame the panel shows until the last
// coin has landed): the next launch has the whole payout and the next level, exactly once.
TEST_F(RunAndSave, AKillAtAnyMomentOfTheCountUpLosesNothingAndNeverPaysTwice) {
    std::string s = kLevelOne;
    for (int f = 1150; f <= 1400; f += 5) s += std::to_string(f) + " dump\n";
    auto script = write("count_up.txt", s);
    // The payout of this run, from a run that is not killed.
    std::string payout;
    {
        Result r = run("--headless --frames 1401 --seed 7 --data-dir '" + (dir_ / "whole").string() +
                       "' --script '" + script.string() + "'");
        ASSERT_EQ(r.code, 0) << r.err;
        payout = textOf(dumpsOf(r).back(), "yourEarnedCoinText");
        ASSERT_NE(payout, "");
    }
    for (int killAfter : {1, 2, 4, 8, 14, 20}) {  // the n-th dump with the panel up
        SCOPED_TRACE(killAfter);
        const fs::path data = dir_ / ("killed" + std::to_string(killAfter));
        int out[2];
        ASSERT_EQ(pipe(out), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            dup2(out[1], 1);
            close(out[0]);
            close(out[1]);
            setenv("SDL_VIDEODRIVER", "offscreen", 1);
            setenv("SDL_AUDIODRIVER", "dummy", 1);
            execl(ZAVTIK_BIN, ZAVTIK_BIN, "--headless", "--frames", "1401", "--seed", "7", "--data-dir",
                  data.c_str(), "--script", script.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        close(out[1]);
        FILE* in = fdopen(out[0], "r");
        int seen = 0;
        bool killed = false;
        char* line = nullptr;
        size_t cap = 0;
        while (getline(&line, &cap, in) > 0) {
            std::string l(line);
            if (l.rfind("DUMP ", 0) != 0) continue;
            if (!panelShown(nlohmann::json::parse(l.substr(5)), "LevelCompletePanel")) continue;
            if (++seen == killAfter) {
                kill(child, SIGKILL);
                killed = true;
                break;
            }
        }
        free(line);
        fclose(in);
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(killed) << "the panel never showed";
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
        EXPECT_EQ(savedOnRelaunch(data), std::make_pair(payout, std::string("Level 2")));
        EXPECT_EQ(savedOnRelaunch(data), std::make_pair(payout, std::string("Level 2")));  // and again
    }
}

// Ten minutes on the level-complete panel: the archers have stopped, their arrows are gone,
// and the scene holds as many objects at the end as a few seconds in.
TEST_F(RunAndSave, TenIdleMinutesOnThePanelKeepTheSceneFlat) {
    // 20 frames a second: the same game time in fewer frames. The run's frames are thirds of
    // the 60-frame script's.
    const char* script20 =
        "1 click StartGame\n"
        "183 key Right down\n184 key Right up\n"  // to lane 3 past the first crates (z = 70 at frame 156)
        "186 key Left down\n187 key Left up\n189 key Right down\n190 key Right up\n";
    std::string s = script20;
    // The panel is up by frame 420 (21 s); then ten minutes of game time.
    s += "600 dump\n" + std::to_string(600 + 10 * 60 * 20) + " dump\n";
    auto script = write("idle.txt", s);
    Result r = run("--headless --fps 20 --frames " + std::to_string(601 + 10 * 60 * 20) + " --seed 7 --script '" +
                   script.string() + "'");
    ASSERT_EQ(r.code, 0) << r.err;
    auto dumps = dumpsOf(r);
    ASSERT_EQ(dumps.size(), 2u);
    ASSERT_TRUE(panelShown(dumps[0], "LevelCompletePanel")) << r.out.substr(0, 2000);
    EXPECT_EQ(dumps[1]["objects"].size(), dumps[0]["objects"].size());
    int arrows = 0;
    for (auto& o : dumps[1]["objects"]) arrows += o["name"] == "Arrow";
    EXPECT_EQ(arrows, 0);
}

}  // namespace e2e

namespace e2e {

// A FIFO in the store's place once kept the game in open() for ever: it is refused with one
// line, the game runs on, and the player is told that progress is not being saved.
TEST_F(RunAndSave, AFifoInTheStoresPlaceIsRefusedAndTheGameRunsOn) {
    const fs::path data = dir_ / "user";
    fs::create_directories(data);
    ASSERT_EQ(mkfifo((data / "settings.db").c_str(), 0600), 0);
    auto script = write("look.txt", "3 dump\n");
    Result r = run("--headless --frames 4 --data-dir '" + data.string() + "' --script '" + script.string() + "'");
    ASSERT_EQ(r.code, 0) << r.err;
    int said = 0;
    for (const auto& l : r.lines()) said += l.find("settings.db is a FIFO, not a store file") != std::string::npos;
    EXPECT_EQ(said, 1) << r.out.substr(0, 3000);
    auto d = dumpsOf(r);
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(textOf(d[0], "messageText"), "Progress is not being saved");
    EXPECT_EQ(textOf(d[0], "coinText"), "0");
    struct stat st {};
    ASSERT_EQ(lstat((data / "settings.db").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

}  // namespace e2e
