#pragma once
// One reader for every JSON text the game takes in: data files, settings files, remote
// responses and their cache. Size and nesting are bounded before anything is parsed, so a
// damaged or hostile text gives a clear error instead of exhausting memory or the stack, and
// values quoted in error lines are cut to a short prefix.
#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace engine::data {

struct JsonLimits {
    std::size_t maxBytes = 4u << 20;  // larger texts are refused unread
    int maxDepth = 32;                // arrays and objects nested deeper are refused
};

class JsonError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Parses `text` within `limits`. Throws JsonError whose message starts with `what` (a file
// name or a source) and says what is wrong: too large, too deep, or where the syntax broke.
nlohmann::json parseJson(std::string_view text, std::string_view what, const JsonLimits& limits = {});

// The deepest nesting of arrays and objects in `text`, counted outside strings, stopping as
// soon as it passes `stopAbove` (so a deep text costs no more than reading it once).
int jsonNestingDepth(std::string_view text, int stopAbove);

// Texts from outside (a server's answer, a file) may hold bytes that are not UTF-8; every
// text the game logs, dumps or records is UTF-8.
//
// The length of the well-formed UTF-8 character starting at `at` (1 to 4), or 0 when the
// bytes there are not one (a stray continuation byte, an overlong form, a surrogate, a
// sequence cut short, a byte that never appears in UTF-8).
std::size_t utf8CharLength(std::string_view text, std::size_t at);

// `text` with each ill-formed part replaced by U+FFFD (one for each maximal ill-formed part).
std::string validUtf8(std::string_view text);

// `text` as valid UTF-8 (as validUtf8) cut to at most `maxChars` bytes, never inside a
// character, with "..." when something was left out.
std::string cutText(std::string_view text, std::size_t maxChars = 60);

// A value as it would appear in the file, cut to at most `maxChars` characters. Never writes
// out more of the value than it shows, whatever its size.
std::string quoteJson(const nlohmann::json& value, std::size_t maxChars = 60);

}  // namespace engine::data
