// The command line, scripts and dumps, through the real binary.
#include "cli_fixture.h"

using e2e::Cli;
using e2e::objectAt;
using e2e::Result;
namespace fs = std::filesystem;

TEST_F(Cli, DumpPrintsOneJsonLineOfTheGameScene) {
    // The `#` line is skipped as a comment. Frames count from 0, so `1 dump` falls on the second
    // of the three frames and reports frame 1.
    auto script = write("s.txt", "# after the second frame\n1 dump\n");
    Result r = run("--headless --frames 3 --script '" + script.string() + "'");
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    std::vector<std::string> dumps;
    for (auto& l : r.lines())
        if (l.rfind("DUMP ", 0) == 0) dumps.push_back(l.substr(5));
    ASSERT_EQ(dumps.size(), 1u) << r.out;
    auto j = nlohmann::json::parse(dumps[0]);
    EXPECT_EQ(j["frame"], 1);
    auto level = objectAt(j, "HomePanel/levelPill/homeLevelText");
    ASSERT_FALSE(level.is_null()) << dumps[0];
    EXPECT_EQ(level["text"], "Level 1");
    EXPECT_EQ(level["activeInHierarchy"], true);
    // Every other line is a log line.
    for (auto& l : r.lines())
        EXPECT_TRUE(l.rfind("DUMP ", 0) == 0 || l.rfind("INFO ", 0) == 0 || l.rfind("ERROR ", 0) == 0) << l;
}

TEST_F(Cli, BadScriptLineExitsWithTwoAndNamesTheLine) {
    auto script = write("bad.txt", "1 dump\n\n3 tap 10 10\n");
    Result r = run("--headless --frames 5 --script '" + script.string() + "'");
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.err.find("script " + script.string() + ":3: unknown command 'tap'"), std::string::npos) << r.err;
    EXPECT_EQ(r.out.find("DUMP"), std::string::npos);  // nothing ran
}

TEST_F(Cli, BadOptionsExitWithTwoAndShowUsage) {
    // `--headless` alone is refused because neither a frame count nor a script would end the run.
    // `2x` checks that a number with trailing characters is not read as 2.
    for (const char* args : {"--bogus", "--frames", "--headless --fps 0 --frames 2", "--headless",
                             "--headless --frames 2 --level 0", "--headless --frames 2 --level 2x", "--level"}) {
        Result r = run(args);
        EXPECT_EQ(r.code, 2) << args;
        EXPECT_NE(r.err.find("Usage: zavtik"), std::string::npos) << args << ": " << r.err;
    }
    EXPECT_NE(run("--bogus").err.find("unknown option '--bogus'"), std::string::npos);
    Result help = run("--help");
    EXPECT_EQ(help.code, 0);
    EXPECT_NE(help.out.find("--screenshot FILE"), std::string::npos);
}

TEST_F(Cli, QuitLineEndsAHeadlessRunAndLogFileKeepsEverything) {
    // No `--frames` is passed, so the `quit` line ends the run. Commands of the same frame still
    // run after it, so frame 4 is dumped and frame 9 is not.
    auto script = write("q.txt", "2 click NoSuchButton\n4 quit\n4 dump\n9 dump\n");
    fs::path log = dir_ / "run.log";
    Result r = run("--headless --seed 7 --script '" + script.string() + "' --log '" + log.string() + "'");
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("ERROR click: no active button named NoSuchButton"), std::string::npos) << r.out;
    std::string text = slurp(log);
    EXPECT_NE(text.find("ERROR click: no active button named NoSuchButton\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nDUMP {\"frame\":4,"), std::string::npos) << text;
    EXPECT_EQ(text.find("\"frame\":9"), std::string::npos) << text;
}

TEST_F(Cli, ScreenshotsOfHeadlessAndWindowedRuns) {
    for (const char* mode : {"--headless ", ""}) {
        fs::path png = dir_ / "shot.png";
        // Both modes write to the same path, so a picture left by the first could pass for the
        // second.
        fs::remove(png);
        Result r = run(std::string(mode) + "--frames 3 --screenshot '" + png.string() + "'");
        ASSERT_EQ(r.code, 0) << mode << r.out << r.err;
        std::string bytes = slurp(png);
        // Checked before `substr(1, 3)`, which throws on an empty string. Bytes 1 to 3 of the
        // 8-byte PNG signature are the letters.
        ASSERT_GE(bytes.size(), 8u) << mode << r.out;
        EXPECT_EQ(bytes.substr(1, 3), "PNG") << mode;
    }
}

