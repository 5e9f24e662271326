// Recording a session and replaying it: the same saved values, the same final dump.
#include <sqlite3.h>

#include <map>

#include "cli_fixture.h"

using e2e::Cli;
using e2e::dumpsOf;
using e2e::objectAt;
using e2e::Result;
namespace fs = std::filesystem;

namespace {

// Every row of the settings store in dir.
std::map<std::string, std::string> savedValues(const fs::path& dir) {
    std::map<std::string, std::string> out;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2((dir / "settings.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return out;
    }
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT key, CAST(value AS TEXT) FROM settings", -1, &st, nullptr);
    while (st && sqlite3_step(st) == SQLITE_ROW)
        out[reinterpret_cast<const char*>(sqlite3_column_text(st, 0))] =
            reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
    sqlite3_finalize(st);
    sqlite3_close(db);
    return out;
}

// Level 1 played to the end: off to the left lane and back, a jump, a slide, the coins of
// the middle lane, past both crate rows and on to the level-complete panel.
const char* kLevelOne =
    "5 click StartGame\n"
    "40 swipe left\n"
    "70 swipe up\n"
    "160 swipe right\n"
    "200 swipe down\n"
    "720 swipe right\n"
    "1400 quit\n";

}  // namespace

TEST_F(Cli, ARecordedHeadlessSessionReplaysToTheSameStateAndSaves) {
    auto play = write("play.txt", kLevelOne);
    fs::path rec = dir_ / "rec.txt";
    Result a = run("--headless --script '" + play.string() + "' --record '" + rec.string() + "' --data-dir '" +
                   (dir_ / "a").string() + "'");
    ASSERT_EQ(a.code, 0) << a.err;
    // It played what the test asks for.
    for (const char* line : {"Swipe LEFT", "Swipe UP", "Swipe RIGHT", "Swipe DOWN"})
        EXPECT_NE(a.out.find(line), std::string::npos) << line;
    auto first = dumpsOf(a);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(objectAt(first[0], "Canvas/LevelCompletePanel")["activeSelf"], true);
    EXPECT_NE(objectAt(first[0], "gamePlayCoinText")["text"], "0");
    std::string recorded = slurp(rec);
    EXPECT_NE(recorded.find("0 recording 1\n0 seed "), std::string::npos) << recorded;
    EXPECT_NE(recorded.find("5 click StartGame\n"), std::string::npos);
    EXPECT_NE(recorded.find("1400 dump\n1400 quit\n"), std::string::npos);

    Result b = run("--headless --script '" + rec.string() + "' --data-dir '" + (dir_ / "b").string() + "'");
    ASSERT_EQ(b.code, 0) << b.err;
    auto second = dumpsOf(b);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(first[0], second[0]);
    auto saved = savedValues(dir_ / "a");
    EXPECT_EQ(saved.at("CurentLevel"), "2");
    EXPECT_EQ(saved, savedValues(dir_ / "b"));
}

TEST_F(Cli, AWindowedSessionReplaysHeadlessWithItsFrameTimes) {
    // A real window on the offscreen driver: frame times are measured, not fixed.
    auto play = write("play.txt", "5 click StartGame\n30 swipe left\n60 swipe up\n90 key PadRight down\n91 key PadRight up\n"
                                  "100 focus lost\n103 focus gained\n");
    fs::path rec = dir_ / "rec.txt";
    Result a = run("--frames 160 --fps 240 --script '" + play.string() + "' --record '" + rec.string() +
                   "' --data-dir '" + (dir_ / "a").string() + "'");
    ASSERT_EQ(a.code, 0) << a.err;
    std::string recorded = slurp(rec);
    EXPECT_NE(recorded.find(" frametime "), std::string::npos);
    EXPECT_NE(recorded.find("90 key PadRight down\n"), std::string::npos) << recorded;
    EXPECT_NE(recorded.find("100 focus lost\n"), std::string::npos);
    Result b = run("--headless --script '" + rec.string() + "' --data-dir '" + (dir_ / "b").string() + "'");
    ASSERT_EQ(b.code, 0) << b.err;
    auto first = dumpsOf(a), second = dumpsOf(b);
    ASSERT_EQ(first.size(), 1u);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(first[0], second[0]);
    EXPECT_EQ(savedValues(dir_ / "a"), savedValues(dir_ / "b"));
}

// A recording with more ad network events than its replay asks the networks for (edited, or
// from another build): the replay notes each surplus and goes on at once, never waiting for
// events no request will bring. (Off until the ad server's replay waits only while one of its
// requests is in flight; the lead applies that change with the ad server's rework.)
TEST_F(Cli, ARecordingsSurplusAdEventsAreSkippedWithoutWaiting) {
    fs::path rec = dir_ / "rec.txt";
    Result a = run("--headless --frames 200 --record '" + rec.string() + "' --data-dir '" + (dir_ / "a").string() + "'");
    ASSERT_EQ(a.code, 0) << a.err;
    std::string recorded = slurp(rec);
    const auto end = recorded.find("199 dump\n");
    ASSERT_NE(end, std::string::npos) << recorded;
    // The home screen asks the Fb network for nothing.
    recorded.insert(end, "100 answer ads/Fb\n150 answer ads/Fb\n150 answer ads/Fb\n");
    auto edited = write("edited.txt", recorded);
    Result b = run("--headless --script '" + edited.string() + "' --data-dir '" + (dir_ / "b").string() + "'");
    ASSERT_EQ(b.code, 0) << b.err;
    EXPECT_NE(b.out.find("Ad sandbox Fb: the recording has 1 more event than this session asked the network for"),
              std::string::npos);
    EXPECT_NE(b.out.find("Ad sandbox Fb: the recording has 2 more events than this session asked the network for"),
              std::string::npos);
    EXPECT_EQ(b.out.find("than the network sent"), std::string::npos) << "a replay waited for events";
    EXPECT_EQ(dumpsOf(a).at(0), dumpsOf(b).at(0));
}

TEST_F(Cli, AClickOnAButtonIsRecordedAsItsStrokeWithTheButtonsName) {
    // The home screen's shop control sits at (90, 90) on a 540 x 960 screen.
    fs::path rec = dir_ / "rec.txt";
    auto play = write("p.txt", "3 press 90 90\n4 release 90 90\n5 press 300 700\n6 release 300 700\n8 quit\n");
    Result a = run("--headless --script '" + play.string() + "' --record '" + rec.string() + "'");
    ASSERT_EQ(a.code, 0) << a.err;
    std::string recorded = slurp(rec);
    // The stroke the game saw stays (it is what replays exactly); the name is beside it.
    EXPECT_NE(recorded.find("3 press 90 90\n4 release 90 90  # click ShopButton\n"), std::string::npos) << recorded;
    EXPECT_NE(recorded.find("6 release 300 700\n"), std::string::npos) << recorded;  // on no button: no name
    EXPECT_EQ(objectAt(dumpsOf(a).at(0), "Canvas/ShopPanel")["activeSelf"], true);
}

TEST_F(Cli, BrokenRecordingsAreUsageErrors) {
    struct Case {
        const char* text;
        const char* extraArgs;
        const char* message;
    };
    const Case cases[] = {
        {"0 recording 2\n0 seed 1\n5 quit\n", "", ":1: recorded in format 2, newer than this build reads (up to 1)"},
        {"0 recording 1\n3 seed 1\n5 quit\n", "", ":2: seed belongs to frame 0"},
        {"0 recording 1\n0 frametime -0.5\n5 quit\n", "", ":2: frametime takes seconds from 0 to 1"},
        {"0 recording 1\n0 screen 0 960\n5 quit\n", "", ":2: screen takes WIDTH HEIGHT"},
        {"0 recording 1\n0 answer\n5 quit\n", "", ":2: answer takes a CHANNEL"},
        // Killed mid-line: the last line is cut and there is no quit.
        {"0 recording 1\n0 seed 4\n12 press 270 4", "", "--headless needs --frames N or a script with a quit line"},
        {"0 recording 1\n0 seed 4\n12 pre", "--frames 20", ":3: unknown command 'pre'"},
    };
    for (const Case& c : cases) {
        auto s = write("r.txt", c.text);
        Result r = run(std::string("--headless ") + c.extraArgs + " --script '" + s.string() + "'");
        EXPECT_EQ(r.code, 2) << c.text;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.text << "\n" << r.err;
    }
    // A killed recording whose last whole line survived plays with --frames.
    auto cut = write("cut.txt", "0 recording 1\n0 seed 4\n12 press 270 480\n");
    EXPECT_EQ(run("--headless --frames 20 --script '" + cut.string() + "'").code, 0);
    EXPECT_EQ(run("--record ''").code, 2);
    EXPECT_EQ(run("--headless --frames 2 --record '" + (dir_ / "no" / "such" / "dir.txt").string() + "'").code, 2);
}
