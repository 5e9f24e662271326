#pragma once
// Scripted input for test runs and replays: one event per line, "<frame> <command> [args]".
// See docs/SCRIPTING.md for the commands and exactly when each one applies.
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

namespace engine {

// The largest frame a script line may name: about 190 days at 60 frames a second, and far
// enough from the largest integer that a swipe's later frames can't overflow.
inline constexpr std::int64_t kMaxScriptFrame = 1'000'000'000;

// "script FILE:LINE: what was expected"
class ScriptError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The newest recording format this build reads (the `recording` line of a recorded session).
inline constexpr int kRecordingFormat = 1;

struct ScriptEvent {
    // Recording, Seed, FrameTime, Screen and Answer come from recorded sessions; a hand-written
    // script may use them too.
    enum class Kind { Press, Move, Release, Swipe, Click, Key, Focus, Dump, Quit, Recording, Seed, FrameTime, Screen, Answer };
    std::int64_t frame = 0;
    int line = 0;        // 1-based line in the file
    Kind kind = Kind::Dump;
    glm::vec2 point{0};  // Press, Move, Release: screen pixels, y up
    glm::vec2 swipe{0};  // Swipe: unit direction, y up
    std::string name;    // Click: object name; Key: key name; Answer: channel
    std::string text;    // Answer: what the answer carried (decoded)
    bool flag = false;   // Key: down; Focus: gained
    std::uint64_t seed = 0;   // Seed
    float seconds = 0;        // FrameTime: the frame's real time; Screen: unused
    int format = 0;           // Recording
};

struct Script {
    std::string file;
    std::vector<ScriptEvent> events;  // sorted by frame, file order within a frame

    bool hasQuit() const;
    bool isRecording() const;  // has a `recording` line: service answers come from the script
    std::optional<std::uint64_t> seed() const;  // the first `seed` line
};

// Answer payloads are one line of UTF-8 text: '%', '#', CR and LF are written as %25, %23,
// %0D, %0A, and a byte that is no part of a UTF-8 character as %XX (its code, 80 to FF).
std::string encodeScriptText(std::string_view text);
std::string decodeScriptText(std::string_view text);

// Throws ScriptError on the first bad line.
Script parseScript(std::string_view text, const std::string& fileName);
// Throws ScriptError when the file can't be read.
Script loadScript(const std::string& path);

}  // namespace engine
