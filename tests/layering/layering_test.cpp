/*
 * Runs a layering check over source trees and compares the fault lines it returns with what each
 * tree should give. Tree writes a small, fault-free project into a temporary folder. The table
 * tests lay a few files over it, run layering::check on its root and search the joined result,
 * while the last test clears the tree and writes its own CMakeLists.txt. The first test points the
 * same check at the real sources, so a forbidden include or an unused link there fails the build's
 * tests.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <utility>
#include <vector>

#include "layering_check.h"

namespace fs = std::filesystem;

namespace {

// Each fault ends with a newline, so an empty list gives an empty string and a search for part of
// a fault can look through the whole report at once.
std::string joined(const std::vector<std::string>& lines) {
    std::string s;
    for (const auto& l : lines) s += l + "\n";
    return s;
}

// A small tree that is a true layering: engine/core at the bottom, shell on it, shop on the
// shell (the shell's tests also use the shop); the binary on every module, a benchmark on every
// module, a tool on the shell and a bare tool on none.
struct Tree {
    // The folder name is built from the seed and the name of the running test, so a Tree can only
    // be made inside a test: elsewhere current_test_info() is null. Two Trees in one test get the
    // same folder, and making the second wipes the first.
    fs::path root = fs::temp_directory_path() / ("layering_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
    Tree() {
        // A run that was aborted never reached the destructor, and its leftover files would be
        // checked along with the new ones.
        fs::remove_all(root);
        // The check must cope with the forms used here for this tree to pass: the shop call is
        // split over two lines, the shell call has a comment behind it, and the two executables
        // get their modules from a foreach. If the DEPS of shop were missed, for example, the
        // includes in shop.cpp would be reported as not linked.
        write("CMakeLists.txt",
              "function(zv_module name dir)\n"
              "  add_executable(test_${name} ${tsrcs})\n"
              "  target_link_libraries(test_${name} PRIVATE zv_${name} ${M_TEST_DEPS})\n"
              "endfunction()\n"
              "zv_module(engine_core engine/core DEPS glm::glm)\n"
              "zv_module(shell shell DEPS zv_engine_core TEST_DEPS zv_shop)  # the panels\n"
              "zv_module(shop  shop\n  DEPS zv_shell zv_engine_core)\n"
              "file(GLOB app_srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/app/*.cpp)\n"
              "add_executable(game ${app_srcs})\n"
              "foreach(m ${ZV_MODULES})\n  target_link_libraries(game PRIVATE ${m})\nendforeach()\n"
              "file(GLOB bench_srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/bench/*.cpp)\n"
              "add_executable(game_bench ${bench_srcs})\n"
              "foreach(m ${ZV_MODULES})\n  target_link_libraries(game_bench PRIVATE ${m})\nendforeach()\n"
              "add_executable(panel_tool tools/panel_tool.cpp)\n"
              "target_link_libraries(panel_tool PRIVATE zv_shell)\n"
              "add_executable(bare tools/bare.cpp)\n"
              "target_link_libraries(bare PRIVATE PkgConfig::SDL2)\n");
        write("src/engine/core/object.h", "#pragma once\n#include <vector>\n");
        write("src/shell/panel.h", "#pragma once\n#include \"engine/core/object.h\"\n");
        // Uses both modules that shop lists in DEPS. Dropping either include would leave a link
        // with nothing behind it, which is a fault of its own.
        write("src/shop/shop.cpp", "#include \"shell/panel.h\"\n#include <engine/core/object.h>\n");
        // No shop/shop.h is written in this tree, yet the tree must pass, so an include is matched
        // to its module by the folder in its path and not by finding the file.
        write("src/app/main.cpp", "#include \"shop/shop.h\"\n#include \"shell/panel.h\"\n");
        write("tests/support/harness.h", "#pragma once\n#include \"engine/core/object.h\"\n");
        // The include of shop/shop.h is what justifies TEST_DEPS zv_shop. One case below replaces
        // this file with a version lacking it and expects the fault.
        write("tests/shell/panel_test.cpp", "#include \"shell/panel.h\"\n#include \"shop/shop.h\"\n#include \"support/harness.h\"\n");
        // Reaches tests/support as the shell tests do. Support headers are judged by the module
        // whose tests include them, so harness.h may only use what engine_core's tests may use.
        write("tests/engine/core/object_test.cpp", "#include \"engine/core/object.h\"\n#include \"support/harness.h\"\n");
        write("bench/shop_bench.cpp", "#include \"shop/shop.h\"\n#include \"bench_util.h\"\n");
        write("bench/bench_util.h", "#pragma once\n#include \"engine/core/object.h\"\n");
        write("tools/panel_tool.cpp", "#include \"shell/panel.h\"\n#include \"engine/core/object.h\"\n");
        write("tools/bare.cpp", "#include <SDL.h>\n#include <vector>\n");
    }
    ~Tree() { fs::remove_all(root); }
    // Leaves an empty root folder, for a test that needs its own modules instead of the default
    // ones.
    void clear() {
        fs::remove_all(root);
        fs::create_directories(root);
    }
    // Replaces a file that already exists and adds one that doesn't, which is how a case alters
    // the default tree.
    void write(const std::string& rel, const std::string& text) {
        // For CMakeLists.txt the parent is the root itself, so the first write also creates the
        // root folder.
        fs::create_directories((root / rel).parent_path());
        // The stream is a temporary, closed at the end of this statement, so the text is on disk
        // before a check reads it.
        std::ofstream(root / rel) << text;
    }
};

using Files = std::vector<std::pair<const char*, const char*>>;

}  // namespace

// ZV_SOURCE_DIR has to be defined by the build as the project's root. On failure the message lists
// every fault, not just the first.
TEST(Layering, TheGameTreeIsATrueLayering) {
    const auto faults = layering::check(ZV_SOURCE_DIR);
    EXPECT_TRUE(faults.empty()) << joined(faults);
}

TEST(Layering, EveryKindOfFaultIsNamedWithFileAndLine) {
    struct Case {
        const char* what;
        Files files;
        // Parts of fault lines that must all appear. Further faults are tolerated, so a case need
        // not list every consequence, and a short entry such as "include cycle" leaves the path
        // open.
        std::vector<const char*> expected;
    } cases[] = {
        {"upward include, no link",
         {{"src/shell/panel.cpp", "#include <string>\n#include \"shop/shop.h\"\n"}},
         {"src/shell/panel.cpp:2: includes shop/shop.h but module shell does not link shop", "include cycle shell -> shop -> shell"}},
        {"include of a module not linked",
         {{"src/engine/core/log.cpp", "  #  include \"shell/panel.h\"\n"}},
         {"src/engine/core/log.cpp:1: includes shell/panel.h but module engine_core does not link shell", "include cycle"}},
        {"angle include of a project folder",
         {{"src/engine/core/log.cpp", "#include <vector>\n#include <shell/panel.h>\n"}},
         {"src/engine/core/log.cpp:2: includes shell/panel.h but module engine_core does not link shell"}},
        {"relative include climbing out of its module",
         {{"src/shell/panel.cpp", "#include \"../shop/shop.h\"\n"}},
         {"src/shell/panel.cpp:1: ../shop/shop.h climbs out of src/shell",
          "src/shell/panel.cpp:1: includes ../shop/shop.h but module shell does not link shop"}},
        {"relative include climbing out of the tests' folder",
         {{"tests/shell/panel_test.cpp", "#include \"shop/shop.h\"\n#include \"../../src/shell/panel.h\"\n"}},
         {"tests/shell/panel_test.cpp:2: ../../src/shell/panel.h climbs out of tests/shell"}},
        {"the binary's folder included by a module",
         {{"src/shop/run.cpp", "#include \"app/setup.h\"\n"}, {"src/app/setup.h", "#pragma once\n"}},
         {"src/shop/run.cpp:1: includes app/setup.h but module shop does not link app", "include cycle"}},
        {"tests using a module above theirs",
         {{"tests/engine/core/log_test.cpp", "#include \"shell/panel.h\"\n"}},
         {"tests/engine/core/log_test.cpp:1: includes shell/panel.h but the tests of engine_core may not use shell"}},
        {"tests using a module above theirs through tests/support",
         {{"tests/support/shop_harness.h", "#pragma once\n#include \"shop/shop.h\"\n"},
          {"tests/engine/core/log_test.cpp", "#include \"support/shop_harness.h\"\n"}},
         {"tests/support/shop_harness.h:2: includes shop/shop.h but the tests of engine_core may not use shop "
          "(through tests/engine/core/log_test.cpp:1)"}},
        {"a TEST_DEPS the tests include nothing of",
         {{"tests/shell/panel_test.cpp", "#include \"shell/panel.h\"\n"}},
         {"CMakeLists.txt: the tests of shell link shop (TEST_DEPS) but include nothing of it"}},
        {"a tool including a module its target does not link",
         {{"tools/panel_tool.cpp", "#include \"shell/panel.h\"\n#include \"shop/shop.h\"\n"}},
         {"tools/panel_tool.cpp:2: includes shop/shop.h but target panel_tool does not link shop"}},
        {"a tool that links no module including one",
         {{"tools/bare.cpp", "#include <SDL.h>\n#include <engine/core/object.h>\n"}},
         {"tools/bare.cpp:2: includes engine/core/object.h but target bare does not link engine_core"}},
        {"a benchmark header including the binary's folder",
         {{"bench/bench_util.h", "#pragma once\n#include \"app/setup.h\"\n"}},
         {"bench/bench_util.h:2: includes app/setup.h but target game_bench does not link app"}},
        {"files no module or target builds",
         {{"tools/stray.cpp", "#include \"shop/shop.h\"\n"}, {"tests/misc/misc_test.cpp", "\n"}, {"src/misc/misc.h", "\n"}},
         {"tools/stray.cpp: no module or target in CMakeLists.txt builds it", "tests/misc/misc_test.cpp: no module or target",
          "src/misc/misc.h: no module or target"}},
    };
    for (const auto& c : cases) {
        // A fresh tree for each case, so files added by one case cannot cause faults in the next.
        Tree t;
        // The tree must be without faults before it is altered; otherwise an expected fault could
        // come from the tree and not from the case. A failure here ends the whole test.
        ASSERT_TRUE(layering::check(t.root).empty()) << joined(layering::check(t.root));
        for (const auto& [file, text] : c.files) t.write(file, text);
        const std::string out = joined(layering::check(t.root));
        for (const char* e : c.expected) EXPECT_NE(out.find(e), std::string::npos) << c.what << ": no \"" << e << "\" in\n" << out;
    }
}

// The counterpart of the fault table: here the list must be empty, so one false alarm fails the
// case. "../object.h" in src/engine/core/detail resolves to src/engine/core and stays in its
// module. The tool case includes engine/core though its target names only zv_shell, so links count
// through other modules, and a tool that leaves its linked module unused is not faulted.
TEST(Layering, IncludesThatStayInTheirLayersPass) {
    const struct Case {
        const char* what;
        Files files;
    } cases[] = {
        {"relative includes inside the module", {{"src/engine/core/detail/pool.h", "#include \"../object.h\"\n#include \"./slot.h\"\n"}}},
        {"a file of the folder by its bare name", {{"src/shell/panel.cpp", "#include \"panel.h\"\n"}}},
        {"tests using a module below theirs", {{"tests/shop/shop_test.cpp", "#include \"shop/shop.h\"\n#include <engine/core/object.h>\n"}}},
        {"a tool using a module below the one it links", {{"tools/panel_tool.cpp", "#include \"engine/core/object.h\"\n"}}},
        {"library headers that share no name with a project folder", {{"src/shell/panel.cpp", "#include <glm/glm.hpp>\n#include \"stb_image.h\"\n"}}},
    };
    for (const auto& c : cases) {
        Tree t;
        for (const auto& [file, text] : c.files) t.write(file, text);
        const auto faults = layering::check(t.root);
        EXPECT_TRUE(faults.empty()) << c.what << "\n" << joined(faults);
    }
}

// Links alone cannot make a cycle legal. Shell and shop list each other in DEPS, so every include
// is covered by a link, and the cycle has to be found from the includes between modules.
TEST(Layering, ACycleLinkedBothWaysAndAnUnusedLinkAreFaultsToo) {
    Tree t;
    t.clear();
    t.write("CMakeLists.txt",
            "zv_module(engine_core engine/core)\n"
            "zv_module(shell shell DEPS zv_engine_core zv_shop)\n"
            "zv_module(shop shop DEPS zv_shell zv_engine_core)\n");
    t.write("src/engine/core/object.h", "#pragma once\n");
    t.write("src/shell/panel.cpp", "#include \"shop/shop.h\"\n#include \"engine/core/object.h\"\n");
    // Together with panel.cpp this uses every link declared above, so neither a missing nor an
    // unused link can be reported and the cycle stands alone.
    t.write("src/shop/shop.h", "#pragma once\n#include \"shell/panel.h\"\n#include \"engine/core/object.h\"\n");
    const std::string out = joined(layering::check(t.root));
    EXPECT_NE(out.find("include cycle shell -> shop -> shell"), std::string::npos) << out;
    EXPECT_EQ(out.find("does not link"), std::string::npos) << out;
    EXPECT_EQ(out.find("includes nothing"), std::string::npos) << out;

    // Shares its folder with t, whose files are gone from here on; t must not be checked again
    // after this line.
    Tree u;
    u.clear();
    u.write("CMakeLists.txt", "zv_module(engine_core engine/core)\nzv_module(shell shell DEPS zv_engine_core)\n");
    // Includes nothing, so the link from shell to engine_core is declared but unused.
    u.write("src/shell/panel.h", "#pragma once\n");
    EXPECT_NE(joined(layering::check(u.root)).find("module shell links engine_core but includes nothing of it"), std::string::npos);
}
