#include "engine/data/json_reader.h"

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

std::string cutText(std::string_view text, std::size_t maxChars) {
    if (text.size() <= maxChars) return std::string(text);
    std::size_t n = maxChars;
    // Do not split a UTF-8 sequence: back up to the start of the character.
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    return std::string(text.substr(0, n)) + "...";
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
