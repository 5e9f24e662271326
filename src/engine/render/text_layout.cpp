/*
 * Turns a string, with or without tags, into glyphs placed in a box. Tags become runs of one
 * colour and size, and three passes then fill one shared layout: line breaking appends glyphs at
 * line-relative x, measuring derives each line's width and height from them, and alignment shifts
 * them into the box. The order matters, since measuring reads x before alignment moves it and
 * alignment needs the block's total height. Lines refer to glyphs by index range, so the glyph
 * vector must keep its order.
 */
#include "engine/render/text_layout.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>

#include "engine/render/font.h"

namespace engine {
namespace {

// Returns -1 for a character that is no hex digit, which parseColor takes as a malformed colour.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The casts to unsigned char are needed because std::tolower is undefined for negative values,
// which bytes of UTF-8 text can be where char is signed.
bool equalsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
    return true;
}

// Also the entry of both stacks in parseRichText, where each stack uses just one of the two
// fields.
struct Style {
    glm::vec4 color;
    float size;
};

}  // namespace

bool parseColor(std::string_view t, glm::vec4& out) {
    // The length check keeps a lone quote from counting as both its opening and closing mark.
    if (t.size() >= 2 && (t.front() == '"' || t.front() == '\'') && t.back() == t.front()) t = t.substr(1, t.size() - 2);
    if (!t.empty() && t[0] == '#') {
        std::string_view h = t.substr(1);
        if (h.size() != 6 && h.size() != 8) return false;
        // Alpha starts at 1 for the six-digit form: ff8000 fills three channels with 1, 128/255
        // and 0, and leaves the fourth alone.
        float c[4] = {0, 0, 0, 1};
        for (std::size_t i = 0; i < h.size() / 2; ++i) {
            int hi = hexDigit(h[i * 2]), lo = hexDigit(h[i * 2 + 1]);
            if (hi < 0 || lo < 0) return false;
            c[i] = static_cast<float>(hi * 16 + lo) / 255.0f;
        }
        // Written only after every digit has passed, so a bad colour leaves the caller's value
        // untouched.
        out = {c[0], c[1], c[2], c[3]};
        return true;
    }
    static const struct {
        const char* name;
        glm::vec4 c;
    } kNames[] = {{"red", {1, 0, 0, 1}},          {"green", {0, 0.5f, 0, 1}},   {"blue", {0, 0, 1, 1}},
                  {"yellow", {1, 0.92f, 0.016f, 1}}, {"white", {1, 1, 1, 1}},     {"black", {0, 0, 0, 1}},
                  {"orange", {1, 0.65f, 0, 1}},   {"purple", {0.5f, 0, 0.5f, 1}}, {"cyan", {0, 1, 1, 1}},
                  {"magenta", {1, 0, 1, 1}},      {"grey", {0.5f, 0.5f, 0.5f, 1}}, {"gray", {0.5f, 0.5f, 0.5f, 1}},
                  {"lime", {0, 1, 0, 1}}};
    for (const auto& n : kNames)
        if (equalsIgnoreCase(t, n.name)) {
            out = n.c;
            return true;
        }
    return false;
}

std::vector<TextRun> parseRichText(std::string_view text, glm::vec4 baseColor, float baseSize) {
    std::vector<TextRun> runs;
    // Colour and size have separate stacks, so their tags may close in any order. The base entry
    // at the bottom is never popped, which keeps back() valid.
    std::vector<Style> colors{{baseColor, baseSize}}, sizes{{baseColor, baseSize}};
    std::string pending;
    auto current = [&] { return Style{colors.back().color, sizes.back().size}; };
    // Must run before either stack changes, since it gives the pending text the style in force
    // now. Text whose style equals the last run's joins that run: "a<color=red></color>b" ends as
    // the single run "ab".
    auto flush = [&] {
        if (pending.empty()) return;
        Style s = current();
        if (!runs.empty() && runs.back().color == s.color && runs.back().size == s.size)
            runs.back().text += pending;
        else
            runs.push_back({pending, s.color, s.size});
        pending.clear();
    };
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] != '<') {
            pending += text[i++];
            continue;
        }
        std::size_t close = text.find('>', i);
        // Without a '>' ahead no tag can be complete, so the whole remainder is plain text.
        if (close == std::string_view::npos) {
            pending += text.substr(i);
            break;
        }
        std::string_view tag = text.substr(i + 1, close - i - 1);
        bool handled = false;
        glm::vec4 c;
        if (tag.size() > 6 && equalsIgnoreCase(tag.substr(0, 6), "color=") && parseColor(tag.substr(6), c)) {
            flush();
            colors.push_back({c, 0});
            handled = true;
        } else if (equalsIgnoreCase(tag, "/color") && colors.size() > 1) {
            flush();
            colors.pop_back();
            handled = true;
        } else if (tag.size() > 5 && equalsIgnoreCase(tag.substr(0, 5), "size=")) {
            std::string_view num = tag.substr(5);
            if (!num.empty() && (num.front() == '"' || num.front() == '\'') && num.back() == num.front() && num.size() >= 2)
                num = num.substr(1, num.size() - 2);
            float v = 0;
            auto [end, ec] = std::from_chars(num.data(), num.data() + num.size(), v);
            // The number must fill the whole value, so "12px" is refused; the last two tests
            // refuse zero, negatives, infinity and NaN, which from_chars can parse.
            if (ec == std::errc() && end == num.data() + num.size() && v > 0 && std::isfinite(v)) {
                flush();
                sizes.push_back({{}, v});
                handled = true;
            }
        } else if (equalsIgnoreCase(tag, "/size") && sizes.size() > 1) {
            flush();
            sizes.pop_back();
            handled = true;
        }
        if (handled) {
            i = close + 1;
        } else {
            // Only the '<' is taken as text and scanning resumes right after it, so in
            // "<b<color=red>" the colour tag is still found.
            pending += '<';
            ++i;
        }
    }
    flush();
    return runs;
}

TextLayout layoutText(const Font& font, std::string_view text, const TextStyle& style, glm::vec2 box) {
    TextLayout out;
    layoutText(font, text, style, box, out);
    return out;
}

namespace {
// Places the runs' glyphs along lines, each line from x = 0 with y = 0, breaking at newlines and,
// when wrapping, before a word that would overrun the box (between letters for a word longer
// than the line).
void breakLines(const Font& font, const std::vector<TextRun>& runs, const TextStyle& style, float maxWidth,
                TextLayout& out) {
    float penX = 0;
    std::size_t lineStart = 0;
    std::size_t lastSpace = static_cast<std::size_t>(-1);  // index of the last space in the line
    char32_t prev = 0;
    // Closes the line before index `end` and opens the next one there. Clearing prev stops kerning
    // across the break; the pen is left to the caller.
    auto endLine = [&](std::size_t end) {
        TextLine l;
        l.first = lineStart;
        l.count = end - lineStart;
        out.lines.push_back(l);
        lineStart = end;
        lastSpace = static_cast<std::size_t>(-1);
        prev = 0;
    };

    for (const TextRun& run : runs) {
        std::u32string cps = decodeUtf8(run.text);
        for (char32_t cp : cps) {
            if (cp == '\r') continue;
            if (cp == '\n') {
                endLine(out.glyphs.size());
                penX = 0;
                continue;
            }
            if (cp == '\t') cp = ' ';
            float adv = font.advance(cp, run.size);
            float kern = prev ? font.kerning(prev, cp, run.size) : 0.0f;
            float x = penX + kern;
            bool space = cp == ' ';
            // A space never starts a wrap, so spaces may hang past the edge. The small tolerance
            // absorbs rounding, and the last test puts at least one glyph on a line, even one
            // wider than the box.
            if (style.wrap && !space && maxWidth > 0 && x + adv > maxWidth + 1e-3f && out.glyphs.size() > lineStart) {
                if (lastSpace != static_cast<std::size_t>(-1)) {
                    // Move the word after the last space to a new line.
                    std::size_t wordStart = lastSpace + 1;
                    endLine(wordStart);
                    // With advances of 10, no kerning and a width of 45, the last letter of "aa
                    // bb" would end at 50: the first b moves from 30 to 0 and the new one from 40
                    // to 10. If no letter of the word is placed yet, the shift is x itself and the
                    // glyph starts at 0.
                    float shift = wordStart < out.glyphs.size() ? out.glyphs[wordStart].origin.x : x;
                    for (std::size_t k = wordStart; k < out.glyphs.size(); ++k) out.glyphs[k].origin.x -= shift;
                    x -= shift;
                    if (wordStart < out.glyphs.size()) prev = out.glyphs.back().codepoint;
                } else {
                    endLine(out.glyphs.size());
                    x = 0;
                }
            }
            out.glyphs.push_back({cp, {x, 0}, run.size, adv, run.color});
            penX = x + adv;
            if (space) lastSpace = out.glyphs.size() - 1;
            prev = cp;
        }
    }
    // Runs even with no glyphs pending, so empty text gives one empty line and a trailing newline
    // adds one.
    endLine(out.glyphs.size());
}

// The largest glyph size in a line (the style's size for an empty line).
float largestSize(const TextLayout& out, const TextLine& l, const TextStyle& style) {
    float maxSize = 0;
    for (std::size_t k = l.first; k < l.first + l.count; ++k) maxSize = std::max(maxSize, out.glyphs[k].size);
    return maxSize == 0 ? style.fontSize : maxSize;
}

// Each line's width without trailing spaces (and without the spaces a wrap broke at) and its
// height from its largest size; the block's size.
void measureLines(const Font& font, const TextStyle& style, TextLayout& out) {
    float total = 0;
    for (TextLine& l : out.lines) {
        std::size_t visibleEnd = l.first + l.count;
        while (visibleEnd > l.first && out.glyphs[visibleEnd - 1].codepoint == ' ') --visibleEnd;
        // The last visible glyph's right edge is the width only because lines still start at x = 0
        // here.
        l.width = visibleEnd > l.first ? out.glyphs[visibleEnd - 1].origin.x + out.glyphs[visibleEnd - 1].advance : 0;
        l.height = font.lineHeight(largestSize(out, l, style)) * style.lineSpacing;
        total += l.height;
        out.size.x = std::max(out.size.x, l.width);
    }
    out.size.y = total;
}

// Moves the lines into the box by the style's alignment.
void alignLines(const Font& font, const TextStyle& style, glm::vec2 box, TextLayout& out) {
    int col = 0, row = 0;  // 0 left/top, 1 centre, 2 right/bottom
    switch (style.align) {
        case TextAlign::TopLeft: col = 0; row = 0; break;
        case TextAlign::Top: col = 1; row = 0; break;
        case TextAlign::TopRight: col = 2; row = 0; break;
        case TextAlign::Left: col = 0; row = 1; break;
        case TextAlign::Center: col = 1; row = 1; break;
        case TextAlign::Right: col = 2; row = 1; break;
        case TextAlign::BottomLeft: col = 0; row = 2; break;
        case TextAlign::Bottom: col = 1; row = 2; break;
        case TextAlign::BottomRight: col = 2; row = 2; break;
    }
    const float total = out.size.y;
    // The block's top edge, y up: a block 40 high in a box of 100 starts at 100, 70 or 40.
    float top = row == 0 ? box.y : row == 1 ? (box.y + total) * 0.5f : total;
    for (TextLine& l : out.lines) {
        const float maxSize = largestSize(out, l, style);
        // Extra spacing is shared above and below the glyphs.
        float extra = l.height - font.lineHeight(maxSize);
        l.baseline = top - extra * 0.5f - font.ascent(maxSize);
        // Negative for a centred or right-aligned line wider than the box, which then overhangs on
        // the left.
        l.left = col == 0 ? 0.0f : col == 1 ? (box.x - l.width) * 0.5f : box.x - l.width;
        for (std::size_t k = l.first; k < l.first + l.count; ++k) {
            out.glyphs[k].origin.x += l.left;
            out.glyphs[k].origin.y = l.baseline;
        }
        top -= l.height;
    }
}
}  // namespace

void layoutText(const Font& font, std::string_view text, const TextStyle& style, glm::vec2 box, TextLayout& out) {
    // Clearing keeps the vectors' capacity, and the size must restart at zero because measureLines
    // only ever raises the width.
    out.glyphs.clear();
    out.lines.clear();
    out.size = {0, 0};
    std::vector<TextRun> runs = style.richText ? parseRichText(text, style.color, style.fontSize)
                                               : std::vector<TextRun>{{std::string(text), style.color, style.fontSize}};
    breakLines(font, runs, style, box.x, out);
    measureLines(font, style, out);
    alignLines(font, style, box, out);
}

}  // namespace engine
