// The designers' data files, damaged every way a hurried edit, a bad merge or a broken disk
// can: each table case gives a DataError that names the file and the field, in a short line,
// and nothing else (no other exception, no crash, no hang).
#include <random>

#include "world/level_data.h"
#include "world/platform_data.h"
#include "world_fixture.h"

namespace test {
namespace {

using nlohmann::json;

// Reads the file from the source tree, whatever data directory is set at the time, and in binary
// so that its bytes come back unchanged. A file that can't be opened gives an empty string.
std::string sourceFile(const std::string& relative) {
    std::ifstream in(std::string(ZV_SOURCE_DIR) + "/data/" + relative, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// nested(2) gives "[[1]]": `depth` counts the brackets around `inner`, not what `inner` itself may
// nest.
std::string nested(int depth, const std::string& inner = "1") {
    return std::string(static_cast<std::size_t>(depth), '[') + inner + std::string(static_cast<std::size_t>(depth), ']');
}

// A level of `pieces` pieces of `segments` segments each.
std::string levelOf(int pieces, int segments, const std::string& extra = "") {
    std::string s = R"({"pieces": [)";
    // `extra` lands inside each piece right after its segments, so it has to start with a comma.
    // levelOf(2, 3) gives {"pieces": [{"segments": 3},{"segments": 3}]}.
    for (int i = 0; i < pieces; ++i) s += (i ? "," : "") + ("{\"segments\": " + std::to_string(segments) + extra + "}");
    return s + "]}";
}

struct Damaged {
    std::string what;
    std::string text;
    // Matched anywhere in the message, so a case may give just the part that matters, such as "too
    // large".
    std::string problem;  // follows "<file>: " in the error
};

// Every error is "<file>: <problem>", short whatever was in the file.
void expectDataError(const std::function<void()>& load, const std::string& file, const std::string& problem) {
    // Only DataError is caught. Another kind of exception leaves this function and fails the test
    // through gtest, which is how "nothing else" is enforced.
    try {
        load();
        ADD_FAILURE() << "accepted";
    } catch (const zavtik::DataError& e) {
        const std::string m = e.what();
        // rfind with start position 0 can match only at the beginning, so this is a starts-with
        // test that doesn't scan a long message.
        EXPECT_EQ(m.rfind(file + ": ", 0), 0u) << m;
        EXPECT_NE(m.find(problem), std::string::npos) << m;
        // The limit is counted on top of the path, whose length depends on the temporary
        // directory. The 260 characters left for the problem hold even for cases with
        // 200000-character values, so the loader has to cut what it quotes.
        EXPECT_LT(m.size(), file.size() + 260) << m.substr(0, 400);
    }
}

// Each useFile() call moves the process-wide data directory, so paths taken from dataPath() or
// level3() are right only until the next call.
struct DataFiles : LevelWorld {
    int made = 0;
    DataFiles() { dataFiles({}); }
    // A fresh data directory holding only `relative` (none when text is null): parsed files
    // are kept by path, so every case reads its own.
    void useFile(const std::string& relative, const std::string* text) {
        const auto dir = tmp / std::to_string(++made);
        // The parent directory is made even when no file is written, so a test can put something
        // else, such as a symlink, at that path.
        std::filesystem::create_directories((dir / relative).parent_path());
        // Binary mode keeps the damaged bytes as given, and the temporary stream is closed before
        // the loader opens the file.
        if (text) std::ofstream(dir / relative, std::ios::binary) << *text;
        zavtik::setDataDirectory(dir.string());
    }
    // A plain nullptr goes to the pointer overload, since that conversion ranks above building a
    // string from it.
    void useFile(const std::string& relative, const std::string& text) { useFile(relative, &text); }
    // Resolved against the current data directory, so call it after useFile().
    std::string level3() { return zavtik::dataPath(zavtik::levelFile(3)); }
};

TEST_F(DataFiles, DamagedLevelFilesNameTheFileAndTheField) {
    const std::string good = sourceFile("levels/level3.json");
    const std::string longName(5000, 'O');
    // Some expected numbers come from the limits. With 3 segments the last index is 2, so a coin
    // run from 2 allows only "from 2 to 2". Twenty pieces of 50 reach 500 with pieces[9], so
    // pieces[10] is named. The anchor value nested(10) sits inside five levels (top object, list,
    // piece, list, anchor), fifteen in all, and so passes the bound of 16 and is refused for its
    // type instead. The 2000-piece level also breaks the segment limit, but the piece count is
    // what has to be reported.
    const std::vector<Damaged> cases = {
        {"truncated", good.substr(0, good.size() / 2), "not valid JSON"},
        {"empty", "", "the file is empty"},
        {"blank", " \n\t\n", "the file is empty"},
        {"invalid UTF-8", "{\"name\": \"\xff\xfe\", \"pieces\": [{\"segments\": 1}]}", "not valid JSON"},
        {"number too large to read", R"({"pieces": [{"segments": 1e400}]})", "not valid JSON"},
        {"not an object", "[1, 2, 3]", "top level: expected an object"},
        {"no pieces", R"({"name": "x"})", "missing the list \"pieces\""},
        {"pieces not a list", R"({"pieces": {"segments": 3}})", "pieces: expected a list, found {\"segments\":3}"},
        {"no piece", R"({"pieces": []})", "pieces: a level needs at least one piece"},
        {"piece not an object", R"({"pieces": [{"segments": 2}, 7]})", "pieces[1]: expected an object, found 7"},
        {"segments missing", R"({"pieces": [{"coins": []}]})", "pieces[0]: missing \"segments\""},
        {"segments a text", R"({"pieces": [{"segments": "3"}]})", "pieces[0].segments: expected a whole number, found \"3\""},
        {"segments a fraction", R"({"pieces": [{"segments": 2.5}]})", "pieces[0].segments: expected a whole number, found 2.5"},
        {"segments zero", R"({"pieces": [{"segments": 0}]})", "pieces[0].segments: must be from 1 to 50, not 0"},
        {"segments the largest unsigned", R"({"pieces": [{"segments": 18446744073709551615}]})",
         "pieces[0].segments: must be from 1 to 50, not 18446744073709551615"},
        {"segments the smallest signed", R"({"pieces": [{"segments": -9223372036854775808}]})",
         "must be from 1 to 50, not -9223372036854775808"},
        {"name not a text", R"({"name": 5, "pieces": [{"segments": 1}]})", "name: expected a text, found 5"},
        {"lane out of range", R"({"pieces": [{"segments": 3, "coins": [{"lane": 5}]}]})",
         "pieces[0].coins[0].lane: must be from 0 to 2, not 5"},
        {"coins not a list", R"({"pieces": [{"segments": 3, "coins": 4}]})", "pieces[0].coins: expected a list, found 4"},
        {"coin run backwards", R"({"pieces": [{"segments": 3, "coins": [{"lane": 0, "from": 2, "to": 1}]}]})",
         "pieces[0].coins[0].to: must be from 2 to 2, not 1"},
        {"extra not a switch", R"({"pieces": [{"segments": 3, "coins": [{"lane": 0, "extra": "yes"}]}]})",
         "pieces[0].coins[0].extra: expected true or false, found \"yes\""},
        {"obstacle past its piece", R"({"pieces": [{"segments": 3, "obstacles": [{"segment": 3, "template": "A"}]}]})",
         "pieces[0].obstacles[0].segment: must be from 0 to 2, not 3"},
        {"obstacle without template", R"({"pieces": [{"segments": 3, "obstacles": [{"segment": 1}]}]})",
         "pieces[0].obstacles[0]: missing the template name \"template\""},
        {"template a number", R"({"pieces": [{"segments": 3, "obstacles": [{"segment": 1, "template": 7}]}]})",
         "pieces[0].obstacles[0].template: expected a template name, found 7"},
        {"template name of 5000 letters",
         R"({"pieces": [{"segments": 3, "obstacles": [{"segment": 1, "template": ")" + longName + R"("}]}]})",
         "pieces[0].obstacles[0].template: no template has a name that long: \"OOOOO"},
        {"x beyond a float", R"({"pieces": [{"segments": 3, "obstacles": [{"segment": 1, "template": "A", "x": 1e39}]}]})",
         "pieces[0].obstacles[0].x: must be from -25.0 to 25.0, not 1e+39"},
        {"x a text", R"({"pieces": [{"segments": 3, "obstacles": [{"segment": 1, "template": "A", "x": "left"}]}]})",
         "pieces[0].obstacles[0].x: expected a number"},
        {"anchor type unknown", R"({"pieces": [{"segments": 3, "anchors": [{"segment": 1, "type": "Type_3"}]}]})",
         "pieces[0].anchors[0].type: expected \"Type_1\" or \"Type_2\", found \"Type_3\""},
        {"anchor type missing", R"({"pieces": [{"segments": 3, "anchors": [{"segment": 1}]}]})",
         "pieces[0].anchors[0]: missing \"type\""},
        // Values quoted in errors are cut, however large or deep.
        {"anchor type a long list", R"({"pieces": [{"segments": 3, "anchors": [{"segment": 1, "type": [)" +
                                        std::string(200000, '1').insert(0, "\"").append("\"") + "]}]}]}",
         "pieces[0].anchors[0].type: expected \"Type_1\" or \"Type_2\", found [\"1111"},
        {"anchor type nested within the bound",
         R"({"pieces": [{"segments": 3, "anchors": [{"segment": 1, "type": )" + nested(10) + "}]}]}",
         "found [[[[[[[[[[1]]]]]]]]]]"},
        {"nested a hundred thousand deep",
         R"({"pieces": [{"segments": 3, "anchors": [{"segment": 1, "type": )" + nested(100000) + "}]}]}",
         "nested deeper than 16 levels"},
        {"larger than a data file may be", R"({"pieces": [{"segments": 1}], "name": ")" + std::string(2u << 20, 'x') + "\"}",
         "too large"},
        // Bounds of a level: building stays quick whatever the file says.
        {"2000 pieces of 50 segments", levelOf(2000, 50), "pieces: a level has at most 100 pieces, this one has 2000"},
        {"segments beyond the level's bound", levelOf(20, 50), "pieces[10].segments: a level has at most 500 segments in all"},
        {"obstacles beyond the level's bound",
         levelOf(100, 1, R"(, "anchors": [)" + [] {
             std::string a;
             // Six anchors per piece: pieces 0 to 82 hold 83 * 6 = 498, and the next six make 504,
             // over the limit of 500. That is why the error names pieces[83].
             for (int i = 0; i < 6; ++i) a += (i ? "," : "") + std::string(R"({"segment": 0, "type": "Type_1"})");
             return a;
         }() + "]"),
         "pieces[83].anchors: a level has at most 500 obstacles and anchors in all"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        useFile("levels/level3.json", c.text);
        // level3() is evaluated after useFile() has switched directories, so the expected path is
        // the one of this case.
        expectDataError([] { zavtik::loadLevelLayout(3); }, level3(), c.problem);
    }
    // With no file written, only the directory exists, which tests the error for a missing file.
    useFile("levels/level3.json", nullptr);
    expectDataError([] { zavtik::loadLevelLayout(3); }, level3(), "file not found");
}

TEST_F(DataFiles, AnEndlessFileIsRefusedWithoutReadingItToTheEnd) {
    useFile("levels/level3.json", nullptr);
    // /dev/zero delivers bytes without end, so the loader has to stop at its own bound while
    // reading; waiting for the end of the file would hang the test. The useFile() call above left
    // this name free for the link.
    std::filesystem::create_symlink("/dev/zero", level3());
    expectDataError([] { zavtik::loadLevelLayout(3); }, level3(), "too large");
}

TEST_F(DataFiles, UnknownKeysAreNamedInOneLineAndTheLevelIsPlayedAsWritten) {
    useFile("levels/level3.json",
                R"({"author": "me", "pieces": [{"segments": 3, "segmnts": 4, "coins": [{"lane": 2, "colour": "red"}]},
                                               {"segments": 2, "obstacle": []}]})");
    // The capture has to exist before the load, since the warning is logged during it.
    engine::LogCapture cap;
    const auto layout = zavtik::loadLevelLayout(3);
    // 3 + 2 segments: the misspelled "segmnts": 4 adds nothing and doesn't replace the real value.
    EXPECT_EQ(layout.segmentCount(), 5);
    ASSERT_EQ(cap.lines().size(), 1u);
    EXPECT_EQ(cap.lines()[0].level, engine::LogLevel::Error);
    // The order is part of the check: a piece's own unknown key comes before those of its coins,
    // and pieces follow in file order.
    EXPECT_EQ(cap.lines()[0].text,
              level3() + ": unknown keys ignored: author, pieces[0].segmnts, pieces[0].coins[0].colour, pieces[1].obstacle");
}

TEST_F(DataFiles, TheShippedLevelsAndObstacleGroupsReadCleanly) {
    zavtik::setDataDirectory("");
    engine::LogCapture cap;
    for (int level = 1; level <= 8; ++level) EXPECT_NO_THROW(zavtik::loadLevelLayout(level)) << level;
    for (const char* path : {"Obstacle\\Type_1", "Obstacle\\Type_2"}) {
        // The names are read straight from the source file and registered first, because
        // loadPlatformData refuses a group that names a template the world doesn't have.
        const json doc = json::parse(sourceFile(zavtik::resourceFile(path)));
        for (const auto& g : doc["obstacleTypeDatas"])
            for (const auto& n : g["platforms"]) world.registerTemplate(marker(n.get<std::string>()));
        EXPECT_NO_THROW(zavtik::loadPlatformData(world, path)) << path;
    }
    // gtest evaluates the streamed message only when the check fails, so front() is never called
    // on an empty list.
    EXPECT_TRUE(cap.lines().empty()) << cap.lines().front().text;
}

TEST_F(DataFiles, DamagedObstacleGroupsNameTheFileAndTheField) {
    // With "A" known, the cases that use it fail for the damage they describe and not for an
    // unknown template.
    world.registerTemplate(marker("A"));
    const std::string good = sourceFile("obstacles/Type_1.json");
    // Wraps `n` copies of one group in an otherwise valid file, so a case can exceed the group
    // limit or damage just the group.
    auto groups = [](int n, const std::string& group) {
        std::string s = R"({"obstacleTypeDatas": [)";
        for (int i = 0; i < n; ++i) s += (i ? "," : "") + group;
        return s + "]}";
    };
    // The counts of 65 lie one above the limit of 64. The deep obstacleType has 12 brackets inside
    // three outer levels, 15 in all, so it passes the nesting bound of 16 and reaches the check of
    // the type, where the error must cut its 100000 digits.
    const std::vector<Damaged> cases = {
        {"truncated", good.substr(0, good.size() - 5), "not valid JSON"},
        {"empty", "", "the file is empty"},
        {"not an object", R"("obstacles")", "expected an object with a list \"obstacleTypeDatas\", found \"obstacles\""},
        {"no groups key", R"({"groups": []})", "missing the list \"obstacleTypeDatas\""},
        {"groups not a list", R"({"obstacleTypeDatas": 3})", "obstacleTypeDatas: expected a list, found 3"},
        {"group not an object", R"({"obstacleTypeDatas": [null]})", "obstacleTypeDatas[0]: expected an object, found null"},
        {"obstacleType unknown", R"({"obstacleTypeDatas": [{"obstacleType": "Wobbly", "platforms": ["A"]}]})",
         "obstacleTypeDatas[0]: obstacleType must be one of Careat, Round, Spikes, Barrier, Boxing (or 0..4), not \"Wobbly\""},
        {"obstacleType the largest unsigned",
         R"({"obstacleTypeDatas": [{"obstacleType": 18446744073709551615, "platforms": ["A"]}]})",
         "not 18446744073709551615"},
        {"obstacleType deep", R"({"obstacleTypeDatas": [{"obstacleType": )" + nested(12, '"' + std::string(100000, '7') + '"') +
                                   R"(, "platforms": ["A"]}]})",
         "not [[[[[[[[[[[[\"777"},
        {"no platforms", R"({"obstacleTypeDatas": [{"obstacleType": 1}]})",
         "obstacleTypeDatas[0]: missing the list \"platforms\""},
        {"platforms a text", R"({"obstacleTypeDatas": [{"platforms": "A"}]})",
         "obstacleTypeDatas[0].platforms: expected a list of template names, found \"A\""},
        {"a name not a text", R"({"obstacleTypeDatas": [{"platforms": ["A", {"name": "A"}]}]})",
         "obstacleTypeDatas[0].platforms[1]: expected a template name, found {\"name\":\"A\"}"},
        {"an unknown template of 5000 letters", R"({"obstacleTypeDatas": [{"platforms": [")" + std::string(5000, 'Q') + "\"]}]}",
         "no obstacle template named 'QQQQ"},
        {"too many groups", groups(65, R"({"platforms": ["A"]})"), "obstacleTypeDatas: at most 64 groups, this file has 65"},
        {"too many templates", groups(1, R"({"platforms": [)" + [] {
                                   std::string s;
                                   // The same name is repeated 65 times: the size of the list is
                                   // what gets refused, so one registered template is enough.
                                   for (int i = 0; i < 65; ++i) s += (i ? ",\"A\"" : "\"A\"");
                                   return s;
                               }() + "]}"),
         "obstacleTypeDatas[0].platforms: at most 64 templates in a group, this one has 65"},
        {"nested a hundred thousand deep", R"({"obstacleTypeDatas": )" + nested(100000) + "}", "nested deeper than 16 levels"},
        {"larger than a data file may be", groups(1, R"({"platforms": ["A"], "note": ")" + std::string(2u << 20, 'n') + "\"}"),
         "too large"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        useFile("obstacles/Type_1.json", c.text);
        // Taken once after useFile(), so both loads below are held to the same path.
        const std::string file = zavtik::dataPath("obstacles/Type_1.json");
        expectDataError([&] { zavtik::loadPlatformData(world, "Obstacle\\Type_1"); }, file, c.problem);
        // A failed file is not read again for every anchor, and says the same each time.
        expectDataError([&] { zavtik::loadPlatformData(world, "Obstacle\\Type_1"); }, file, c.problem);
    }
}

TEST_F(DataFiles, UnknownObstacleKeysAreNamedInOneLineAndTheGroupsRead) {
    world.registerTemplate(marker("A"));
    useFile("obstacles/Type_2.json", R"({"version": 2, "obstacleTypeDatas": [{"platforms": ["A"], "weight": 3}]})");
    engine::LogCapture cap;
    // Loading twice without a new useFile() reads the same path, and the second load must give the
    // group again without logging again. The group has no obstacleType, which is accepted.
    EXPECT_EQ(zavtik::loadPlatformData(world, "Obstacle\\Type_2").obstacleTypeDatas.size(), 1u);
    EXPECT_EQ(zavtik::loadPlatformData(world, "Obstacle\\Type_2").obstacleTypeDatas.size(), 1u);
    ASSERT_EQ(cap.lines().size(), 1u) << "once per file, not once per anchor";
    EXPECT_EQ(cap.lines()[0].text,
              zavtik::dataPath("obstacles/Type_2.json") + ": unknown keys ignored: version, obstacleTypeDatas[0].weight");
}

// Damage at random, from a fixed seed: bytes overwritten, dropped or doubled, and values
// swapped for values of other kinds. Every result loads or gives a DataError naming the file.
std::vector<std::string> mutations(const std::string& good, std::uint32_t seed, int count) {
    // The standard fixes the number sequence of mt19937 for a seed, and the code takes plain
    // remainders instead of library distributions, whose results may differ between
    // implementations. A failing case therefore comes back on the next run.
    std::mt19937 rng(seed);
    const std::string bytes = "{}[]\",:.-+eE0123456789 \\\n\x00\xff\xc3tfnaxyz";
    // Each value strains a different check: wrong kinds, numbers outside the signed 64-bit range,
    // 20 levels of nesting against the bound of 16, and a text long enough to need cutting. The
    // smallest signed value is written as a subtraction because 9223372036854775808 doesn't fit a
    // signed 64-bit literal.
    const json odd[] = {nullptr, "x", -1, 1e300, 18446744073709551615u, json::array(), json::object(), true,
                        json::parse(nested(20)), std::string(300, 'y'), 3.5, -9223372036854775807 - 1};
    std::vector<std::string> out;
    const json doc = json::parse(good);
    std::vector<json::json_pointer> pointers;
    // Collects a pointer to each value in the document, containers as well as what they hold. It
    // is a std::function because the lambda has to call itself.
    std::function<void(const json&, const json::json_pointer&)> walk = [&](const json& v, const json::json_pointer& at) {
        // The first pointer is the root, so a swap can also replace the whole document.
        pointers.push_back(at);
        if (v.is_object())
            for (auto it = v.begin(); it != v.end(); ++it) walk(it.value(), at / it.key());
        else if (v.is_array())
            for (std::size_t i = 0; i < v.size(); ++i) walk(v[i], at / i);
    };
    walk(doc, json::json_pointer());
    for (int i = 0; i < count; ++i) {
        // Even turns damage the text and mostly test the parser; odd turns swap one value and stay
        // valid JSON, so they get past the parser to the field checks. A count of 60 gives 30 of
        // each.
        if (i % 2 == 0) {
            std::string s = good;
            const int edits = 1 + static_cast<int>(rng() % 4);
            // Dropping bytes can empty the text, and a remainder by a size of 0 would be
            // undefined, so the edits stop there.
            for (int e = 0; e < edits && !s.empty(); ++e) {
                const std::size_t at = rng() % s.size();
                switch (rng() % 3) {
                    case 0: s[at] = bytes[rng() % bytes.size()]; break;
                    // `at` is inside the text, and erase cuts a length that runs past the end, so
                    // the last bytes need no special case. The insert below clips in the same way
                    // through substr, which also makes a copy before `s` changes.
                    case 1: s.erase(at, 1 + rng() % 8); break;
                    default: s.insert(at, s.substr(at, 1 + rng() % 16)); break;
                }
            }
            out.push_back(s);
        } else {
            json d = doc;
            // `d` is a new copy of the undamaged document each time, so pointers collected from
            // `doc` still lead to a value in it.
            d[pointers[rng() % pointers.size()]] = odd[rng() % std::size(odd)];
            out.push_back(d.dump());
        }
    }
    return out;
}

TEST_F(DataFiles, RandomlyDamagedLevelsLoadOrNameTheFile) {
    for (int level = 1; level <= 8; ++level) {
        const std::string relative = zavtik::levelFile(level);
        int refused = 0;
        // Each level has its own seed, 1001 to 1008, so the levels don't all get the same series
        // of random numbers.
        for (const auto& text : mutations(sourceFile(relative), 1000u + static_cast<std::uint32_t>(level), 60)) {
            // A new directory for each text matters here: at a path already used, the loader could
            // answer from the file it parsed earlier.
            useFile(relative, text);
            try {
                const auto layout = zavtik::loadLevelLayout(level);
                // Damage may leave a file that is still acceptable, but what loads has to respect
                // the segment limit.
                EXPECT_LE(layout.segmentCount(), zavtik::kMaxLevelSegments);
            } catch (const zavtik::DataError& e) {
                ++refused;
                const std::string m = e.what();
                EXPECT_EQ(m.rfind(zavtik::dataPath(relative) + ": ", 0), 0u) << m;
                EXPECT_LT(m.size(), 400u) << m;
            }
        }
        // More than 20 of the 60 texts must be refused. Without this, damage too mild to be
        // noticed would let the test pass while checking nothing.
        EXPECT_GT(refused, 20) << "the damage is real";
    }
}

TEST_F(DataFiles, RandomlyDamagedObstacleGroupsLoadOrNameTheFile) {
    for (const char* path : {"Obstacle\\Type_1", "Obstacle\\Type_2"}) {
        const std::string relative = zavtik::resourceFile(path);
        const std::string good = sourceFile(relative);
        const json doc = json::parse(good);
        // Templates come from the undamaged file, so a refusal for an unknown name is due to the
        // damage and not to an empty world.
        for (const auto& g : doc["obstacleTypeDatas"])
            for (const auto& n : g["platforms"]) world.registerTemplate(marker(n.get<std::string>()));
        int refused = 0;
        for (const auto& text : mutations(good, 77u, 120)) {
            useFile(relative, text);
            try {
                (void)zavtik::loadPlatformData(world, path);
            } catch (const zavtik::DataError& e) {
                // Only DataError is counted; another exception would end the test as a failure.
                ++refused;
                const std::string m = e.what();
                EXPECT_EQ(m.rfind(zavtik::dataPath(relative) + ": ", 0), 0u) << m;
                EXPECT_LT(m.size(), 400u) << m;
            }
        }
        // At least 41 of the 120 texts have to be refused, counted separately for each of the two
        // files.
        EXPECT_GT(refused, 40) << path;
    }
}

}  // namespace
}  // namespace test
