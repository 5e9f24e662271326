// The home screen, the settings fan, the play control, swipes and the sound switch, driven
// by scripts through the real binary on an empty data dir.
#include "cli_fixture.h"

using e2e::Cli;
using e2e::dumpsOf;
using e2e::objectAt;
using e2e::Result;

TEST_F(Cli, FirstLaunchShowsTheHomeScreenWithDefaults) {
    auto script = write("s.txt", "1 dump\n");
    // SetUp makes just the scratch directory, so this data folder does not exist yet when the game
    // starts.
    Result r = run("--headless --frames 2 --data-dir '" + (dir_ / "data").string() + "' --script '" +
                   script.string() + "'");
    ASSERT_EQ(r.code, 0) << r.err;
    auto d = dumpsOf(r);
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(objectAt(d[0], "coinText")["text"], "0");
    EXPECT_EQ(objectAt(d[0], "homeLevelText")["text"], "Level 1");
    EXPECT_EQ(objectAt(d[0], "gamePlayLevelText")["text"], "1");
    EXPECT_EQ(objectAt(d[0], "Canvas/HomePanel")["activeInHierarchy"], true);
    // Objects on a hidden panel are still in the dump, which is why the level text of the play
    // panel could be read above.
    EXPECT_EQ(objectAt(d[0], "Canvas/GamePlayPanel")["activeInHierarchy"], false);
}

TEST_F(Cli, SettingsFanOpensAndClosesAndPlayHidesTheCoinPanel) {
    // Lines for one frame run in order, so the dump at 41 sees the fan right after the closing
    // click and the one at 61 sees the start of play. The dumps d[0] to d[3] are those of frames
    // 40, 41, 60 and 61.
    auto script = write("s.txt",
                        "1 click SettingButton\n"
                        "40 dump\n"
                        "41 click SettingButton\n"
                        "41 dump\n"
                        "60 dump\n"
                        "61 click StartGame\n"
                        "61 dump\n");
    Result r = run("--headless --frames 62 --script '" + script.string() + "'");
    ASSERT_EQ(r.code, 0) << r.err;
    auto d = dumpsOf(r);
    ASSERT_EQ(d.size(), 4u);
    auto ypos = [](const nlohmann::json& o) { return o["anchoredPosition"][1].get<double>(); };
    // The open fan hangs below its button in steps of 110: the sound button at -110, the next at
    // -220.
    EXPECT_NEAR(ypos(objectAt(d[0], "soundButton")), -110.0, 1e-3);
    EXPECT_NEAR(ypos(objectAt(d[0], "vaibrateButton")), -220.0, 1e-3);
    EXPECT_EQ(objectAt(d[0], "soundButton")["activeSelf"], true);
    EXPECT_EQ(objectAt(d[1], "soundButton")["activeSelf"], false);  // hidden at once
    // Frame 60 is 19 frames after the closing click, which leaves time for the slide back to 0.
    EXPECT_NEAR(ypos(objectAt(d[2], "soundButton")), 0.0, 1e-3);    // home after 0.1 s
    EXPECT_EQ(objectAt(d[2], "coinPanel")["activeSelf"], true);
    EXPECT_EQ(objectAt(d[3], "coinPanel")["activeSelf"], false);
}

TEST_F(Cli, ATwentyPixelStrokeUpLogsSwipeUpOnce) {
    // Up is towards larger y here. The first move covers 20 pixels, from 400 to 420, and is enough
    // for a swipe; the further 50 pixels to 470 belong to the same press and must not count as a
    // second one.
    auto script = write("s.txt",
                        "2 press 270 400\n"
                        "3 move 270 420\n"
                        "4 move 270 470\n"
                        "5 release 270 470\n");
    Result r = run("--headless --frames 8 --script '" + script.string() + "'");
    ASSERT_EQ(r.code, 0) << r.err;
    int swipes = 0;
    // The comparison adds 1 for a match. The whole line has to be equal, so a longer message that
    // contains these words is not counted.
    for (auto& l : r.lines()) swipes += l == "INFO Swipe UP";
    EXPECT_EQ(swipes, 1) << r.out;
}

TEST_F(Cli, SoundSwitchPersistsAcrossLaunches) {
    // The three launches share this folder, and it is the one thing that carries the switch from
    // one to the next.
    std::string data = "--data-dir '" + (dir_ / "data").string() + "'";
    // The sound button sits in the settings fan, so the fan is opened first and given 29 frames
    // before the click.
    auto toggle = write("t.txt",
                        "1 click SettingButton\n"
                        "30 click soundButton\n"
                        "31 dump\n");
    Result first = run("--headless --frames 32 " + data + " --script '" + toggle.string() + "'");
    ASSERT_EQ(first.code, 0) << first.err;
    EXPECT_EQ(objectAt(dumpsOf(first)[0], "soundButton/icon")["sprite"], "sound_off");

    // This launch clicks nothing, so the "off" icon can come just from what the first launch
    // stored.
    auto look = write("l.txt", "1 dump\n");
    Result second = run("--headless --frames 2 " + data + " --script '" + look.string() + "'");
    ASSERT_EQ(second.code, 0) << second.err;
    EXPECT_EQ(objectAt(dumpsOf(second)[0], "soundButton/icon")["sprite"], "sound_off");

    // The same click now turns the sound on. Had the launch begun from the default, it would have
    // ended on "off" as the first one did.
    Result third = run("--headless --frames 32 " + data + " --script '" + toggle.string() + "'");
    EXPECT_EQ(objectAt(dumpsOf(third)[0], "soundButton/icon")["sprite"], "sound_on");
}

TEST_F(Cli, ARunEndsOnAnEndPanelWithTheCoinPanelBack) {
    // Nobody steers: the runner runs down the middle lane of level 1 until something stops it
    // or it reaches the castle. Either way one end panel shows and the coin total is back.
    auto script = write("s.txt", "1 click StartGame\n30 dump\n2400 dump\n");
    Result r = run("--headless --frames 2401 --script '" + script.string() + "'");
    ASSERT_EQ(r.code, 0) << r.err;
    auto d = dumpsOf(r);
    ASSERT_EQ(d.size(), 2u);
    EXPECT_EQ(objectAt(d[0], "coinPanel")["activeSelf"], false);
    EXPECT_GT(objectAt(d[0], "Player")["position"][2].get<double>(), 0.5);  // it runs along +z
    // If the panel were not in the dump, turning the null into a bool would throw and fail the
    // test.
    bool over = objectAt(d[1], "Canvas/GameOverPanel")["activeSelf"];
    bool complete = objectAt(d[1], "Canvas/LevelCompletePanel")["activeSelf"];
    // For two bools, != is true when one is set and the other is not, so both panels showing fails
    // as well as neither.
    EXPECT_TRUE(over != complete) << "exactly one end panel";
    EXPECT_EQ(objectAt(d[1], "coinPanel")["activeSelf"], true);
    // Searches the whole output, so an error logged at any moment of the run fails the test even
    // though the exit code is 0.
    EXPECT_EQ(r.out.find("ERROR"), std::string::npos) << r.out.substr(0, 2000);
}
