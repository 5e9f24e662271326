// Pausing a run through the real binary, and the screens at every window shape.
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
