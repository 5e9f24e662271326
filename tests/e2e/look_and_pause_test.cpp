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
