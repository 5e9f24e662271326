// Pausing a run through the real binary, and the screens at every window shape.
#include <algorithm>

#include "e2e/cli_fixture.h"

using e2e::Cli;
using e2e::dumpsOf;
using e2e::objectAt;

namespace {

float runnerZ(const nlohmann::json& dump) { return objectAt(dump, "Player")["position"][2].get<float>(); }
bool active(const nlohmann::json& dump, const std::string& suffix) {
    auto o = objectAt(dump, suffix);
    return !o.is_null() && o["activeInHierarchy"].get<bool>();
}

}  // namespace

TEST_F(Cli, FocusLossPausesARunThatStaysPausedUntilResume) {
    auto script = write("pause.txt",
                        "10 click StartGame\n"
                        "40 dump\n"          // running
                        "50 focus lost\n"
                        "51 dump\n"          // paused
                        "80 focus gained\n"
                        "81 dump\n"          // focus back, still paused
                        "140 dump\n"         // a second later, no tap: still where it was
                        "141 click ResumeButton\n"
                        "170 dump\n"         // running again
                        "170 quit\n");
    auto r = run("--headless --seed 1 --script '" + script.string() + "'");
    ASSERT_EQ(r.code, 0) << r.err;
    auto d = dumpsOf(r);
    ASSERT_EQ(d.size(), 5u);
    EXPECT_GT(runnerZ(d[0]), 1.0f);  // the run was on
    EXPECT_TRUE(active(d[1], "GamePlayPanel/PausePanel"));
    EXPECT_FALSE(active(d[1], "GamePlayPanel/PauseButton"));
    EXPECT_FLOAT_EQ(runnerZ(d[1]), runnerZ(d[2]));
    EXPECT_FLOAT_EQ(runnerZ(d[2]), runnerZ(d[3]));
    EXPECT_TRUE(active(d[3], "GamePlayPanel/PausePanel"));
    EXPECT_GT(runnerZ(d[4]), runnerZ(d[3]) + 2.0f);  // ~29 frames at 9 units/s
    EXPECT_FALSE(active(d[4], "GamePlayPanel/PausePanel"));
    EXPECT_TRUE(active(d[4], "GamePlayPanel/PauseButton"));
    // The return reminder still follows focus: scheduled on loss, cancelled on return.
    EXPECT_NE(r.out.find("Return reminder sent for"), std::string::npos);
    EXPECT_NE(r.out.find("Run paused"), std::string::npos);
    EXPECT_NE(r.out.find("Run resumed"), std::string::npos);
}

// Level 1 at 10 frames a second, in the right lane: over the finish line at frame 142, at the
// castle's level-complete screen by frame 200. During the walk there is no pause control and
// nothing pauses (a tap on where it was, Escape, focus lost): the walk ends on its screen.
TEST_F(Cli, TheWalkToTheCastleCannotBePausedAndEndsOnTheLevelCompleteScreen) {
    auto script = write("walk.txt",
                        "1 click StartGame\n"
                        "100 swipe right\n"
                        "130 dump\n"  // running: the control shows
                        "150 click PauseButton\n"
                        "151 key Escape down\n"
                        "152 key Escape up\n"
                        "153 focus lost\n"
                        "155 dump\n"  // walking to the castle
                        "215 dump\n"
                        "215 quit\n");
    auto r = run("--headless --seed 1 --fps 10 --script '" + script.string() + "'");
    ASSERT_EQ(r.code, 0) << r.err;
    auto d = dumpsOf(r);
    ASSERT_EQ(d.size(), 3u);
    EXPECT_TRUE(active(d[0], "GamePlayPanel/PauseButton"));
    EXPECT_FALSE(active(d[1], "GamePlayPanel/PauseButton"));
    EXPECT_FALSE(active(d[1], "GamePlayPanel/PausePanel"));
    EXPECT_GT(runnerZ(d[1]), runnerZ(d[0]) + 10.0f);
    EXPECT_NE(r.out.find("ERROR click: no active button named PauseButton"), std::string::npos);
    EXPECT_EQ(r.out.find("Run paused"), std::string::npos);
    EXPECT_TRUE(active(d[2], "Canvas/LevelCompletePanel"));
}

TEST_F(Cli, AWindowedRunWithoutADisplaySaysSoInOneLineAndFails) {
    const auto err = dir_ / "err.txt";
    const std::string cmd = "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER '" + std::string(ZAVTIK_BIN) +
                            "' --frames 5 >/dev/null 2>'" + err.string() + "'";
    const int status = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_NE(WEXITSTATUS(status), 0);
    const std::string text = slurp(err);
    EXPECT_NE(text.find("no display found"), std::string::npos) << text;
    EXPECT_NE(text.find("--headless"), std::string::npos) << text;
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
    // Headless needs no display.
    const std::string headless = "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER SDL_AUDIODRIVER=dummy '" +
                                 std::string(ZAVTIK_BIN) + "' --headless --frames 3 >/dev/null 2>&1";
    EXPECT_EQ(std::system(headless.c_str()), 0);
}

// Screenshots of every screen at every shape, each opened by a script the way a player would.
// The pictures go to ZAVTIK_SHOTS_DIR when it is set (docs/ keeps those of 540x960), else to
// the test's scratch directory. Where each control sits is checked in tests/content.
namespace {

struct ShotScreen {
    const char* name;
    const char* script;
    int fps, frames;
    const char* panel;  // shown in the last frame
};

const ShotScreen kShotScreens[] = {
    {"home", "", 60, 20, "Canvas/HomePanel"},
    {"settings", "1 click SettingButton\n", 60, 25, "Canvas/HomePanel/Settings/fan/MoreGames"},
    {"shop", "1 click ShopButton\n", 60, 20, "Canvas/ShopPanel"},
    // The same character in another colour: the palette first, then the shop.
    {"shop-recoloured", "1 click ColorButton\n3 click ShopButton\n", 60, 20, "Canvas/ShopPanel/shopStage/shopModel"},
    {"more-games", "1 click SettingButton\n25 click MoreGames\n", 60, 30, "Canvas/moreGamePanel"},
    {"play", "1 click StartGame\n", 10, 30, "Canvas/GamePlayPanel/PauseButton"},
    {"pause", "1 click StartGame\n10 click PauseButton\n", 10, 15, "Canvas/GamePlayPanel/PausePanel"},
    // Level 1 at 10 frames a second (few frames to draw): straight on ends on the crates; a
    // swipe to the right lane before them reaches the castle.
    {"game-over", "1 click StartGame\n", 10, 175, "Canvas/GameOverPanel"},
    {"castle", "1 click StartGame\n100 swipe right\n", 10, 185, "Canvas/GamePlayPanel"},
    {"level-complete", "1 click StartGame\n100 swipe right\n", 10, 225, "Canvas/LevelCompletePanel"},
};

// Width and height from a PNG's header; {0, 0} when it is not one.
std::pair<int, int> pngSize(const std::string& bytes) {
    if (bytes.size() < 24 || bytes.compare(1, 3, "PNG") != 0) return {0, 0};
    auto be = [&](std::size_t at) {
        return (static_cast<unsigned char>(bytes[at]) << 24) | (static_cast<unsigned char>(bytes[at + 1]) << 16) |
               (static_cast<unsigned char>(bytes[at + 2]) << 8) | static_cast<unsigned char>(bytes[at + 3]);
    };
    return {be(16), be(20)};
}

class Shots : public Cli, public ::testing::WithParamInterface<const char*> {};

}  // namespace

TEST_P(Shots, EveryScreenIsDrawnAtThisShape) {
    const std::string size = GetParam();
    const char* keep = std::getenv("ZAVTIK_SHOTS_DIR");
    const e2e::fs::path out = keep && *keep ? e2e::fs::path(keep) : dir_;
    e2e::fs::create_directories(out);
    const int w = std::stoi(size.substr(0, size.find('x'))), h = std::stoi(size.substr(size.find('x') + 1));
    for (const ShotScreen& s : kShotScreens) {
        const auto script = write(std::string(s.name) + ".txt", std::string(s.script) + std::to_string(s.frames - 1) + " dump\n");
        const auto png = out / ("screen-" + size + "-" + s.name + ".png");
        auto r = run("--headless --seed 1 --size " + size + " --fps " + std::to_string(s.fps) + " --frames " +
                     std::to_string(s.frames) + " --script '" + script.string() + "' --screenshot '" + png.string() + "'");
        ASSERT_EQ(r.code, 0) << s.name << ": " << r.err;
        EXPECT_EQ(r.out.find("ERROR"), std::string::npos) << s.name << ": " << r.out.substr(0, 1500);
        auto d = dumpsOf(r);
        ASSERT_EQ(d.size(), 1u) << s.name;
        EXPECT_TRUE(active(d[0], s.panel)) << s.name << " did not open";
        EXPECT_EQ(pngSize(slurp(png)), std::make_pair(w, h)) << s.name;
    }
}

INSTANTIATE_TEST_SUITE_P(Shapes, Shots, ::testing::Values("540x960", "720x1280", "1080x2340", "1536x2048", "1280x720"),
                         [](const auto& info) { return std::string(info.param); });
