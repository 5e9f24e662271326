// The designers' commands through the real binary: the validator's lines and exit codes, the
// level report, and their usage errors.
#include <cstdlib>

#include "cli_fixture.h"

using e2e::Cli;
using e2e::Result;
namespace fs = std::filesystem;

TEST_F(Cli, ValidateLevelsPrintsALinePerLevelAndExitsZeroWhenAllFinish) {
    // Mixes a range with a single level. Levels 1 and 2 run with seed 1, while level 9, beyond the
    // hand-built ones, runs with seed 9.
    Result r = run("--validate-levels 1-2,9");
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    auto lines = r.lines();
    // Three levels and the closing summary.
    ASSERT_EQ(lines.size(), 4u) << r.out;  // the game's own log lines stay out
    // `rfind(text, 0) == 0` means "starts with": the search may only match at position 0. The time
    // that follows is left open.
    EXPECT_EQ(lines[0].rfind("level 1 (seed 1): finished in ", 0), 0u) << lines[0];
    EXPECT_EQ(lines[1].rfind("level 2 (seed 1): finished in ", 0), 0u) << lines[1];
    EXPECT_EQ(lines[2].rfind("level 9 (seed 9): finished in ", 0), 0u) << lines[2];
    EXPECT_NE(lines[0].find("coins "), std::string::npos);
    EXPECT_EQ(lines[3].rfind("3 level(s), 0 not finished", 0), 0u) << lines[3];
}

TEST_F(Cli, ABrokenLevelFileMakesTheValidatorExitNonZeroNamingThePlace) {
    fs::path data = dir_ / "data";
    fs::copy(fs::path(ZV_SOURCE_DIR) / "data", data, fs::copy_options::recursive);
    // Both obstacles stand in the same segment, a low barrier with a high one over it, so neither
    // jumping nor staying low gets through. Level 1 keeps its shipped file and must still finish
    // in the same call.
    std::ofstream(data / "levels" / "level2.json") << R"({"name": "Walled", "pieces": [{"segments": 3},
        {"segments": 3, "obstacles": [{"segment": 1, "template": "Obstacle_Barrier"},
                                      {"segment": 1, "template": "Obstacle_BarrierHigh"}]}]})";
    ::setenv("ZAVTIK_DATA", data.c_str(), 1);
    // The variable is cleared right after the run, before the checks, because a failed `ASSERT`
    // leaves the test at once and would let it leak into later ones.
    Result r = run("--validate-levels 1-2");
    ::unsetenv("ZAVTIK_DATA");
    // Exit code 1 means the command ran and a level failed; usage errors give 2.
    EXPECT_EQ(r.code, 1) << r.out << r.err;
    auto lines = r.lines();
    ASSERT_EQ(lines.size(), 3u) << r.out;
    EXPECT_NE(lines[0].find("finished in"), std::string::npos);
    // Its furthest: up on the hurdle's top (which is ground), into the bar over it.
    EXPECT_EQ(lines[1].rfind("level 2 (seed 1): NOT FINISHED: the bot found no way past Obstacle_BarrierHigh", 0), 0u)
        << lines[1];
    // The match stops at the decimal point, so any position from 40.0 up to just under 41 passes.
    EXPECT_NE(lines[1].find(" at z 40."), std::string::npos) << lines[1];
    EXPECT_EQ(lines[2].rfind("2 level(s), 1 not finished", 0), 0u);
}

TEST_F(Cli, LevelReportWritesAPicture) {
    fs::path png = dir_ / "level3.png";
    Result r = run("--level-report 3 --out '" + png.string() + "'");
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    std::string bytes = slurp(png);
    ASSERT_GT(bytes.size(), 8u);
    EXPECT_EQ(bytes.substr(1, 3), "PNG");
    EXPECT_NE(r.out.find("report written to"), std::string::npos);
}

TEST_F(Cli, BadLevelCommandsAreUsageErrorsNamingTheOption) {
    // Each row pairs the arguments with a part of the expected message. `1-100000` breaks the
    // range of level numbers, while `1-9000` is within it and breaks the limit of 500 levels per
    // call. In the last row `--out` would otherwise swallow the command as its file name.
    const std::pair<const char*, const char*> cases[] = {
        {"--validate-levels 8-1", "--validate-levels a range goes up: '8-1'"},
        {"--validate-levels 0", "--validate-levels levels go from 1 to 9999, got '0'"},
        {"--validate-levels abc", "--validate-levels expects levels like 3, 1-8 or 1-8,12, got 'abc'"},
        {"--validate-levels 1-100000", "--validate-levels levels go from 1 to 9999"},
        {"--validate-levels 1-9000", "--validate-levels at most 500 levels at a time"},
        {"--validate-levels", "--validate-levels needs a value"},
        {"--validate-levels 1 --out x.png", "--out goes with --level-report"},
        {"--validate-levels 1 --seed -4", "--seed expects a whole number >= 0, got '-4'"},
        {"--validate-levels 1 --headless", "'--headless' does not go with --validate-levels or --level-report"},
        {"--level-report 3", "--level-report needs --out FILE.png"},
        {"--level-report 1-3 --out x.png", "--level-report takes one level, got '1-3'"},
        {"--level-report zero --out x.png", "--level-report expects levels like"},
        {"--level-report 2 --validate-levels 2", "go one at a time"},
        {"--out --level-report", "--validate-levels or --level-report is taken as another option's value"},
    };
    for (const auto& [args, message] : cases) {
        Result r = run(args);
        EXPECT_EQ(r.code, 2) << args;
        EXPECT_NE(r.err.find(message), std::string::npos) << args << "\n" << r.err;
        // The usage text must be that of the level commands, not merely the game's general one.
        EXPECT_NE(r.err.find("Usage: zavtik --validate-levels LEVELS"), std::string::npos) << args;
    }
    // The command itself is well formed, so this is a failure of the work and exits with 1. The
    // missing directories are not created for the caller.
    fs::path png = dir_ / "no" / "such" / "dir" / "x.png";
    Result r = run("--level-report 1 --out '" + png.string() + "'");
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("--out can't write"), std::string::npos) << r.err;
}
