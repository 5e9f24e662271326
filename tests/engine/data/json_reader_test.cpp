/*
 * Checks that the JSON reader refuses oversized, too deep or malformed text with a short error
 * naming the source, and accepts text exactly at its limits. Refusals go through errorOf, which
 * turns the exception into a string to compare. The last test covers how values are shortened for
 * quoting.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/data/json_reader.h"

using engine::data::JsonError;
using engine::data::JsonLimits;
using engine::data::parseJson;
using engine::data::quoteJson;

namespace {

std::string nested(int depth) { return std::string(depth, '[') + std::string(depth, ']'); }

// An empty result means the text was accepted, which then fails the caller's prefix check; an
// exception of another type passes through and fails the test.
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
        // rfind with position 0 matches only at the start, so this is a prefix test.
        EXPECT_EQ(err.rfind("levels/level3.json: ", 0), 0u) << err;
        EXPECT_NE(err.find(c.reason), std::string::npos) << err;
        EXPECT_LT(err.size(), 300u);
    }
}

TEST(JsonReader, AcceptsTextsAtTheLimitsAndBracketsInsideStrings) {
    EXPECT_NO_THROW(parseJson(nested(32), "x"));
    // Brackets inside a string add no depth, so a depth limit of 1 is enough for the object; the
    // escaped quote counts as one character in the 41.
    EXPECT_EQ(parseJson(R"({"a": "[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[\"{{{{"})", "x", {1024, 1})["a"].get<std::string>().size(), 41u);
    EXPECT_NO_THROW(parseJson(std::string(100, ' ') + "1", "x", {101, 1}));
}

TEST(JsonReader, QuotedValuesAreCutToAShortPrefix) {
    nlohmann::json big = nlohmann::json::array();
    for (int i = 0; i < 100000; ++i) big.push_back(i);
    const std::string q = quoteJson(big, 40);
    // At most 40 bytes of text plus the three dots.
    EXPECT_LE(q.size(), 43u);
    EXPECT_EQ(q.rfind("[0,1,2,", 0), 0u);
    EXPECT_EQ(quoteJson(std::string(5u << 20, 'x')).size(), 63u);
    EXPECT_EQ(quoteJson(nlohmann::json{{"k", 1}}), R"({"k":1})");
    // A cut at 2 bytes would split the two-byte é, so only "h" is kept.
    EXPECT_EQ(engine::data::cutText("h\xc3\xa9llo", 2), "h...");  // never half a character
}
