// Rich-text parsing and text layout, without a GPU.
#include <gtest/gtest.h>

#include "engine/render/font.h"
#include "engine/render/text_layout.h"

using namespace engine;

namespace {
// These tests follow text from markup to baked glyphs: tags are parsed into runs with a colour and
// size, the runs are laid out as glyphs grouped into lines inside a box, and an atlas bakes glyphs
// into its texture. Expected positions come from the font's own metrics, so they hold for whatever
// advances and line heights the font has. The white below is the default colour passed to the
// parser, so a run that still has it was touched by no tag.
const glm::vec4 kWhite{1.0f};

// A line holds no text itself, only a range of first and count into the layout's shared glyph
// array. The cast to char keeps just ASCII intact, and i must be below lines.size(), so callers
// assert the line count first.
std::string lineText(const TextLayout& l, std::size_t i) {
    std::string s;
    for (std::size_t k = l.lines[i].first; k < l.lines[i].first + l.lines[i].count; ++k)
        s += static_cast<char>(l.glyphs[k].codepoint);
    return s;
}
}  // namespace

TEST(RichText, TagsSplitRunsAndNest) {
    // The neighbouring closing tags have no text between them and make no empty run, which leaves
    // exactly five runs: a, b, c, d and e.
    auto runs = parseRichText("a<color=red>b<size=20>c</size></color><color=#00ff0080>d</color>e", kWhite, 10);
    ASSERT_EQ(runs.size(), 5u);
    EXPECT_EQ(runs[0].text, "a");
    EXPECT_EQ(runs[1].text, "b");
    EXPECT_EQ(runs[1].color, glm::vec4(1, 0, 0, 1));
    EXPECT_EQ(runs[2].text, "c");
    EXPECT_EQ(runs[2].color, glm::vec4(1, 0, 0, 1));  // size inside colour keeps the colour
    EXPECT_EQ(runs[2].size, 20.0f);
    // Eight hex digits carry alpha in the last pair: 80 is 128, so alpha is 128/255.
    EXPECT_EQ(runs[3].color, glm::vec4(0, 1, 0, 128.0f / 255.0f));
    // The 20 ended with its closing tag, so this run is back at the default size of 10.
    EXPECT_EQ(runs[3].size, 10.0f);
    EXPECT_EQ(runs[4].text, "e");
    EXPECT_EQ(runs[4].color, kWhite);
}

TEST(RichText, MalformedOrUnknownTagsStayAsText) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"<b>x</b>", "<b>x</b>"},
        {"<color=nope>x", "<color=nope>x"},
        {"<color=#12345>x", "<color=#12345>x"},
        {"<size=abc>x", "<size=abc>x"},
        {"<size=-3>x", "<size=-3>x"},
        {"x</color>", "x</color>"},
        {"1 < 2", "1 < 2"},
        {"open <color=red", "open <color=red"},
    };
    for (const auto& c : cases) {
        auto runs = parseRichText(c.in, kWhite, 10);
        // The runs are joined before comparing because a rejected tag may split the text; only the
        // characters and their colour are fixed here, not the number of runs.
        std::string all;
        for (auto& r : runs) all += r.text;
        EXPECT_EQ(all, c.out) << c.in;
        for (auto& r : runs) EXPECT_EQ(r.color, kWhite) << c.in;
    }
}

TEST(RichText, ColourNames) {
    // Upper case is accepted in names and hex digits alike. Colours are compared exactly, so a
    // table entry has to be the same float the parser produces, such as 128 / 255.0f for the hex
    // pair 80.
    struct Case {
        const char* name;
        glm::vec4 c;
    } cases[] = {{"red", {1, 0, 0, 1}},   {"GREEN", {0, 0.5f, 0, 1}},          {"blue", {0, 0, 1, 1}},
                 {"white", {1, 1, 1, 1}}, {"black", {0, 0, 0, 1}},             {"grey", {0.5f, 0.5f, 0.5f, 1}},
                 {"gray", {0.5f, 0.5f, 0.5f, 1}}, {"cyan", {0, 1, 1, 1}},      {"magenta", {1, 0, 1, 1}},
                 {"orange", {1, 0.65f, 0, 1}},    {"purple", {0.5f, 0, 0.5f, 1}}, {"yellow", {1, 0.92f, 0.016f, 1}},
                 {"#FF8000", {1, 128 / 255.0f, 0, 1}}};
    for (const auto& c : cases) {
        // No colour has negative components, so a parse that returned true without writing its
        // result would be caught.
        glm::vec4 got{-1};
        ASSERT_TRUE(parseColor(c.name, got)) << c.name;
        EXPECT_EQ(got, c.c) << c.name;
    }
    // A failed parse must leave the caller's value alone, so callers can keep a default in it.
    glm::vec4 untouched{7};
    EXPECT_FALSE(parseColor("#GG0000", untouched));
    EXPECT_EQ(untouched, glm::vec4(7));
}

TEST(TextLayout, WrapsAtSpacesAndBreaksLongWords) {
    const Font& font = Font::regular();
    TextStyle style;
    style.fontSize = 10;
    style.align = TextAlign::TopLeft;
    float wide = font.advance('W', 10);
    // Room for about two words of three letters on each line.
    auto l = layoutText(font, "abc def ghi", style, {font.advance('a', 10) * 8, 100});
    ASSERT_EQ(l.lines.size(), 2u);
    // The space at the break stays on the line it ends, so the next line starts with a letter at x
    // = 0.
    EXPECT_EQ(lineText(l, 0), "abc def ");
    EXPECT_EQ(lineText(l, 1), "ghi");
    EXPECT_EQ(l.glyphs[l.lines[1].first].origin.x, 0.0f);
    // y points up, so a later line has the smaller baseline.
    EXPECT_LT(l.lines[1].baseline, l.lines[0].baseline);
    EXPECT_NEAR(l.lines[0].baseline - l.lines[1].baseline, font.lineHeight(10), 1e-3f);
    // A word wider than the box breaks between letters; every line fits.
    auto w = layoutText(font, "WWWWWW", style, {wide * 2.5f, 100});
    // Two letters fit in 2.5 widths and a third does not, so six letters make three lines.
    EXPECT_EQ(w.lines.size(), 3u);
    for (auto& line : w.lines) EXPECT_LE(line.width, wide * 2.5f + 1e-3f);
    // Without wrap only newlines break.
    style.wrap = false;
    // The box is one unit wide, so any wrapping would show at once. The newline ends the line and
    // is not kept as a glyph.
    auto n = layoutText(font, "abc def ghi\nx", style, {1, 100});
    ASSERT_EQ(n.lines.size(), 2u);
    EXPECT_EQ(lineText(n, 0), "abc def ghi");
}

TEST(TextLayout, AlignsLinesAndTheBlockInTheBox) {
    const Font& font = Font::regular();
    const glm::vec2 box{200, 100};
    TextStyle style;
    style.fontSize = 10;
    struct Case {
        TextAlign align;
        // The column is 0 for left, 1 for centre, 2 for right; the row is 0 for top, 1 for middle,
        // 2 for bottom.
        int col, row;
    } cases[] = {{TextAlign::TopLeft, 0, 0}, {TextAlign::Center, 1, 1}, {TextAlign::BottomRight, 2, 2},
                 {TextAlign::Top, 1, 0},     {TextAlign::Left, 0, 1}};
    for (const auto& c : cases) {
        style.align = c.align;
        auto l = layoutText(font, "ab\nabcd", style, box);
        ASSERT_EQ(l.lines.size(), 2u);
        for (const auto& line : l.lines) {
            float expected = c.col == 0 ? 0 : c.col == 1 ? (box.x - line.width) / 2 : box.x - line.width;
            EXPECT_NEAR(line.left, expected, 1e-3f);
        }
        // The block reaches from the first line's ascent down to one line height below the last
        // line's top.
        float top = l.lines[0].baseline + font.ascent(10);
        float bottom = l.lines[1].baseline + font.ascent(10) - font.lineHeight(10);
        // Measured from the bottom of the box: a block 24 high in the box of 100 has its top at
        // 100, 62 or 24 for the three rows.
        float expectedTop = c.row == 0 ? box.y : c.row == 1 ? (box.y + l.size.y) / 2 : l.size.y;
        EXPECT_NEAR(top, expectedTop, 1e-3f);
        EXPECT_NEAR(top - bottom, l.size.y, 1e-3f);
    }
}

TEST(TextLayout, SizeTagsTakeTheirLineHeightAndRunsKeepColours) {
    const Font& font = Font::regular();
    TextStyle style;
    style.fontSize = 10;
    auto l = layoutText(font, "a<size=30><color=blue>B</color></size>\nc", style, {500, 500});
    ASSERT_EQ(l.lines.size(), 2u);
    // The tallest run sets the height of the whole line, although its first letter has size 10.
    EXPECT_NEAR(l.lines[0].height, font.lineHeight(30), 1e-3f);
    EXPECT_NEAR(l.lines[1].height, font.lineHeight(10), 1e-3f);
    EXPECT_EQ(l.glyphs[1].size, 30.0f);
    EXPECT_EQ(l.glyphs[1].color, glm::vec4(0, 0, 1, 1));
    // The newline takes no glyph, so index 2 is already the c, back in the default colour.
    EXPECT_EQ(l.glyphs[2].color, glm::vec4(1));
    // Rich text off: tags are letters.
    style.richText = false;
    EXPECT_EQ(layoutText(font, "<b>", style, {500, 500}).glyphs.size(), 3u);
}

TEST(TextLayout, Utf8DecodesAndInvalidBytesBecomeReplacement) {
    EXPECT_EQ(decodeUtf8("aé€"), (std::u32string{U'a', U'é', U'€'}));
    // The literal is split because b is a hex digit and would otherwise be read as part of the
    // escape.
    EXPECT_EQ(decodeUtf8("a\xff" "b"), (std::u32string{U'a', 0xFFFD, U'b'}));
    // These are the first two bytes of the three-byte euro sign; each stray byte gives its own
    // replacement character.
    EXPECT_EQ(decodeUtf8("\xe2\x82"), (std::u32string{0xFFFD, 0xFFFD}));
}

TEST(GlyphAtlas, BakesEachGlyphOnceAndSkipsBlanks) {
    GlyphAtlas atlas(256);
    const Font& font = Font::bold();
    auto first = atlas.glyph(font, 'A');
    // Taken after the first bake, so an unchanged version shows that the repeated request left the
    // texture alone.
    auto version = atlas.texture()->version();
    EXPECT_FALSE(first.empty);
    EXPECT_GT(first.size.x, 0.3f);
    EXPECT_EQ(atlas.glyph(font, 'A').uv, first.uv);
    EXPECT_EQ(atlas.texture()->version(), version);
    EXPECT_TRUE(atlas.glyph(font, ' ').empty);
    // A small atlas fills up and starts over rather than failing.
    for (char32_t c = 'a'; c <= 'z'; ++c) atlas.glyph(font, c);
    // These 64 letters come on top of the 26 before, more than a 256 atlas holds at once.
    for (char32_t c = 0x410; c < 0x450; ++c) atlas.glyph(font, c);
    EXPECT_GE(atlas.resets(), 1);
    EXPECT_FALSE(atlas.glyph(font, 'Q').empty);
}
