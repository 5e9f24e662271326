// --level N opens level N for the session: the caption and the track are that level's, and the
// saved progress is the same afterwards.
#include <string>

#include "e2e/cli_fixture.h"

namespace e2e {
namespace {

std::string homeCaption(const nlohmann::json& dump) {
    auto o = objectAt(dump, "/homeLevelText");
    return o.is_null() ? "" : o.value("text", "");
}

}  // namespace

TEST_F(Cli, LevelOptionOpensThatLevelAndKeepsTheSavedOne) {
    auto script = write("look.txt", "3 dump\n");
    const fs::path data = dir_ / "data";
    const std::string common = "--headless --frames 4 --data-dir '" + data.string() + "' --script '" + script.string() + "'";
    for (int level : {5, 12}) {
        SCOPED_TRACE(level);
        Result r = run(common + " --level " + std::to_string(level));
        ASSERT_EQ(r.code, 0) << r.err;
        auto dumps = dumpsOf(r);
        ASSERT_EQ(dumps.size(), 1u);
        EXPECT_EQ(homeCaption(dumps[0]), "Level " + std::to_string(level));
        // Hand-built levels sit at the root as Level_<N>; from 9 on the track is generated.
        EXPECT_EQ(objectAt(dumps[0], "Level_" + std::to_string(level)).is_null(), level > 8);
        EXPECT_TRUE(objectAt(dumps[0], "Level_1").is_null());
    }
    Result again = run(common);
    ASSERT_EQ(again.code, 0) << again.err;
    auto dumps = dumpsOf(again);
    ASSERT_EQ(dumps.size(), 1u);
    EXPECT_EQ(homeCaption(dumps[0]), "Level 1");
    EXPECT_FALSE(objectAt(dumps[0], "Level_1").is_null());
}

}  // namespace e2e
