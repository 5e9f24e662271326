/*
 * Command-line side of the level checks: it reads the arguments, turns a text such as 1-8,12 into
 * level numbers, runs the validator on them and prints verdicts. runDevCommand is the entry: it
 * first looks for one of the two commands, then has the options read in full, then hands over to
 * the batch check or to the single-level report. Parsing errors travel as std::invalid_argument up
 * to levelsOf, which prints them with the usage text. Exit codes are 0 when every level was
 * finished, 1 when one was not or the report could not be written, and 2 for a usage error.
 */
#include "devtools/dev_commands.h"

#include <charconv>
#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <string_view>

#include "devtools/level_bot.h"
#include "devtools/level_report.h"
#include "world/level_files.h"

namespace zavtik::devtools {
namespace {

// Also bounds what parseLevelList accepts, so a checked level always fits the cast to int.
constexpr int kMaxLevel = 9999;
constexpr std::size_t kMaxLevels = 500;
// Must stay nonzero, since readArgs uses 0 to say the options were read.
constexpr int kUsageError = 2;

std::optional<long long> whole(std::string_view s) {
    long long v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // The whole text has to be consumed: "12x" stops at x and is refused, as are an empty text, a
    // leading space or plus sign, and a number too big for long long.
    if (s.empty() || ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return v;
}

// Returns the exit code so that a caller can print and leave in one statement.
int usage(const std::string& message) {
    std::fprintf(stderr,
                 "zavtik: %s\n\nUsage: zavtik --validate-levels LEVELS [--seed N]\n"
                 "       zavtik --level-report N --out FILE.png [--seed N]\n"
                 "  LEVELS: a level, a range or a list: 3, 1-8, 1-8,12,20-24 (levels 1 to %d)\n",
                 message.c_str(), kMaxLevel);
    return kUsageError;
}

std::uint64_t seedFor(int level, const std::optional<std::uint64_t>& seed) {
    if (seed) return *seed;
    // Without --seed, a level past the hand-built ones is seeded by its own number and the others
    // by 1. With 10 hand-built levels, level 12 gets seed 12 and level 3 gets seed 1.
    return level > findHandBuiltLevels().count ? static_cast<std::uint64_t>(level) : 1;
}

// The options of the designers' commands.
struct DevArgs {
    std::optional<std::string> validate, report, out;
    std::optional<std::uint64_t> seed;
};

// 0 when the options read, else a usage error's exit code (the message printed).
int readArgs(int argc, char** argv, DevArgs& args) {
    for (int i = 1; i < argc; ++i) {
        std::string_view a = argv[i];
        // Takes the next argument whatever it looks like, even another option, and moves i past
        // it. An option given twice keeps its last value.
        auto value = [&](std::optional<std::string>& slot) -> bool {
            if (i + 1 >= argc) return false;
            slot = argv[++i];
            return true;
        };
        if (a == "--validate-levels") {
            if (!value(args.validate)) return usage("--validate-levels needs a value: levels like 1-8");
        } else if (a == "--level-report") {
            if (!value(args.report)) return usage("--level-report needs a value: a level number");
        } else if (a == "--out") {
            if (!value(args.out)) return usage("--out needs a value: a PNG file to write");
        } else if (a == "--seed") {
            std::optional<std::string> s;
            if (!value(s)) return usage("--seed needs a value: a whole number");
            auto v = whole(*s);
            // The number passes through a signed 64-bit value, so seeds above 9223372036854775807
            // are refused too.
            if (!v || *v < 0) return usage("--seed expects a whole number >= 0, got '" + *s + "'");
            args.seed = static_cast<std::uint64_t>(*v);
        } else {
            std::string message = "'";
            message += a;
            return usage(message + "' does not go with --validate-levels or --level-report");
        }
    }
    if (args.validate && args.report) return usage("--validate-levels and --level-report go one at a time");
    // "--out --level-report": the command was read as another option's value.
    if (!args.validate && !args.report)
        return usage("--validate-levels or --level-report is taken as another option's value");
    return 0;
}

// The levels of an option's value; nullopt once the usage error is printed.
std::optional<std::vector<int>> levelsOf(const std::string& option, const std::string& text) {
    try {
        return parseLevelList(text);
    } catch (const std::invalid_argument& e) {
        usage(option + " " + e.what());
        return std::nullopt;
    }
}

// --validate-levels: one line per level, then the count and the time it took.
int validateLevels(const DevArgs& args) {
    const auto levels = levelsOf("--validate-levels", args.validate.value());
    if (!levels) return kUsageError;
    if (args.out) return usage("--out goes with --level-report");
    int failed = 0;
    auto began = std::chrono::steady_clock::now();
    for (int level : *levels) {
        LevelVerdict v = validateLevel(level, seedFor(level, args.seed));
        std::printf("%s\n", verdictLine(v).c_str());
        // Flushed per level so that progress shows during a long run even when the output goes to
        // a pipe or file.
        std::fflush(stdout);
        failed += !v.finished;
    }
    double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    std::printf("%zu level(s), %d not finished, %.1f s\n", levels->size(), failed, took);
    return failed ? 1 : 0;
}

// --level-report: the verdict line, then the picture.
int levelReport(const DevArgs& args) {
    const auto levels = levelsOf("--level-report", args.report.value());
    if (!levels) return kUsageError;
    // Counts entries, not distinct levels: 5-5 passes, 5,5 does not.
    if (levels->size() != 1) return usage("--level-report takes one level, got '" + args.report.value() + "'");
    if (!args.out || args.out->empty()) return usage("--level-report needs --out FILE.png");
    LevelVerdict v = validateLevel(levels->front(), seedFor(levels->front(), args.seed));
    std::printf("%s\n", verdictLine(v).c_str());
    if (!v.finished) {
        // Still draw what there is: the furthest run, measured.
        RunRequest r;
        r.level = v.level;
        r.seed = v.seed;
        r.trace = true;
        v.trace = runLevel(r);
    }
    std::string error;
    if (!writeLevelReport(v, *args.out, &error)) {
        std::fprintf(stderr, "zavtik: --out %s\n", error.c_str());
        return 1;
    }
    std::printf("report written to %s\n", args.out->c_str());
    // An unfinished level gives 1 even though its picture was written.
    return v.finished ? 0 : 1;
}

}  // namespace

std::vector<int> parseLevelList(const std::string& text) {
    std::vector<int> out;
    if (text.empty()) throw std::invalid_argument("expects levels like 1-8, got ''");
    std::string_view rest = text;
    while (true) {
        std::size_t comma = rest.find(',');
        std::string_view item = rest.substr(0, comma);
        // The search starts at the second character so that a leading minus stays part of the
        // number: -3 is then refused as out of range, not as a malformed range.
        std::size_t dash = item.find('-', 1);
        auto a = whole(item.substr(0, dash));
        auto b = dash == std::string_view::npos ? a : whole(item.substr(dash + 1));
        if (!a || !b)
            throw std::invalid_argument("expects levels like 3, 1-8 or 1-8,12, got '" + std::string(item) + "'");
        if (*a < 1 || *b < 1 || *a > kMaxLevel || *b > kMaxLevel)
            throw std::invalid_argument("levels go from 1 to " + std::to_string(kMaxLevel) + ", got '" +
                                        std::string(item) + "'");
        if (*a > *b) throw std::invalid_argument("a range goes up: '" + std::string(item) + "'");
        // Checked before the range is added. Repeats count, as they are kept: 1-500 fits, 1-500,3
        // makes 501 and is refused.
        if (static_cast<std::size_t>(*b - *a + 1) + out.size() > kMaxLevels)
            throw std::invalid_argument("at most " + std::to_string(kMaxLevels) + " levels at a time");
        for (long long l = *a; l <= *b; ++l) out.push_back(static_cast<int>(l));
        if (comma == std::string_view::npos) break;
        // After a trailing comma the rest is empty, and the next pass refuses that empty item.
        rest = rest.substr(comma + 1);
    }
    return out;
}

std::optional<int> runDevCommand(int argc, char** argv) {
    bool mine = false;
    for (int i = 1; i < argc; ++i) {
        std::string_view a = argv[i];
        if (a == "--validate-levels" || a == "--level-report") mine = true;
    }
    // No value means the command line is not for these tools; nothing has been printed.
    if (!mine) return std::nullopt;

    DevArgs args;
    if (int code = readArgs(argc, argv, args)) return code;
    // readArgs has made sure that exactly one of the two commands is set.
    return args.validate ? validateLevels(args) : levelReport(args);
}

}  // namespace zavtik::devtools
