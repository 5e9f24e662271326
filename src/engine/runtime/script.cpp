/*
 * Turns a text script of timed input into a list of events in frame order, and escapes and
 * unescapes the one-line payload of an answer. loadScript reads a whole file and passes it to
 * parseScript, which takes each line through the same steps: cut the comment, trim, split into
 * words, check the frame, then branch on the command. The words are views into the caller's text,
 * and only what an event stores is copied. The first bad line throws through LineParser::fail, so
 * a caller gets a complete script or none.
 */
#include "engine/runtime/script.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <sstream>

#include "engine/data/json_reader.h"

namespace engine {
namespace {

// Each word is a view into s, not a copy, which lets parseScript find a word's place in the line
// by subtracting pointers. Runs of blanks give no empty words.
std::vector<std::string_view> splitWords(std::string_view s) {
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
        std::size_t start = i;
        while (i < s.size() && s[i] != ' ' && s[i] != '\t') ++i;
        if (i > start) out.push_back(s.substr(start, i - start));
    }
    return out;
}

// The line without its comment: '#' at the start or after a blank begins one.
std::string_view stripComment(std::string_view s) {
    // A '#' inside a word is kept: `click Door#2` stays whole, while `click Door #2` loses
    // everything from the '#'.
    for (std::size_t i = 0; i < s.size(); ++i)
        if (s[i] == '#' && (i == 0 || s[i - 1] == ' ' || s[i - 1] == '\t')) return s.substr(0, i);
    return s;
}

// All of s must be digits: from_chars stops at the first character it can't use, so "12x" leaves
// end short of the view's end and gives nullopt. For an unsigned type it takes no minus sign, and
// a value wider than 64 bits comes back as an error code.
std::optional<std::uint64_t> parseWhole(std::string_view s) {
    std::uint64_t v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (s.empty() || ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return v;
}

// '\r' counts as a blank because loadScript reads in binary mode, so CRLF line ends leave one at
// the end of the line.
std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// Carries the file name and line number, so a check can throw a finished message. The name is held
// by reference and must outlive the parser; parseScript builds one per line from its own
// parameter.
class LineParser {
public:
    LineParser(const std::string& file, int line) : file_(file), line_(line) {}

    [[noreturn]] void fail(const std::string& what) const {
        throw ScriptError("script " + file_ + ":" + std::to_string(line_) + ": " + what);
    }

    std::int64_t frame(std::string_view s) const {
        std::int64_t v = -1;
        // A number too large for 64 bits fails here through ec; 1000000001 parses and is stopped
        // by the limit below instead.
        auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
        if (ec != std::errc() || end != s.data() + s.size() || v < 0)
            fail("the frame must be a whole number >= 0, got '" + quote(s) + "'");
        // Out of range, not wrapped: a swipe's later frames and every count of frames stay exact.
        if (v > kMaxScriptFrame)
            fail("the frame must be at most " + std::to_string(kMaxScriptFrame) + ", got '" + quote(s) + "'");
        return v;
    }

    // A word of the line as quoted in an error: long words are cut.
    static std::string quote(std::string_view s) { return data::cutText(s, 40); }

    float number(std::string_view s, const char* what) const {
        float v = 0;
        auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
        // from_chars also reads words such as "inf" and "nan" as floats, so isfinite keeps them
        // out of coordinates and frame times.
        if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(v))
            fail(std::string(what) + " must be a number, got '" + quote(s) + "'");
        return v;
    }

    void argCount(const std::vector<std::string_view>& w, std::size_t n, const char* usage) const {
        // w still holds the frame and the command, hence n + 2: `5 press 10 20` has four words for
        // n = 2. The subtraction in the message needs those first two words, which parseScript
        // checks before it looks at the command.
        if (w.size() != n + 2)
            fail(std::string(usage) + " (" + std::to_string(n) + (n == 1 ? " argument" : " arguments") + "), got " +
                 std::to_string(w.size() - 2));
    }

private:
    const std::string& file_;
    int line_;
};

}  // namespace

bool Script::isRecording() const {
    return std::any_of(events.begin(), events.end(), [](const ScriptEvent& e) { return e.kind == ScriptEvent::Kind::Recording; });
}

std::optional<std::uint64_t> Script::seed() const {
    // parseScript takes a seed on frame 0 only and keeps file order within a frame, so of several
    // seed lines the topmost wins.
    for (const ScriptEvent& e : events)
        if (e.kind == ScriptEvent::Kind::Seed) return e.seed;
    return std::nullopt;
}

std::string encodeScriptText(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        // ASCII is settled without the lookup. A length of 0 marks a byte that fits no character,
        // and it falls through to the escape below on its own.
        const std::size_t n = c < 0x80 ? 1 : data::utf8CharLength(text, i);
        if (n > 1) {  // a whole character beyond ASCII: as it is
            out.append(text.substr(i, n));
            i += n;
            continue;
        }
        // A byte that is no part of a character is written as its code, so the file stays
        // UTF-8 text and the answer reads back byte for byte.
        if (c == '%' || c == '#' || c == '\r' || c == '\n' || n == 0) {
            // High half first, in upper case: '#' is 0x23, so it is written as %23.
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
        } else {
            out += static_cast<char>(c);
        }
        ++i;
    }
    return out;
}

std::string decodeScriptText(std::string_view text) {
    // Lower-case digits give -1, so "%0a" stays three plain characters.
    auto digit = [](char h) { return h >= '0' && h <= '9' ? h - '0' : h >= 'A' && h <= 'F' ? h - 'A' + 10 : -1; };
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Two more characters must follow: in "50%2" the '%' is at index 2 of 4, 2 + 2 < 4 is
        // false, and it is copied as it is.
        if (text[i] == '%' && i + 2 < text.size()) {
            const int hi = digit(text[i + 1]), lo = digit(text[i + 2]);
            // One bad digit makes c -1, which no test below accepts. "%41" gives 4 * 16 + 1 = 65,
            // a code the encoder doesn't write, so it too stays as text.
            const int c = hi < 0 || lo < 0 ? -1 : hi * 16 + lo;
            // Only the codes the encoder writes; any other '%' is itself.
            if (c == '%' || c == '#' || c == '\r' || c == '\n' || c >= 0x80) {
                out += static_cast<char>(c);
                i += 2;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

bool Script::hasQuit() const {
    return std::any_of(events.begin(), events.end(), [](const ScriptEvent& e) { return e.kind == ScriptEvent::Kind::Quit; });
}

Script parseScript(std::string_view text, const std::string& fileName) {
    using K = ScriptEvent::Kind;
    Script script;
    script.file = fileName;
    int lineNo = 0;
    std::size_t pos = 0;
    // The last line needs no newline: nl falls back to text.size(), and pos then steps past the
    // end. Text that ends in a newline gets one more, empty pass, which the empty-line check
    // skips.
    while (pos <= text.size()) {
        std::size_t nl = text.find('\n', pos);
        if (nl == std::string_view::npos) nl = text.size();
        std::string_view raw = text.substr(pos, nl - pos);
        pos = nl + 1;
        ++lineNo;
        std::string_view line = trim(stripComment(raw));
        if (line.empty()) continue;

        LineParser p(fileName, lineNo);
        auto w = splitWords(line);
        ScriptEvent e;
        e.line = lineNo;
        // A trimmed line that isn't empty has at least one word, so w[0] exists; w[1] is read only
        // after the size check below.
        e.frame = p.frame(w[0]);
        if (w.size() < 2) p.fail("expected '<frame> <command> [args]', got no command after the frame");
        std::string_view cmd = w[1];
        if (cmd == "press" || cmd == "move" || cmd == "release") {
            e.kind = cmd == "press" ? K::Press : cmd == "move" ? K::Move : K::Release;
            p.argCount(w, 2, (std::string(cmd) + " takes X Y in screen pixels").c_str());
            e.point = {p.number(w[2], "X"), p.number(w[3], "Y")};
        } else if (cmd == "swipe") {
            e.kind = K::Swipe;
            p.argCount(w, 1, "swipe takes one of up, down, left, right");
            std::string_view d = w[2];
            if (d == "up") e.swipe = {0, 1};
            else if (d == "down") e.swipe = {0, -1};
            else if (d == "left") e.swipe = {-1, 0};
            else if (d == "right") e.swipe = {1, 0};
            else p.fail("swipe takes one of up, down, left, right, got '" + LineParser::quote(d) + "'");
        } else if (cmd == "click") {
            e.kind = K::Click;
            if (w.size() < 3) p.fail("click takes the NAME of a button's object");
            // The name is the rest of the line, so names with blanks work.
            std::size_t at = static_cast<std::size_t>(w[2].data() - line.data());
            e.name = std::string(line.substr(at));
        } else if (cmd == "key") {
            e.kind = K::Key;
            // With fewer than four words argCount must throw, so below there is a name and a
            // state. With exactly four, first and last are the same word.
            if (w.size() < 4) p.argCount(w, 2, "key takes NAME down|up");
            // The name is every word between `key` and the last, so names with blanks work
            // ("Left Alt", as the input layer and a recording name the key).
            const std::string_view first = w[2], last = w[w.size() - 2];
            e.name = std::string(first.data(), static_cast<std::size_t>(last.data() + last.size() - first.data()));
            if (w.back() == "down") e.flag = true;
            else if (w.back() == "up") e.flag = false;
            else p.fail("key takes NAME down|up, got '" + LineParser::quote(w.back()) + "'");
        } else if (cmd == "focus") {
            e.kind = K::Focus;
            p.argCount(w, 1, "focus takes lost|gained");
            if (w[2] == "gained") e.flag = true;
            else if (w[2] == "lost") e.flag = false;
            else p.fail("focus takes lost|gained, got '" + LineParser::quote(w[2]) + "'");
        } else if (cmd == "recording") {
            e.kind = K::Recording;
            p.argCount(w, 1, "recording takes the format number");
            auto v = parseWhole(w[2]);
            if (!v || *v < 1) p.fail("recording takes the format number (a whole number >= 1), got '" + LineParser::quote(w[2]) + "'");
            if (*v > kRecordingFormat)
                p.fail("recorded in format " + std::to_string(*v) + ", newer than this build reads (up to " +
                       std::to_string(kRecordingFormat) + ")");
            e.format = static_cast<int>(*v);
        } else if (cmd == "seed") {
            e.kind = K::Seed;
            p.argCount(w, 1, "seed takes a whole number >= 0");
            auto v = parseWhole(w[2]);
            if (!v) p.fail("seed takes a whole number >= 0, got '" + LineParser::quote(w[2]) + "'");
            if (e.frame != 0) p.fail("seed belongs to frame 0 (the generator is seeded before the scene loads)");
            e.seed = *v;
        } else if (cmd == "frametime") {
            e.kind = K::FrameTime;
            p.argCount(w, 1, "frametime takes the frame's time in seconds");
            e.seconds = p.number(w[2], "the frame time");
            if (!(e.seconds >= 0.0f && e.seconds <= 1.0f))
                p.fail("frametime takes seconds from 0 to 1, got '" + LineParser::quote(w[2]) + "'");
        } else if (cmd == "screen") {
            e.kind = K::Screen;
            p.argCount(w, 2, "screen takes WIDTH HEIGHT in pixels");
            auto x = parseWhole(w[2]), y = parseWhole(w[3]);
            // The upper limit also keeps both numbers exact when they become floats.
            if (!x || !y || *x < 1 || *y < 1 || *x > 100000 || *y > 100000)
                p.fail("screen takes WIDTH HEIGHT, whole numbers from 1 to 100000");
            e.point = {static_cast<float>(*x), static_cast<float>(*y)};
        } else if (cmd == "answer") {
            e.kind = K::Answer;
            if (w.size() < 3) p.fail("answer takes a CHANNEL and what it carried");
            e.name = std::string(w[2]);
            std::size_t at = static_cast<std::size_t>(w[2].data() - line.data()) + w[2].size();
            // The payload starts right after the channel and may be empty. Decoding comes last, so
            // an escaped '#' or CR passes the comment cut and the trim while still spelled %23 or
            // %0D.
            e.text = decodeScriptText(trim(line.substr(at)));
        } else if (cmd == "dump" || cmd == "quit") {
            e.kind = cmd == "dump" ? K::Dump : K::Quit;
            p.argCount(w, 0, (std::string(cmd) + " takes no arguments").c_str());
        } else {
            p.fail("unknown command '" + LineParser::quote(cmd) +
                   "' (expected press, move, release, swipe, click, key, focus, dump, quit, recording, seed, frametime, "
                   "screen or answer)");
        }
        script.events.push_back(std::move(e));
    }
    // Lines may name frames in any order. The sort has to be stable, or a press and a release on
    // one frame could swap.
    std::stable_sort(script.events.begin(), script.events.end(),
                     [](const ScriptEvent& a, const ScriptEvent& b) { return a.frame < b.frame; });
    return script;
}

Script loadScript(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw ScriptError("script " + path + ": can't be read");
    std::ostringstream ss;
    ss << in.rdbuf();
    return parseScript(ss.str(), path);
}

}  // namespace engine
