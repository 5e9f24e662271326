// Which level files are hand-built levels: every level<N>.json from level1.json on with no
// number missing; everything else in levels/ is named as ignored, with why.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "world/data_files.h"
#include "world/level_files.h"

namespace {
namespace fs = std::filesystem;

// Gives each test an empty levels folder of its own. The process id in the path keeps test
// processes that run side by side out of each other's files.
struct LevelFiles : ::testing::Test {
    fs::path dir = fs::temp_directory_path() / ("zavtik-level-files-" + std::to_string(::getpid()));
    // Wipes whatever is there first, so it can also be called in the middle of a test to start
    // over.
    void SetUp() override {
        fs::remove_all(dir);
        fs::create_directories(dir / "levels");
        zavtik::setDataDirectory(dir.string());
    }
    void TearDown() override {
        zavtik::setDataDirectory("");
        fs::remove_all(dir);
    }
    // The temporary stream closes at the end of the statement, so the file is on disk before the
    // search runs.
    void put(const std::string& name) { std::ofstream(dir / "levels" / name) << "{}"; }
};

TEST_F(LevelFiles, TheLevelsAreTheUnbrokenRunFromOneAndTheRestIsNamed) {
    struct Case {
        std::vector<std::string> files;
        int count;
        std::vector<std::string> ignored;
    };
    // Files after a gap are listed by number (4 before 10), misnamed ones in byte order: "Level2"
    // before "level-3" before "level0".
    const std::vector<Case> cases = {
        {{}, 0, {}},
        {{"level1.json", "level2.json", "level3.json"}, 3, {}},
        {{"level1.json", "level2.json", "level3.json", "level4.json", "level5.json", "level6.json", "level7.json",
          "level8.json", "level9.json", "level10.json", "level11.json"}, 11, {}},
        {{"level1.json", "level2.json", "level10.json", "level4.json"}, 2,
         {"level4.json (level3.json is missing)", "level10.json (level3.json is missing)"}},
        {{"level2.json"}, 0, {"level2.json (level1.json is missing)"}},
        {{"level1.json", "level01.json", "level0.json", "Level2.json", "level2.json.bak", "notes.txt", "level-3.json",
          "level99999999999.json"}, 1,
         {"Level2.json (not named level<N>.json)", "level-3.json (not named level<N>.json)",
          "level0.json (not named level<N>.json)", "level01.json (not named level<N>.json)",
          "level2.json.bak (not named level<N>.json)", "level99999999999.json (not named level<N>.json)",
          "notes.txt (not named level<N>.json)"}},
    };
    for (const auto& c : cases) {
        // Clears the previous case's files.
        SetUp();
        for (const auto& f : c.files) put(f);
        const auto found = zavtik::findHandBuiltLevels();
        // Each case has a different number of files, so the printed size tells which one failed.
        EXPECT_EQ(found.count, c.count) << c.files.size();
        EXPECT_EQ(found.ignored, c.ignored) << c.files.size();
        EXPECT_EQ(found.unreadable, "");
    }
    // The last case's files are still there. Sorted among them, the directory comes after Level2,
    // level-3, level0 and level01, hence index 4.
    fs::create_directories(dir / "levels" / "level2.json");
    EXPECT_EQ(zavtik::findHandBuiltLevels().ignored.at(4), "level2.json (not a file)");
}

TEST_F(LevelFiles, AMissingFolderIsNoLevelsAndNamed) {
    fs::remove_all(dir / "levels");
    const auto found = zavtik::findHandBuiltLevels();
    EXPECT_EQ(found.count, 0);
    EXPECT_TRUE(found.ignored.empty());
    // The missing folder is reported here and not under `ignored`, which is for single entries.
    EXPECT_FALSE(found.unreadable.empty());
}

TEST_F(LevelFiles, TheShippedLevelsAreOneToEight) {
    zavtik::setDataDirectory("");
    const auto found = zavtik::findHandBuiltLevels();
    // Adding or removing a shipped level changes this count.
    EXPECT_EQ(found.count, 8);
    EXPECT_TRUE(found.ignored.empty());
}

}  // namespace
