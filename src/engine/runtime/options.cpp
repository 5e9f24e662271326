/*
 * Turns argv into a RuntimeOptions in one left-to-right pass. The loop takes an option name from a
 * small cursor over argv, takes its value from the same cursor if it has one, and hands number and
 * size texts to helpers that accept a text whole or not at all. Bad input leaves as a UsageError,
 * so a caller gets either a complete set of options or none. Rules that span two options are
 * checked after the loop, which lets options come in any order.
 */
#include "engine/runtime/options.h"

#include <charconv>
#include <limits>
#include <string_view>

namespace engine {
namespace {

template <class T>
std::optional<T> parseInteger(std::string_view s) {
    // from_chars skips no blanks and takes no plus sign, and for an unsigned T it takes no minus
    // either. "12" gives 12, while "", " 12", "12x" and a number too big for T all give nullopt.
    T value{};
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (s.empty() || ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return value;
}

struct Args {
    int argc;
    char** argv;
    // Starts past the program name; with argc 0 or 1 there is nothing to read.
    int i = 1;

    bool more() const { return i < argc; }
    std::string_view next() { return argv[i++]; }
    // Takes the next argument whatever it looks like: "--frames --headless" reads "--headless" as
    // the frame count, which then fails as a number. The views point into argv.
    std::string_view value(std::string_view option, const char* expected) {
        if (i >= argc) throw UsageError(std::string(option) + " needs a value: " + expected);
        return argv[i++];
    }
};

std::int64_t positive(std::string_view option, std::string_view text, std::int64_t max) {
    auto v = parseInteger<std::int64_t>(text);
    // The bound max is itself allowed. When it is the largest int64 the message leaves out "up
    // to", as there is no narrower limit to tell.
    if (!v || *v <= 0 || *v > max)
        throw UsageError(std::string(option) + " expects a positive whole number" +
                         (max < std::numeric_limits<std::int64_t>::max() ? " up to " + std::to_string(max) : "") +
                         ", got '" + std::string(text) + "'");
    return *v;
}

glm::ivec2 parseSize(std::string_view text) {
    // Splits at the first x: "540x960" gives 540 and 960, while "540x960x2" fails because "960x2"
    // is not a whole number.
    auto x = text.find('x');
    std::optional<int> w, h;
    if (x != std::string_view::npos) {
        w = parseInteger<int>(text.substr(0, x));
        h = parseInteger<int>(text.substr(x + 1));
    }
    if (!w || !h || *w <= 0 || *h <= 0)
        throw UsageError("--size expects WIDTHxHEIGHT in pixels, both positive (like 540x960), got '" +
                         std::string(text) + "'");
    return {*w, *h};
}

}  // namespace

RuntimeOptions parseCommandLine(int argc, char** argv) {
    // Starts from the defaults in the struct; an option given twice keeps its last value.
    RuntimeOptions o;
    Args a{argc, argv};
    while (a.more()) {
        std::string_view opt = a.next();
        if (opt == "--help" || opt == "-h") {
            // Parsing goes on after --help, so "--help --bogus" is still an error.
            o.help = true;
        } else if (opt == "--headless") {
            o.headless = true;
        } else if (opt == "--gles") {
            o.gles = true;
        } else if (opt == "--data-dir") {
            o.dataDir = a.value(opt, "a directory");
            // An empty dataDir means "not given" to the runtime, so an empty value is refused here
            // instead of quietly choosing the default directory.
            if (o.dataDir.empty()) throw UsageError("--data-dir expects a directory, got ''");
        } else if (opt == "--frames") {
            o.frames = positive(opt, a.value(opt, "a number of frames"), std::numeric_limits<std::int64_t>::max());
        } else if (opt == "--fps") {
            // The limit of 1000 fits an int, and the lower bound of 1 matters because the frame
            // loop divides by fps.
            o.fps = static_cast<int>(positive(opt, a.value(opt, "frames per second"), 1000));
        } else if (opt == "--size") {
            o.size = parseSize(a.value(opt, "WIDTHxHEIGHT"));
        } else if (opt == "--seed") {
            auto text = a.value(opt, "a whole number");
            // Zero is a valid seed, so it can't go through positive(); the optional tells seed 0
            // from no seed.
            auto v = parseInteger<std::uint64_t>(text);
            if (!v) throw UsageError("--seed expects a whole number >= 0, got '" + std::string(text) + "'");
            o.seed = *v;
        } else if (opt == "--level") {
            o.level = static_cast<std::int32_t>(
                positive(opt, a.value(opt, "a level number"), std::numeric_limits<std::int32_t>::max()));
        } else if (opt == "--script") {
            o.scriptFile = a.value(opt, "a script file");
        } else if (opt == "--screenshot") {
            o.screenshotFile = a.value(opt, "a PNG file to write");
        } else if (opt == "--record") {
            o.recordFile = a.value(opt, "a script file to write");
            // Refused because an empty recordFile would read as recording switched off.
            if (o.recordFile.empty()) throw UsageError("--record expects a file to write, got ''");
        } else if (opt == "--log") {
            o.logFile = a.value(opt, "a log file to write");
        } else {
            throw UsageError("unknown option '" + std::string(opt) + "'");
        }
    }
    // Tested after the loop so that --frames may follow --screenshot.
    if (!o.screenshotFile.empty() && !o.frames)
        throw UsageError("--screenshot needs --frames N (the screenshot is of the last frame)");
    return o;
}

std::string usageText() {
    // The defaults quoted here (60 and 540x960) are typed by hand and have to follow the
    // initializers in RuntimeOptions.
    return "Usage: zavtik [options]\n"
           "  --headless          no window, no audio device, simulated clocks (needs --frames\n"
           "                      or a script with a quit line)\n"
           "  --gles              draw through an OpenGL ES 3.0 context (the browser's dialect)\n"
           "  --data-dir DIR      where the settings store and service caches live\n"
           "  --frames N          stop after N frames\n"
           "  --fps N             frame rate cap, and the simulated rate when headless (default 60)\n"
           "  --size WxH          screen size in pixels (default 540x960)\n"
           "  --seed N            seed the run's random generator\n"
"  --level N           open level N for this session; the saved progress is kept\n"
           "  --script FILE       scripted input, one event per line (see docs/SCRIPTING.md)\n"
           "  --screenshot FILE   write the last frame as PNG (needs --frames)\n"
           "  --log FILE          also write log lines to FILE\n"
           "  --record FILE       write the session as a script that replays it exactly\n"
           "  --help              show this text\n"
           "Environment:\n"
           "  ZAVTIK_DATA=DIR     read the game's data files (levels, obstacle groups, ad and\n"
           "                      remote settings) from DIR instead of the source tree's data/\n";
}

}  // namespace engine
