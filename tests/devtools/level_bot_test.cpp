// The level bot and the validator: every shipped level and a fixed set of generated ones (11: two low barriers one segment apart) can
// be finished; a level made impossible is caught, with the place it fails at.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "devtools/dev_commands.h"
#include "devtools/level_bot.h"

namespace {
namespace fs = std::filesystem;
using namespace zavtik::devtools;

TEST(LevelList, ReadsLevelsRangesAndListsAndRefusesTheRest) {
    EXPECT_EQ(parseLevelList("3"), (std::vector<int>{3}));
    EXPECT_EQ(parseLevelList("1-4"), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(parseLevelList("1-2,9,12-13"), (std::vector<int>{1, 2, 9, 12, 13}));
    EXPECT_EQ(parseLevelList("9999").size(), 1u);
    for (const char* bad : {"", "0", "8-1", "abc", "1-", "-3", "3,,4", "1,", "2-x", "10000", "1-99999", "1-600", " 3",
                            "1-400,401-600"})
        EXPECT_THROW(parseLevelList(bad), std::invalid_argument) << "'" << bad << "'";
}

// Each level once, shared by the checks below.
const std::vector<LevelVerdict>& shippedAndGenerated() {
    static const std::vector<LevelVerdict> all = [] {
        std::vector<LevelVerdict> v;
        for (int level = 1; level <= 8; ++level) v.push_back(validateLevel(level, 1));
        for (int level : {9, 10, 11, 12, 13, 15, 16}) v.push_back(validateLevel(level, static_cast<std::uint64_t>(level)));
        return v;
    }();
    return all;
}

TEST(LevelBot, FinishesEveryShippedLevelAndAFixedSetOfGeneratedOnes) {
    for (const LevelVerdict& v : shippedAndGenerated()) {
        SCOPED_TRACE(verdictLine(v));
        EXPECT_TRUE(v.finished);
        EXPECT_GT(v.frames, 0);
        EXPECT_GT(v.coinsPlaced, 0);
        EXPECT_LE(v.coins, v.coinsPlaced);
        EXPECT_GT(v.obstacles, 0);
        ASSERT_FALSE(v.tightest.empty());
        EXPECT_GE(v.tightest.front().margin, 0.0f);
        // The hardest moment comes first.
        for (std::size_t i = 1; i < v.tightest.size(); ++i) EXPECT_LE(v.tightest[i - 1].margin, v.tightest[i].margin);
        EXPECT_NE(verdictLine(v).find("finished in"), std::string::npos);
    }
}

TEST(LevelBot, ItsStrokesReplayAsAScriptThatReachesTheFinish) {
    // The strokes the bot found, played again from scratch, finish the level the same way.
    const LevelVerdict& v = shippedAndGenerated()[4];  // level 5: lanes, jumps and a slide
    RunRequest r;
    r.level = v.level;
    r.seed = v.seed;
    r.strokes = v.strokes;
    RunResult again = runLevel(r);
    EXPECT_TRUE(again.finished);
    EXPECT_EQ(again.endFrame - kStartFrame, v.frames);
    EXPECT_EQ(again.coins, v.coins);
    bool jumps = false, lanes = false;
    for (const Stroke& s : v.strokes) jumps |= s.dir == 'U', lanes |= s.dir == 'L' || s.dir == 'R';
    EXPECT_TRUE(jumps && lanes);
}

// A copy of the game's data whose first level has a wall that is neither jumped nor slid
// under: the low barrier and the high one on the same segment, both across the whole road.
class BrokenLevel : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("zavtik-bot-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::copy(fs::path(ZV_SOURCE_DIR) / "data", dir_, fs::copy_options::recursive);
        std::ofstream(dir_ / "levels" / "level1.json") << R"({"name": "Walled", "pieces": [
            {"segments": 3},
            {"segments": 4, "obstacles": [{"segment": 2, "template": "Obstacle_Barrier"},
                                          {"segment": 2, "template": "Obstacle_BarrierHigh"}]}]})";
        ::setenv("ZAVTIK_DATA", dir_.c_str(), 1);
    }
    void TearDown() override {
        ::unsetenv("ZAVTIK_DATA");
        fs::remove_all(dir_);
    }
    fs::path dir_;
};

TEST_F(BrokenLevel, IsReportedNotFinishedWithThePlaceItFailsAt) {
    LevelVerdict v = validateLevel(1, 1);
    std::string line = verdictLine(v);
    EXPECT_FALSE(v.finished) << line;
    EXPECT_EQ(v.failedAt.rfind("Obstacle_Barrier", 0), 0u) << line;
    // The wall stands on the second piece's third segment, at z 50; the runner meets it there.
    EXPECT_NEAR(v.failedPosition.z, 50.0f, 1.5f) << line;
    EXPECT_NE(line.find("NOT FINISHED"), std::string::npos);
    EXPECT_NE(line.find("Obstacle_Barrier"), std::string::npos);
}

}  // namespace
