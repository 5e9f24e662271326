#pragma once
// Text without a GPU: rich-text parsing into styled runs, and layout of runs into lines of
// positioned glyphs inside a box (wrapping at spaces, alignment). The renderer draws the
// result; tests read it directly.
//
// Tags (when rich text is on): <color=NAME>...</color> with the names red, green, blue,
// yellow, white, black, orange, purple, cyan, magenta, grey/gray, or #rrggbb / #rrggbbaa;
// <size=N>...</size> with N in the text's own units. Tags nest. A tag that is not one of these,
// or malformed, stays in the text as it is written; a closing tag with nothing open is kept too.
#include <glm/glm.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ui/widgets.h"

namespace engine {

class Font;

struct TextRun {
    std::string text;  // UTF-8
    glm::vec4 color{1.0f};
    float size = 48.0f;
};

// Names and #hex colours; false (out untouched) when not a colour.
bool parseColor(std::string_view text, glm::vec4& out);
std::vector<TextRun> parseRichText(std::string_view text, glm::vec4 baseColor, float baseSize);

struct TextStyle {
    float fontSize = 48.0f;
    glm::vec4 color{1.0f};
    TextAlign align = TextAlign::Center;
    bool wrap = true;
    bool richText = true;
    float lineSpacing = 1.0f;  // multiplies the font's line height
};

struct PlacedGlyph {
    char32_t codepoint;
    glm::vec2 origin;  // pen position on the baseline, from the box's bottom-left, y up
    float size;
    float advance;
    glm::vec4 color;
};

struct TextLine {
    float width = 0;     // without trailing spaces
    float height = 0;    // line height of its largest size
    float baseline = 0;  // y of the baseline from the box's bottom
    float left = 0;      // x where the line starts
    std::size_t first = 0, count = 0;  // its glyphs (spaces included)
};

struct TextLayout {
    std::vector<PlacedGlyph> glyphs;
    std::vector<TextLine> lines;
    glm::vec2 size{0.0f};  // of the laid-out block (widest line, sum of line heights)
};

// Lays out `text` in a box of `box` size (units of the style's fontSize). Without wrap, lines
// break only at '\n'; with it, also where the next word would pass the box's width (a word
// wider than the box breaks between letters).
TextLayout layoutText(const Font& font, std::string_view text, const TextStyle& style, glm::vec2 box);
// The same into an existing layout, reusing its storage.
void layoutText(const Font& font, std::string_view text, const TextStyle& style, glm::vec2 box, TextLayout& out);

}  // namespace engine
