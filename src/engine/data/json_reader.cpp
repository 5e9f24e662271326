#include "engine/data/json_reader.h"

#include <algorithm>

namespace engine::data {

int jsonNestingDepth(std::string_view text, int stopAbove) {
    int depth = 0, deepest = 0;
    bool inString = false, escaped = false;
    for (char c : text) {
        if (inString) {
            if (escaped) escaped = false;
            else if (c == '\\') escaped = true;
            else if (c == '"') inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > deepest) {
                deepest = depth;
                if (deepest > stopAbove) return deepest;
            }
        } else if (c == ']' || c == '}') {
            if (depth > 0) --depth;
        }
    }
    return deepest;
}

nlohmann::json parseJson(std::string_view text, std::string_view what, const JsonLimits& limits) {
    const std::string name(what);
    if (text.size() > limits.maxBytes)
        throw JsonError(name + ": too large (" + std::to_string(text.size()) + " bytes, at most " +
                        std::to_string(limits.maxBytes) + ")");
    if (jsonNestingDepth(text, limits.maxDepth) > limits.maxDepth)
        throw JsonError(name + ": nested deeper than " + std::to_string(limits.maxDepth) + " levels");
    try {
        return nlohmann::json::parse(text.begin(), text.end());
    } catch (const nlohmann::json::exception& e) {
        // A syntax error, or a number too large to hold (1e400), which nlohmann reports as
        // out_of_range. Its own text names the byte and quotes the last token read: cut it.
        throw JsonError(name + ": not valid JSON (" + cutText(e.what(), 160) + ")");
    }
}

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

// The well-formed character at `at` (its length), or 0 with `bad` set to the length of the
// maximal ill-formed part there: the longest start of a well-formed sequence, at least 1.
std::size_t charAt(std::string_view s, std::size_t at, std::size_t& bad) {
    const auto b0 = static_cast<unsigned char>(s[at]);
    if (b0 < 0x80) return 1;
    // How many continuation bytes follow, and the range of the first (the later ones are 80..BF):
    // the narrower ranges rule out overlong forms, surrogates and anything above U+10FFFF.
    struct Lead {
        unsigned char from, to;
        std::size_t need;
        unsigned char lo, hi;
    };
    static constexpr Lead kLeads[] = {
        {0xC2, 0xDF, 1, 0x80, 0xBF}, {0xE0, 0xE0, 2, 0xA0, 0xBF}, {0xE1, 0xEC, 2, 0x80, 0xBF},
        {0xED, 0xED, 2, 0x80, 0x9F}, {0xEE, 0xEF, 2, 0x80, 0xBF}, {0xF0, 0xF0, 3, 0x90, 0xBF},
        {0xF1, 0xF3, 3, 0x80, 0xBF}, {0xF4, 0xF4, 3, 0x80, 0x8F},
    };
    const Lead* lead = nullptr;
    for (const Lead& l : kLeads)
        if (b0 >= l.from && b0 <= l.to) lead = &l;
    if (!lead) {
        bad = 1;
        return 0;
    }
    const std::size_t need = lead->need;
    for (std::size_t j = 1; j <= need; ++j) {
        if (at + j >= s.size()) {
            bad = j;
            return 0;
        }
        const auto c = static_cast<unsigned char>(s[at + j]);
        if (c < (j == 1 ? lead->lo : 0x80) || c > (j == 1 ? lead->hi : 0xBF)) {
            bad = j;
            return 0;
        }
    }
    return need + 1;
}

// Appends `text` as valid UTF-8 to `out` while `out` stays within `maxBytes`; false when
// something had to be left out.
bool appendValid(std::string_view text, std::size_t maxBytes, std::string& out) {
    for (std::size_t i = 0; i < text.size();) {
        std::size_t bad = 0;
        const std::size_t n = charAt(text, i, bad);
        const std::string_view piece = n ? text.substr(i, n) : kReplacement;
        if (out.size() + piece.size() > maxBytes) return false;
        out += piece;
        i += n ? n : bad;
    }
    return true;
}

}  // namespace

std::size_t utf8CharLength(std::string_view text, std::size_t at) {
    if (at >= text.size()) return 0;
    std::size_t bad = 0;
    return charAt(text, at, bad);
}

std::string validUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    appendValid(text, std::string::npos, out);
    return out;
}

std::string cutText(std::string_view text, std::size_t maxChars) {
    std::string out;
    out.reserve(std::min(text.size(), maxChars) + 3);
    if (!appendValid(text, maxChars, out)) out += "...";
    return out;
}

namespace {

// Writes `v` into `out` until `out` holds more than `budget` characters.
void writeCut(const nlohmann::json& v, std::string& out, std::size_t budget, int depth) {
    if (out.size() > budget) return;
    if (depth > 64) {
        out += "...";
        return;
    }
    if (v.is_object()) {
        out += '{';
        bool first = true;
        for (auto it = v.begin(); it != v.end() && out.size() <= budget; ++it) {
            if (!first) out += ',';
            first = false;
            out += nlohmann::json(it.key()).dump();
            out += ':';
            writeCut(it.value(), out, budget, depth + 1);
        }
        out += '}';
    } else if (v.is_array()) {
        out += '[';
        bool first = true;
        for (auto it = v.begin(); it != v.end() && out.size() <= budget; ++it) {
            if (!first) out += ',';
            first = false;
            writeCut(*it, out, budget, depth + 1);
        }
        out += ']';
    } else if (v.is_string()) {
        // Only the shown prefix of a long string is escaped and copied.
        const auto& s = v.get_ref<const std::string&>();
        out += nlohmann::json(s.substr(0, budget + 1)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    } else {
        out += v.dump();
    }
}

}  // namespace

std::string quoteJson(const nlohmann::json& value, std::size_t maxChars) {
    std::string out;
    writeCut(value, out, maxChars, 0);
    return cutText(out, maxChars);
}

}  // namespace engine::data
