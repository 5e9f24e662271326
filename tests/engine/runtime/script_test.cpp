/*
 * Checks how engine::parseScript turns text into frame-numbered events, and how it refuses text it
 * cannot read. A line holds a frame, a command and its arguments; blank lines, comments and
 * carriage returns are dropped, and events come out sorted by frame with their source line kept. A
 * bad line raises ScriptError, whose message begins with the script's name and the line number.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/runtime/script.h"

namespace {
using K = engine::ScriptEvent::Kind;

TEST(Script, ParsesEveryCommandAndSortsStablyByFrame) {
    auto s = engine::parseScript(
        "# a comment\n"
        "\n"
        "5 press 10 20.5\n"
        "5 move 11 21   # trailing comment\n"
        "2 release 12 22\r\n"
        "  3 swipe left\n"
        "4 click Next Level\n"
        "4 key Space down\n"
        "4 key Space up\n"
        "6 focus lost\n"
        "6 focus gained\n"
        "0 dump\n"
        "9 quit",
        "s.txt");
    ASSERT_EQ(s.events.size(), 11u);
    std::vector<int> lines;
    for (auto& e : s.events) lines.push_back(e.line);
    EXPECT_EQ(lines, (std::vector<int>{12, 5, 6, 7, 8, 9, 3, 4, 10, 11, 13}));
    const auto& press = s.events[6];
    EXPECT_EQ(press.kind, K::Press);
    EXPECT_EQ(press.frame, 5);
    EXPECT_EQ(press.point, glm::vec2(10, 20.5f));
    EXPECT_EQ(s.events[2].kind, K::Swipe);
    EXPECT_EQ(s.events[2].swipe, glm::vec2(-1, 0));
    EXPECT_EQ(s.events[3].kind, K::Click);
    EXPECT_EQ(s.events[3].name, "Next Level");
    EXPECT_EQ(s.events[4].name, "Space");
    // flag means down for a key event and gained for a focus event; up and lost leave it false.
    EXPECT_TRUE(s.events[4].flag);
    EXPECT_FALSE(s.events[5].flag);
    EXPECT_FALSE(s.events[8].flag);  // focus lost
    EXPECT_TRUE(s.events[9].flag);
    EXPECT_TRUE(s.hasQuit());
    EXPECT_FALSE(engine::parseScript("1 dump\n", "t").hasQuit());
}

TEST(Script, BadLinesNameFileLineAndWhatWasExpected) {
    struct Case {
        std::string text;
        std::string message;  // prefix of the error, then a fragment
        std::string fragment;
    };
    // Two frame errors differ by size: 9223372036854775807 fits a signed 64-bit integer and meets
    // the upper limit, while twenty nines do not fit and fail as a number.
    const std::vector<Case> cases = {
        {"1 dump\n2 jump\n", "script s.txt:2: ", "unknown command 'jump'"},
        {"# c\n\n-1 dump\n", "script s.txt:3: ", "frame must be a whole number >= 0, got '-1'"},
        {"1.5 dump\n", "script s.txt:1: ", "frame must be a whole number"},
        {"x dump\n", "script s.txt:1: ", "frame must be a whole number"},
        {"7\n", "script s.txt:1: ", "no command"},
        {"1 press 10\n", "script s.txt:1: ", "press takes X Y"},
        {"1 move 1 2 3\n", "script s.txt:1: ", "move takes X Y"},
        {"1 release a 2\n", "script s.txt:1: ", "X must be a number, got 'a'"},
        {"1 press 1 nan\n", "script s.txt:1: ", "Y must be a number"},
        {"1 swipe sideways\n", "script s.txt:1: ", "swipe takes one of up, down, left, right"},
        {"1 swipe\n", "script s.txt:1: ", "swipe takes one of"},
        {"1 click\n", "script s.txt:1: ", "click takes the NAME"},
        {"1 key Space\n", "script s.txt:1: ", "key takes NAME down|up"},
        {"1 key Space pressed\n", "script s.txt:1: ", "key takes NAME down|up, got 'pressed'"},
        {"1 focus off\n", "script s.txt:1: ", "focus takes lost|gained"},
        {"1 dump now\n", "script s.txt:1: ", "dump takes no arguments"},
        {"1 quit 2\n", "script s.txt:1: ", "quit takes no arguments"},
        // Frames near the largest integer would overflow when a swipe is spread over frames.
        {"1 dump\n9223372036854775807 swipe up\n", "script s.txt:2: ", "the frame must be at most 1000000000, got"},
        {"1000000001 dump\n", "script s.txt:1: ", "the frame must be at most 1000000000"},
        {"99999999999999999999 dump\n", "script s.txt:1: ", "the frame must be a whole number >= 0"},
        // A long word is quoted cut, not whole.
        {"1 swipe " + std::string(100000, 'x') + "\n", "script s.txt:1: ", "got 'xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx...'"},
    };
    for (const auto& c : cases) {
        try {
            engine::parseScript(c.text, "s.txt");
            // Reached when nothing was thrown; the text is cut because one case is 100,000
            // characters long.
            ADD_FAILURE() << "accepted: " << c.text.substr(0, 80);
        } catch (const engine::ScriptError& e) {
            std::string m = e.what();
            EXPECT_EQ(m.rfind(c.message, 0), 0u) << c.text << "-> " << m;
            EXPECT_NE(m.find(c.fragment), std::string::npos) << c.text.substr(0, 80) << "-> " << m;
            // Holds for the 100,000-character word too, so quoting the input cannot make a message
            // grow with it.
            EXPECT_LT(m.size(), 200u);
        }
    }
    EXPECT_THROW(engine::loadScript("/nonexistent/zavtik.script"), engine::ScriptError);
}

TEST(Script, KeyNamesMayHoldBlanks) {
    // As the input layer names the keys, and as a recording writes them back.
    auto s = engine::parseScript("1 key Left Alt down\n2 key Keypad Enter up  # comment\n3 key F11 down\n", "s.txt");
    ASSERT_EQ(s.events.size(), 3u);
    EXPECT_EQ(s.events[0].name, "Left Alt");
    EXPECT_TRUE(s.events[0].flag);
    EXPECT_EQ(s.events[1].name, "Keypad Enter");
    EXPECT_FALSE(s.events[1].flag);
    EXPECT_EQ(s.events[2].name, "F11");
    EXPECT_THROW(engine::parseScript("1 key Left Alt pressed\n", "s.txt"), engine::ScriptError);
}

TEST(Script, TheLastFrameAllowedStillTakesASwipe) {
    auto s = engine::parseScript("1000000000 swipe left\n", "s.txt");
    ASSERT_EQ(s.events.size(), 1u);
    // The limit is inclusive: 1000000000 is taken here, and 1000000001 is refused in the cases
    // above.
    EXPECT_EQ(s.events[0].frame, engine::kMaxScriptFrame);
}

}  // namespace
