/*
 * Checks how a command line becomes RuntimeOptions, and which text is thrown when it can't. Both
 * tests go through one helper that turns a list of strings into the argc and argv the parser
 * takes. The first compares the fields of accepted lines; the second feeds refused lines and looks
 * for a fragment in the UsageError.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/runtime/options.h"

namespace {

engine::RuntimeOptions parse(std::vector<std::string> args) {
    // The program name goes in before any pointer is taken, because inserting moves the strings
    // and would leave earlier pointers stale. args lives until the parser returns, so "--fps",
    // "30" arrives as argc 3 with valid pointers.
    args.insert(args.begin(), "zavtik");
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    return engine::parseCommandLine(static_cast<int>(argv.size()), argv.data());
}

TEST(Options, DefaultsAndEveryOption) {
    auto d = parse({});
    EXPECT_FALSE(d.headless);
    EXPECT_EQ(d.fps, 60);
    EXPECT_EQ(d.size, glm::ivec2(540, 960));
    // These three have no default value and test false until given, unlike fps and size.
    EXPECT_FALSE(d.frames);
    EXPECT_FALSE(d.seed);
    EXPECT_FALSE(d.level);

    auto o = parse({"--headless", "--data-dir", "/tmp/d", "--frames", "30", "--fps", "30", "--size", "720x1280",
                    "--seed", "42", "--level", "7", "--script", "s.txt", "--screenshot", "shot.png", "--log", "run.log"});
    EXPECT_TRUE(o.headless);
    EXPECT_EQ(o.dataDir, "/tmp/d");
    EXPECT_EQ(o.frames, 30);
    EXPECT_EQ(o.fps, 30);
    EXPECT_EQ(o.size, glm::ivec2(720, 1280));
    EXPECT_EQ(o.seed, 42u);
    EXPECT_EQ(o.level, 7);
    EXPECT_EQ(o.scriptFile, "s.txt");
    EXPECT_EQ(o.screenshotFile, "shot.png");
    EXPECT_EQ(o.logFile, "run.log");
    EXPECT_TRUE(parse({"--help"}).help);
    EXPECT_FALSE(d.gles);
    EXPECT_TRUE(parse({"--gles"}).gles);
}

TEST(Options, BadLinesNameTheOptionAndWhatItExpects) {
    struct Case {
        std::vector<std::string> args;
        std::string fragment;
    };
    // Numbers must be whole tokens within range: 5x fails on its tail, and 2147483648 is one past
    // the largest 32-bit signed int, so it must be refused and not wrap. The last line is well
    // formed but lacks the --frames that --screenshot depends on.
    const std::vector<Case> cases = {
        {{"--fullscreen"}, "unknown option '--fullscreen'"},
        {{"extra"}, "unknown option 'extra'"},
        {{"--frames"}, "--frames needs a value"},
        {{"--frames", "ten"}, "--frames expects a positive whole number, got 'ten'"},
        {{"--frames", "0"}, "--frames expects a positive"},
        {{"--frames", "-3"}, "--frames expects a positive"},
        {{"--frames", "5x"}, "--frames expects a positive"},
        {{"--fps", "0"}, "--fps expects a positive"},
        {{"--fps", "-60"}, "--fps expects a positive"},
        {{"--fps", "5000"}, "--fps expects a positive whole number up to 1000"},
        {{"--size", "540"}, "--size expects WIDTHxHEIGHT"},
        {{"--size", "0x960"}, "--size expects WIDTHxHEIGHT"},
        {{"--size", "540x-1"}, "--size expects WIDTHxHEIGHT"},
        {{"--size", "axb"}, "--size expects WIDTHxHEIGHT"},
        {{"--seed", "-1"}, "--seed expects a whole number"},
        {{"--seed", "1.5"}, "--seed expects a whole number"},
        {{"--level"}, "--level needs a value: a level number"},
        {{"--level", "0"}, "--level expects a positive whole number up to 2147483647, got '0'"},
        {{"--level", "2147483648"}, "--level expects a positive"},
        {{"--level", "3b"}, "--level expects a positive"},
        {{"--data-dir"}, "--data-dir needs a value"},
        {{"--script"}, "--script needs a value"},
        {{"--log"}, "--log needs a value"},
        {{"--screenshot", "a.png"}, "--screenshot needs --frames"},
    };
    for (const auto& c : cases) {
        std::string joined;
        for (auto& a : c.args) joined += a + " ";
        try {
            parse(c.args);
            // Reached only when nothing was thrown; without it an accepted line would pass
            // unnoticed.
            ADD_FAILURE() << "accepted: " << joined;
        } catch (const engine::UsageError& e) {
            EXPECT_NE(std::string(e.what()).find(c.fragment), std::string::npos) << joined << "-> " << e.what();
        }
    }
}

}  // namespace
