// The real binary on a copy of the game's data (ZAVTIK_DATA) with one file damaged: the
// game names the file and the field in its log and still starts a run that can be played.
#include <algorithm>
#include <cstdlib>
#include <random>

#include "cli_fixture.h"
#include "engine/store/settings_store.h"

namespace {
using e2e::dumpsOf;
using e2e::objectAt;
using e2e::Result;
namespace fs = std::filesystem;

// Gives each test its own copy of the shipped data to damage, so the source tree stays as it is.
// The binary finds the copy through `ZAVTIK_DATA`, which the child process inherits from this one.
class DamagedData : public e2e::Cli {
public:
    void SetUp() override {
        Cli::SetUp();
        fs::copy(std::string(ZV_SOURCE_DIR) + "/data", data(), fs::copy_options::recursive);
        ::setenv("ZAVTIK_DATA", data().c_str(), 1);
    }
    // The variable belongs to the whole test process, so it is cleared here or later tests would
    // start the game on a directory that was only this test's.
    void TearDown() override {
        ::unsetenv("ZAVTIK_DATA");
        Cli::TearDown();
    }
    fs::path data() const { return dir_ / "gamedata"; }
    fs::path user() const { return dir_ / "user"; }
    std::string path(const std::string& relative) const { return (data() / relative).string(); }
    // Replaces the whole file, or creates it if there is none. The temporary stream closes at the
    // end of the statement, so the text is on disk before the game starts; binary mode keeps the
    // bytes exact.
    void damage(const std::string& relative, const std::string& text) { std::ofstream(data() / relative, std::ios::binary) << text; }
    // The key has to keep this spelling: the game reads its level from it and writes its progress
    // back to it.
    void saveLevel(int level) { engine::SettingsStore::open(user())->setInt("CurentLevel", level); }
    int savedLevel() { return engine::SettingsStore::open(user())->getInt("CurentLevel", 0); }

    // Plays level `level` from the home screen without steering: a dump once running, one
    // at the end (the plain track is long enough to reach the castle well before).
    Result play(int level) {
        // The level comes from the saved progress rather than from `--level`, so a finished run
        // can be seen to advance it. Saving before every run also undoes whatever an earlier run
        // in the same test stored.
        saveLevel(level);
        auto script = write("play.txt", "1 click StartGame\n90 dump\n2400 dump\n");
        // Frames run from 0 to 2400, so the second dump falls on the very last one.
        return run("--headless --frames 2401 --data-dir '" + user().string() + "' --script '" + script.string() + "'");
    }
    static std::vector<std::string> errors(const Result& r) {
        std::vector<std::string> v;
        for (auto& l : r.lines())
            if (l.rfind("ERROR ", 0) == 0) v.push_back(l);
        return v;
    }
    // The run started and ended on exactly one end panel.
    static void expectPlayed(const Result& r) {
        ASSERT_EQ(r.code, 0) << r.err;
        // The undefined behaviour sanitizer by default prints its report and carries on, so the
        // exit code alone would not show it.
        EXPECT_EQ(r.err.find("runtime error"), std::string::npos) << r.err.substr(0, 2000);  // under the sanitizers
        auto d = dumpsOf(r);
        ASSERT_EQ(d.size(), 2u) << r.out.substr(0, 2000);
        EXPECT_EQ(objectAt(d[0], "coinPanel")["activeSelf"], false);
        EXPECT_GT(objectAt(d[0], "Player")["position"][2].get<double>(), 0.5) << "the runner runs";
        // Comparing the two flags with `!=` rejects both a run that is still going (neither panel)
        // and one that shows both.
        bool over = objectAt(d[1], "Canvas/GameOverPanel")["activeSelf"];
        bool complete = objectAt(d[1], "Canvas/LevelCompletePanel")["activeSelf"];
        EXPECT_TRUE(over != complete) << "exactly one end panel";
    }
};

TEST_F(DamagedData, ABrokenLevelThreeIsOneLineAndLevelThreeIsPlayedOnThePlainTrack) {
    std::string text = slurp(data() / "levels/level3.json");
    const auto at = text.find("\"lane\": 1");
    ASSERT_NE(at, std::string::npos);
    // The text searched for is 9 characters long, and one digit is swapped for another. The file
    // stays valid JSON and only the range check on the lane can refuse it.
    damage("levels/level3.json", text.replace(at, 9, "\"lane\": 7"));
    Result r = play(3);
    expectPlayed(r);
    // Comparing the whole list also proves that the damage causes no second error line.
    EXPECT_EQ(errors(r), (std::vector<std::string>{"ERROR Level 3 is played on a plain track: " +
                                                   path("levels/level3.json") +
                                                   ": pieces[1].coins[0].lane: must be from 0 to 2, not 7"}));
    auto d = dumpsOf(r);
    EXPECT_EQ(objectAt(d[0], "gamePlayLevelText")["text"], "3");
    EXPECT_EQ(objectAt(d[1], "Canvas/LevelCompletePanel")["activeSelf"], true) << "nothing stands in the way";
    // Finishing on the substitute track counts as finishing level 3, so progress moves from 3 to
    // 4.
    EXPECT_EQ(savedLevel(), 4);
}

// One row of the table below. `level` must be one that reads `file`: level 3 for its own file,
// level 8 for the obstacle lists.
struct Case {
    const char* what;
    const char* file;
    int level;  // played with the damaged file
    std::string text;
    std::string logged;  // in an error line after "<file>: "
};

// Brackets are balanced, `nested(2)` being `[[]]`, so depth is the only thing wrong with the text.
// At 200000 levels, a parser that recursed without a limit could run out of stack.
std::string nested(int depth) { return std::string(static_cast<std::size_t>(depth), '[') + std::string(static_cast<std::size_t>(depth), ']'); }

TEST_F(DamagedData, EachDamagedFileIsNamedWithItsFieldAndTheRunStillPlays) {
    const std::string level = "levels/level3.json", type1 = "obstacles/Type_1.json", type2 = "obstacles/Type_2.json";
    const std::vector<Case> cases = {
        {"level truncated", "levels/level3.json", 3, R"({"pieces": [{"segments": 3}, {"segm)", "not valid JSON"},
        {"level empty", "levels/level3.json", 3, "", "the file is empty"},
        {"level wrong type", "levels/level3.json", 3, R"({"pieces": [{"segments": "three"}]})",
         "pieces[0].segments: expected a whole number, found \"three\""},
        {"level missing key", "levels/level3.json", 3, R"({"pieces": [{"segments": 3}, {"coins": []}]})",
         "pieces[1]: missing \"segments\""},
        {"level deep", "levels/level3.json", 3, R"({"pieces": )" + nested(200000) + "}", "nested deeper than 16 levels"},
        {"level huge", "levels/level3.json", 3, R"({"pieces": [{"segments": 3}], "n": ")" + std::string(3u << 20, 'n') + "\"}",
         "too large"},
        {"level of 2000 pieces", "levels/level3.json", 3,
         [] {
             // Each piece takes 17 bytes with its comma, about 34 KB in all. That is far below the
             // 3 MiB of the "huge" row, so the number of pieces is what gets refused.
             std::string s = R"({"pieces": [)";
             for (int i = 0; i < 2000; ++i) s += (i ? "," : "") + std::string(R"({"segments": 50})");
             return s + "]}";
         }(),
         "pieces: a level has at most 100 pieces, this one has 2000"},
        {"level unknown keys", "levels/level3.json", 3, R"({"pieces": [{"segments": 8, "hazards": 3}]})",
         "unknown keys ignored: pieces[0].hazards"},
        {"obstacles truncated", "obstacles/Type_1.json", 8, R"({"obstacleTypeDatas": [{"platf)", "not valid JSON"},
        {"obstacles empty", "obstacles/Type_2.json", 8, "", "the file is empty"},
        {"obstacles wrong type", "obstacles/Type_1.json", 8, R"({"obstacleTypeDatas": [{"platforms": [7]}]})",
         "obstacleTypeDatas[0].platforms[0]: expected a template name, found 7"},
        {"obstacles missing key", "obstacles/Type_2.json", 8, R"({"obstacleTypeDatas": [{"obstacleType": 1}]})",
         "obstacleTypeDatas[0]: missing the list \"platforms\""},
        {"obstacles deep", "obstacles/Type_1.json", 8, R"({"obstacleTypeDatas": )" + nested(200000) + "}",
         "nested deeper than 16 levels"},
        {"obstacles huge", "obstacles/Type_2.json", 8, std::string(3u << 20, ' '), "too large"},
        {"obstacles unknown keys", "obstacles/Type_1.json", 8,
         R"({"obstacleTypeDatas": [{"platforms": ["Obstacle_Barrier"], "odds": 2}]})",
         "unknown keys ignored: obstacleTypeDatas[0].odds"},
        {"obstacles unknown template", "obstacles/Type_1.json", 8, R"({"obstacleTypeDatas": [{"platforms": ["Nope"]}]})",
         "no obstacle template named 'Nope'"},
    };
    // Read before anything is damaged. Each round puts all three files back first, so only the
    // current case's file is bad and errors cannot carry over from the previous row.
    const std::string original = slurp(data() / level), original1 = slurp(data() / type1), original2 = slurp(data() / type2);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        damage(level, original);
        damage(type1, original1);
        damage(type2, original2);
        damage(c.file, c.text);
        Result r = play(c.level);
        expectPlayed(r);
        const std::string want = path(c.file) + ": " + c.logged;
        auto errs = errors(r);
        // One matching line is enough, because the words before the path differ between kinds of
        // file and other error lines may stand beside it.
        EXPECT_TRUE(std::any_of(errs.begin(), errs.end(), [&](const std::string& l) { return l.find(want) != std::string::npos; }))
            << "wanted " << want << " in\n" << r.out.substr(0, 3000);
        for (const auto& l : errs) {
            // Some of these files hold megabytes of text, so a message quoting its input without a
            // limit would flood the log.
            EXPECT_LT(l.size(), 400u) << l.substr(0, 400);
            // In the Itanium C++ ABI a nested name is mangled as `N`, then the length and text of
            // each part, so `N6zavtik` begins a raw type name from the six-letter namespace.
            EXPECT_EQ(l.find("N6zavtik"), std::string::npos) << "a C++ type name: " << l.substr(0, 400);
        }
    }
}

TEST_F(DamagedData, RandomlyDamagedFilesAreNamedOrPlayedAsTheyRead) {
    // The seed is fixed and `%` is used instead of a distribution, whose results differ between
    // standard libraries, so a failing case can be repeated anywhere.
    std::mt19937 rng(15);
    for (const char* file : {"levels/level8.json", "obstacles/Type_1.json"}) {
        const std::string good = slurp(data() / file);
        for (int i = 0; i < 4; ++i) {
            std::string text = good;
            // The literal holds 10 characters, so `% 10` never picks its terminating zero. The
            // byte `\xff` cannot occur in valid UTF-8. Edits may hit the same place or change
            // nothing, so a file can still be readable.
            for (int e = 0; e < 3; ++e) text[rng() % text.size()] = "{}[]\":,0x\xff"[rng() % 10];
            SCOPED_TRACE(std::string(file) + " #" + std::to_string(i));
            damage(file, text);
            Result r = play(8);
            expectPlayed(r);
            // No error at all passes too, since the damaged text may still be a valid file. Any
            // error that does appear must name this file.
            for (const auto& l : errors(r)) EXPECT_NE(l.find(path(file) + ": "), std::string::npos) << l;
        }
        // Level 8 reads both files, so the first must be whole again before the second is damaged.
        damage(file, good);
    }
}

// The hand-built levels are the level files present from level1.json on: a designer's
// level9.json is played, a file after a gap or with another name is named in one error line.
TEST_F(DamagedData, TheLevelFilesPresentAreTheHandBuiltLevelsAndTheRestIsNamed) {
    auto script = write("look.txt", "3 dump\n");
    auto look = [&](int level) {
        return run("--headless --frames 4 --level " + std::to_string(level) + " --data-dir '" + user().string() +
                   "' --script '" + script.string() + "'");
    };
    // Only a hand-built level has a `Level_<N>` object. The dump count is tested first, so `d[0]`
    // is not touched when the run printed nothing.
    auto handBuilt = [](const Result& r, int level) {
        auto d = dumpsOf(r);
        return d.size() == 1 && !objectAt(d[0], "Level_" + std::to_string(level)).is_null();
    };
    fs::copy_file(data() / "levels/level1.json", data() / "levels/level9.json");
    Result nine = look(9);
    ASSERT_EQ(nine.code, 0) << nine.err;
    EXPECT_TRUE(handBuilt(nine, 9));
    EXPECT_TRUE(errors(nine).empty()) << nine.out.substr(0, 2000);

    // Taking level9.json away leaves a gap after 8. Level 10 then counts as not hand-built
    // although its file is there, and the same error line appears whichever level is opened.
    fs::remove(data() / "levels/level9.json");
    fs::copy_file(data() / "levels/level1.json", data() / "levels/level10.json");
    damage("levels/notes.txt", "ideas");
    for (int level : {8, 10}) {
        SCOPED_TRACE(level);
        Result r = look(level);
        ASSERT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(handBuilt(r, level), level == 8);
        EXPECT_EQ(errors(r), (std::vector<std::string>{"ERROR Levels: 8 hand-built in " + path("levels") +
                                                       "; ignored: level10.json (level9.json is missing), "
                                                       "notes.txt (not named level<N>.json)"}));
    }
}

TEST_F(DamagedData, AScriptFrameNearTheLargestIntegerIsAUsageError) {
    // This is 2^63 - 2, which still fits a signed 64-bit integer, so the limit on frames has to
    // refuse it; adding 2 to it would overflow.
    auto script = write("s.txt", "1 dump\n9223372036854775806 swipe up\n");
    Result r = run("--headless --script '" + script.string() + "'");
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.err.find("script " + script.string() + ":2: the frame must be at most 1000000000"), std::string::npos) << r.err;
}

}  // namespace
