/*
 * Runs the layering check over the real source tree, which must come out without faults, and over
 * small trees in the temporary folder whose faults are known. A Tree starts out fault-free; a test
 * then adds or replaces files through write() and searches the joined fault list for the expected
 * text. The checker reads include lines and CMakeLists.txt as plain text, so the sample files need
 * not compile and an included file need not exist.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "layering_check.h"

namespace fs = std::filesystem;

namespace {

std::string joined(const std::vector<std::string>& lines) {
    std::string s;
    for (const auto& l : lines) s += l + "\n";
    return s;
}

// A three-module tree: engine/core at the bottom, shell on it, shop on the shell.
struct Tree {
    // Built from the seed and the test's name, so each test has its own folder, but two Trees in
    // one test share it.
    fs::path root = fs::temp_directory_path() / ("layering_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
    Tree() {
        fs::remove_all(root);
        // Exercises the parser too: glm::glm lacks the zv_ prefix and is no link, the # remark is
        // cut off, the shop call spans two lines, and zv_content stands after TEST_DEPS, so it is
        // not read as a link.
        write("CMakeLists.txt",
              "zv_module(engine_core engine/core DEPS glm::glm)\n"
              "zv_module(shell shell DEPS zv_engine_core)  # the panels\n"
              "zv_module(shop  shop\n  DEPS zv_shell zv_engine_core TEST_DEPS zv_content)\n");
        write("src/engine/core/object.h", "#pragma once\n#include <vector>\n");
        write("src/shell/panel.h", "#pragma once\n#include \"engine/core/object.h\"\n");
        write("src/shop/shop.cpp", "#include \"shell/panel.h\"\n#include \"engine/core/object.h\"\n");
    }
    ~Tree() { fs::remove_all(root); }
    void write(const std::string& rel, const std::string& text) {
        fs::create_directories((root / rel).parent_path());
        // The temporary stream closes at the end of the statement, so the text is on disk before a
        // check reads it. An existing file is replaced.
        std::ofstream(root / rel) << text;
    }
};

}  // namespace

TEST(Layering, TheGameTreeIsATrueLayering) {
    const auto faults = layering::check(ZV_SOURCE_DIR);
    EXPECT_TRUE(faults.empty()) << joined(faults);
}

TEST(Layering, FaultsAreNamedWithFileAndLine) {
    struct Case {
        const char* what;
        const char* file;
        const char* text;
        const char* expected;
    } cases[] = {
        {"upward include, no link", "src/shell/panel.cpp", "#include <string>\n#include \"shop/shop.h\"\n",
         "src/shell/panel.cpp:2: includes shop/shop.h but module shell does not link shop"},
        {"include of a module not linked", "src/engine/core/log.cpp", "  #  include \"shell/panel.h\"\n",
         "src/engine/core/log.cpp:1: includes shell/panel.h but module engine_core does not link shell"},
    };
    for (const auto& c : cases) {
        Tree t;
        EXPECT_TRUE(layering::check(t.root).empty()) << joined(layering::check(t.root));
        t.write(c.file, c.text);
        const std::string out = joined(layering::check(t.root));
        EXPECT_NE(out.find(c.expected), std::string::npos) << c.what << "\n" << out;
        // The base tree already has shop including shell and shell including engine_core, so
        // either new include also closes a ring, such as shell -> shop -> shell.
        EXPECT_NE(out.find("include cycle"), std::string::npos) << c.what << "\n" << out;
    }
}

TEST(Layering, TheBinarysFolderTakesPartInTheCycleCheck) {
    Tree t;
    // No zv_module() declares app, so its includes need no link.
    t.write("src/app/main.cpp", "#include \"shop/shop.h\"\n#include \"shell/panel.h\"\n");
    EXPECT_TRUE(layering::check(t.root).empty()) << joined(layering::check(t.root));
    t.write("src/shop/run.cpp", "#include \"app/setup.h\"\n");
    t.write("src/app/setup.h", "#pragma once\n");
    const std::string out = joined(layering::check(t.root));
    EXPECT_NE(out.find("src/shop/run.cpp:1: includes app/setup.h but module shop does not link app"), std::string::npos) << out;
    EXPECT_NE(out.find("include cycle"), std::string::npos) << out;
}

TEST(Layering, ACycleLinkedBothWaysAndAnUnusedLinkAreFaultsToo) {
    Tree t;
    t.write("CMakeLists.txt",
            "zv_module(engine_core engine/core)\n"
            "zv_module(shell shell DEPS zv_engine_core zv_shop)\n"
            "zv_module(shop shop DEPS zv_shell zv_engine_core)\n");
    t.write("src/shell/panel.cpp", "#include \"shop/shop.h\"\n");
    t.write("src/shop/shop.h", "#pragma once\n");
    const std::string out = joined(layering::check(t.root));
    // Modules are visited in name order and engine_core includes nothing, so the ring is entered,
    // and spelled, from shell.
    EXPECT_NE(out.find("include cycle shell -> shop -> shell"), std::string::npos) << out;
    EXPECT_EQ(out.find("does not link"), std::string::npos) << out;

    // Has the same root as t, so its constructor wipes t's files; t must not be checked after
    // this.
    Tree u;
    u.write("CMakeLists.txt", "zv_module(engine_core engine/core)\nzv_module(shell shell DEPS zv_engine_core)\n");
    u.write("src/shell/panel.h", "#pragma once\n");
    EXPECT_NE(joined(layering::check(u.root)).find("module shell links engine_core but includes nothing of it"), std::string::npos);
}
