/*
 * Feeds damaged, oversized and borderline texts to the JSON helpers and checks that they are
 * refused with a short, readable reason or accepted exactly at the limit. The later tests cover
 * the path of foreign text into messages: bytes are made valid UTF-8, cut to a bound and quoted,
 * and the result must be something nlohmann can write out again.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/data/json_reader.h"

using engine::data::JsonError;
using engine::data::JsonLimits;
using engine::data::parseJson;
using engine::data::quoteJson;

namespace {

// Gives balanced arrays, so nested(2) is [[]] and depth alone can be the reason for refusal.
std::string nested(int depth) { return std::string(depth, '[') + std::string(depth, ']'); }

// Catches JsonError alone; any other exception type escapes to gtest and fails the test.
std::string errorOf(const std::string& text, const JsonLimits& limits = {}) {
    try {
        parseJson(text, "levels/level3.json", limits);
    } catch (const JsonError& e) {
        return e.what();
    }
    return "";
}

}  // namespace

TEST(JsonReader, RefusesDamagedTextsWithTheSourceAndTheReason) {
    struct Case {
        std::string text;
        const char* reason;
    } cases[] = {
        {nested(200000), "nested deeper than 32"},          // would overflow the stack when written out
        {"{\"a\": " + nested(33) + "}", "nested deeper than 32"},
        {std::string(5u << 20, ' '), "too large"},
        {"{\"a\": [1, 2", "not valid JSON"},                 // truncated
        {"", "not valid JSON"},
        {"{\"a\": 1} trailing", "not valid JSON"},
        {"\xff\xfe{}", "not valid JSON"},
    };
    for (const auto& c : cases) {
        const std::string err = errorOf(c.text);
        // rfind with position 0 can match only at the start, so the message must begin with the
        // source name.
        EXPECT_EQ(err.rfind("levels/level3.json: ", 0), 0u) << err;
        EXPECT_NE(err.find(c.reason), std::string::npos) << err;
        // Keeps the message short even when the input is 5 MiB.
        EXPECT_LT(err.size(), 300u);
    }
}

TEST(JsonReader, AcceptsTextsAtTheLimitsAndBracketsInsideStrings) {
    EXPECT_NO_THROW(parseJson(nested(32), "x"));
    // A depth limit of 1 leaves room for the object alone, so brackets within the string must not
    // count, nor may the escaped quote end it early.
    EXPECT_EQ(parseJson(R"({"a": "[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[\"{{{{"})", "x", {1024, 1})["a"].get<std::string>().size(), 41u);
    // 100 spaces and one digit make 101 bytes, exactly the size limit.
    EXPECT_NO_THROW(parseJson(std::string(100, ' ') + "1", "x", {101, 1}));
}

TEST(JsonReader, QuotedValuesAreCutToAShortPrefix) {
    nlohmann::json big = nlohmann::json::array();
    for (int i = 0; i < 100000; ++i) big.push_back(i);
    const std::string q = quoteJson(big, 40);
    // 40 bytes of text plus three dots.
    EXPECT_LE(q.size(), 43u);
    EXPECT_EQ(q.rfind("[0,1,2,", 0), 0u);
    EXPECT_EQ(quoteJson(std::string(5u << 20, 'x')).size(), 63u);
    EXPECT_EQ(quoteJson(nlohmann::json{{"k", 1}}), R"({"k":1})");
    // The bound of 2 falls inside the two-byte é, so that character is dropped whole.
    EXPECT_EQ(engine::data::cutText("h\xc3\xa9llo", 2), "h...");  // never half a character
}

namespace {

// True when nlohmann takes `s` as a string it can write out (it refuses ill-formed UTF-8).
bool dumpable(const std::string& s) {
    // Building the json value accepts any bytes; it is dump() that checks them and throws.
    try {
        (void)nlohmann::json(s).dump();
        return true;
    } catch (const nlohmann::json::type_error&) {
        return false;
    }
}

}  // namespace

TEST(JsonReader, TextsFromOutsideComeOutAsValidUtf8) {
    using engine::data::cutText;
    using engine::data::validUtf8;
    const std::string fffd = "\xEF\xBF\xBD";
    struct Case {
        std::string in, out;
    } cases[] = {
        {"plain", "plain"},
        {"h\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xae", "h\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xae"},  // 2, 3 and 4 bytes
        {"a\xff" "b", "a" + fffd + "b"},
        {"\x80\x80", fffd + fffd},                              // stray continuation bytes
        {"\xc0\xaf", fffd + fffd},                              // an overlong '/'
        {"\xed\xa0\x80", fffd + fffd + fffd},                   // a surrogate
        {"\xf4\x90\x80\x80", fffd + fffd + fffd + fffd},        // above U+10FFFF
        {"\xe2\x82" "x", fffd + "x"},                           // cut short: one replacement
        {"\xf0\x9f\x8e", fffd},                                 // cut short at the end
        {std::string("n\0l", 3), std::string("n\0l", 3)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.out);
        EXPECT_EQ(validUtf8(c.in), c.out);
        EXPECT_TRUE(dumpable(validUtf8(c.in)));
        // A bound of 3 cuts through several of these inputs, so the cut must also leave whole
        // characters.
        EXPECT_TRUE(dumpable(cutText(c.in, 3)));
    }
    // Two letters and one three-byte replacement fill the 5 bytes; the second replacement would
    // need 8.
    EXPECT_EQ(cutText("ab\xff\xff", 5), "ab" + fffd + "...");  // the replacement counts in the bound
    // Twenty replacements of three bytes fill the 60, then come the dots.
    EXPECT_EQ(cutText(std::string(1000, '\xff'), 60).size(), 60u + 3u);
    EXPECT_EQ(engine::data::utf8CharLength("\xe2\x82\xac", 0), 3u);
    // Index 1 is a continuation byte, where no character starts; below, index 1 lies past the end.
    // Both give 0.
    EXPECT_EQ(engine::data::utf8CharLength("\xe2\x82\xac", 1), 0u);
    EXPECT_EQ(engine::data::utf8CharLength("x", 1), 0u);
    // A parse error quotes what it read last: the raw bytes of a bad answer are not copied.
    try {
        parseJson("{\"Version\": \"1.0\xff\"}", "answer");
        ADD_FAILURE() << "parsed";
    } catch (const JsonError& e) {
        EXPECT_TRUE(dumpable(e.what())) << e.what();
    }
}
