// The game scene's level: the hand-built levels from data (eight as shipped), generated levels
// after them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "content/game_fixture.h"
#include "engine/core/log.h"
#include "world/data_files.h"

namespace {

// Nothing is launched until load, because the level has to be in the store before the scene is
// built from it. Each load makes a new world on the same store, so one test can go through several
// levels.
struct LevelScene : ::testing::Test {
    test::GameFixture game{false};
    void load(int level) {
        game.store->setInt("CurentLevel", level);
        game.physics = true;
        game.launch();
        game.frames(2);
    }
    // The data directory is set outside the fixture and would carry over into later tests.
    // Resetting it here also covers a test that an ASSERT ends early.
    ~LevelScene() override { zavtik::setDataDirectory(""); }
};

TEST_F(LevelScene, EveryLevelBuildsATrackWithItsFinishAndCastle) {
    for (int level : {1, 2, 3, 4, 5, 6, 7, 8, 9, 14}) {
        SCOPED_TRACE(level);
        engine::LogCapture cap;
        load(level);
        EXPECT_FALSE(cap.contains("ERROR")) << cap.lines().front().text;
        auto* finish = game.world->findWithTag("Finish");
        ASSERT_NE(finish, nullptr);
        EXPECT_GT(finish->position().z, 30.0f);
        EXPECT_NE(finish->parent()->find("finishRoad/CASTEAL465"), nullptr);
        EXPECT_NE(game.world->findWithTag("Castel"), nullptr);
        // Hand-built levels have a root named after their number; 9 and 14 are generated and have
        // none.
        EXPECT_EQ(game.world->find("Level_" + std::to_string(level)) != nullptr, level <= 8);
    }
}

TEST_F(LevelScene, ABadLevelFileIsReportedAndAPlainTrackStandsIn) {
    const auto dir = std::filesystem::temp_directory_path() / "zv-level-bad";
    std::filesystem::create_directories(dir / "levels");
    // The obstacles and level 1 are copies of the real files, leaving the lane of 5 in level 2 as
    // the one deliberate error.
    std::filesystem::copy(std::string(ZV_SOURCE_DIR) + "/data/obstacles", dir / "obstacles",
                          std::filesystem::copy_options::overwrite_existing | std::filesystem::copy_options::recursive);
    std::filesystem::copy_file(std::string(ZV_SOURCE_DIR) + "/data/levels/level1.json", dir / "levels/level1.json",
                               std::filesystem::copy_options::overwrite_existing);
    std::ofstream(dir / "levels/level2.json") << R"({"pieces": [{"segments": 3, "coins": [{"lane": 5}]}]})";
    zavtik::setDataDirectory(dir.string());
    for (int level : {2, 3}) {
        SCOPED_TRACE(level);
        engine::LogCapture cap;
        load(level);
        const std::string file = (dir / "levels/level2.json").string();
        // Level 3 has no file: it is the first generated level here.
        EXPECT_EQ(cap.contains(file + ": pieces[0].coins[0].lane: must be from 0 to 2"), level == 2);
        // Level 2 keeps its named root even though its file was refused, while level 3 counts as
        // generated because the files here end at 2.
        EXPECT_EQ(game.world->find("Level_" + std::to_string(level)) != nullptr, level == 2);
        EXPECT_NE(game.world->findWithTag("Finish"), nullptr) << "the game goes on";
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
