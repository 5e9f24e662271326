// The script commands a recorded session adds, and the one-line text of service answers.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "engine/data/json_reader.h"
#include "engine/runtime/script.h"

namespace {
using K = engine::ScriptEvent::Kind;

// Each of the seven lines becomes one event, recording and seed included, so the indices below
// follow the line order.
TEST(RecordingScript, ReadsTheRecordedCommands) {
    auto s = engine::parseScript(
        "0 recording 1\n"
        "0 seed 18446744073709551615\n"
        "0 screen 540 960\n"
        "0 frametime 0.0166666675\n"
        "3 answer ads/AdMob\n"
        "4 answer remote-config {\"a\": \"x %23 y\"}\n"
        "5 release 90 90  # click ShopButton\n",
        "r.txt");
    ASSERT_EQ(s.events.size(), 7u);
    EXPECT_TRUE(s.isRecording());
    // The largest unsigned 64-bit value, 2^64 - 1, which a detour through a signed integer or a
    // double would not keep.
    EXPECT_EQ(s.seed(), 18446744073709551615ull);
    EXPECT_EQ(s.events[2].kind, K::Screen);
    EXPECT_EQ(s.events[2].point, glm::vec2(540, 960));
    EXPECT_EQ(s.events[3].seconds, 0.0166666675f);
    EXPECT_EQ(s.events[4].kind, K::Answer);
    EXPECT_EQ(s.events[4].name, "ads/AdMob");
    EXPECT_EQ(s.events[4].text, "");
    // A bare # starts a comment, as on the release line, so the text carries it as %23 and parsing
    // turns it back.
    EXPECT_EQ(s.events[5].text, "{\"a\": \"x # y\"}");
    EXPECT_EQ(s.events[6].kind, K::Release);
}

TEST(RecordingScript, AnOldScriptIsNoRecordingAndHasNoSeed) {
    auto s = engine::parseScript("1 click StartGame\n30 swipe left\n40 quit\n", "old.txt");
    EXPECT_FALSE(s.isRecording());
    EXPECT_FALSE(s.seed().has_value());
}

TEST(RecordingScript, AnswerTextSurvivesTheLineFormat) {
    // Bytes that are not UTF-8 (a server's bad answer) are kept too, and the file stays UTF-8.
    for (std::string text : {"", "plain", "# at start", "a # b", "100%", "%23 literally", "two\nlines\r\n", "%%##%",
                             "caf\xc3\xa9 \xe2\x82\xac", "bad \xff\xfe bytes", "cut \xe2\x82", "%FF and %41 as typed",
                             "\xc3\xa9\xc3"}) {
        std::string encoded = engine::encodeScriptText(text);
        // Either character would break the line format: # would cut the text off and a newline
        // would end the command early.
        EXPECT_EQ(encoded.find('#'), std::string::npos) << text;
        EXPECT_EQ(encoded.find('\n'), std::string::npos) << text;
        EXPECT_EQ(engine::data::validUtf8(encoded), encoded);
        // A percent sign must be escaped as well, or "%23 literally" would come back as "#
        // literally".
        EXPECT_EQ(engine::decodeScriptText(encoded), text) << encoded;
        if (!text.empty() && text.back() != '\n') {
            auto s = engine::parseScript("0 answer c " + encoded + "\n", "t.txt");
            EXPECT_EQ(s.events.at(0).text, text);
        }
    }
}

TEST(RecordingScript, FrameTimesReadBackAsTheSameFloat) {
    for (float dt : {1.0f / 60, 0.0572356656f, 0.1f, 1e-7f, 0.0f}) {
        char buf[32];
        // Nine significant digits identify any float: 1.0f / 60 prints as 0.0166666675, where six
        // would give 0.0166667, another float. 1e-7f comes out with an exponent, so the parser has
        // to read that form too.
        std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(dt));
        auto s = engine::parseScript(std::string("2 frametime ") + buf + "\n", "t.txt");
        EXPECT_EQ(s.events.at(0).seconds, dt) << buf;
    }
}

TEST(RecordingScript, BadRecordedLinesNameTheLine) {
    // nan compares false with both ends of the range 0 to 1, so a plain range check could let it
    // through. The seed on frame 2 has a good value and is refused for its place.
    const std::pair<const char*, const char*> cases[] = {
        {"0 recording 0", "script t.txt:1: recording takes the format number"},
        {"0 recording 9", "script t.txt:1: recorded in format 9, newer than this build reads (up to 1)"},
        {"0 seed -1", "script t.txt:1: seed takes a whole number >= 0"},
        {"2 seed 5", "script t.txt:1: seed belongs to frame 0"},
        {"0 frametime 2", "script t.txt:1: frametime takes seconds from 0 to 1"},
        {"0 frametime nan", "script t.txt:1: the frame time must be a number"},
        {"0 screen 540", "script t.txt:1: screen takes WIDTH HEIGHT in pixels (2 arguments), got 1"},
        {"0 screen 540 -3", "script t.txt:1: screen takes WIDTH HEIGHT, whole numbers"},
        {"0 answer", "script t.txt:1: answer takes a CHANNEL"},
    };
    for (const auto& [text, message] : cases) {
        try {
            engine::parseScript(text, "t.txt");
            ADD_FAILURE() << text;
        } catch (const engine::ScriptError& e) {
            // rfind from position 0 matches only at the start, so the error must open with the
            // script name and line, and may go on after the expected text.
            EXPECT_EQ(std::string(e.what()).rfind(message, 0), 0u) << text << ": " << e.what();
        }
    }
}

}  // namespace
