/*
 * Turns what a session receives into script lines, and hands a recorded script's answers back when
 * it is replayed. Recorder methods build lines stamped with the frame set by beginFrame, and
 * gather them in a pending buffer that endFrame writes and flushes, so beginFrame has to come
 * before the events of its frame. ReplayTape takes the answer events from a script and releases
 * them by channel once their frame is reached.
 */
#include "engine/runtime/recorder.h"

#include <cmath>

#include "engine/runtime/options.h"

namespace engine {
namespace {
std::string number(float v) {
    char buf[32];
    // Nine significant digits tell any two floats apart: 1/60 as a float becomes 0.0166666675.
    std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(v));  // reads back as the same float
    return buf;
}
}  // namespace

Recorder::Recorder(const std::string& path, std::uint64_t seed) : file_(std::fopen(path.c_str(), "w")) {
    if (!file_) throw UsageError("--record can't open '" + path + "' for writing");
    line("# a session recorded by zavtik " ZV_VERSION_NAME "; replay with: zavtik --headless --script FILE");
    line("0 recording " + std::to_string(kRecordingFormat));
    line("0 seed " + std::to_string(seed));
    // Flushed at once, so a session killed before its first frame still leaves the format and seed
    // lines.
    endFrame();
}

Recorder::~Recorder() {
    endFrame();
    std::fclose(file_);
}

void Recorder::line(const std::string& text) {
    pending_ += text;
    pending_ += '\n';
}

void Recorder::beginFrame(std::int64_t frame) { frame_ = frame; }

void Recorder::frameTime(float seconds) {
    // Only changes are written, since a replay keeps the last frametime in force. The comparison
    // is exact, so the smallest difference gets a line.
    if (lastFrameTime_ && *lastFrameTime_ == seconds) return;
    lastFrameTime_ = seconds;
    line(std::to_string(frame_) + " frametime " + number(seconds));
}

void Recorder::screen(glm::ivec2 size) {
    if (lastScreen_ && *lastScreen_ == size) return;
    lastScreen_ = size;
    line(std::to_string(frame_) + " screen " + std::to_string(size.x) + " " + std::to_string(size.y));
}

void Recorder::click(const std::string& name) { line(std::to_string(frame_) + " click " + name); }

void Recorder::endFrame() {
    if (pending_.empty()) return;
    // One write per frame: a killed session leaves whole frames behind.
    std::fwrite(pending_.data(), 1, pending_.size(), file_);
    std::fflush(file_);
    pending_.clear();
}

void Recorder::close(std::int64_t lastFrame) {
    // A second call adds nothing, so the script ends in one dump and one quit.
    if (closed_) return;
    closed_ = true;
    line(std::to_string(lastFrame) + " dump");
    line(std::to_string(lastFrame) + " quit");
    endFrame();
}

void Recorder::pointerFed(Pointer kind, glm::vec2 p) {
    const char* cmd = kind == Pointer::Down ? " press " : kind == Pointer::Move ? " move " : " release ";
    std::string text = std::to_string(frame_) + cmd + number(p.x) + " " + number(p.y);
    // A stroke that ends on a button is a click on it: say which, beside the stroke the game saw.
    if (kind == Pointer::Up && namer_) {
        std::string name = namer_(p);
        if (!name.empty()) text += "  # click " + name;
    }
    line(text);
}

void Recorder::keyFed(std::string_view name, bool down) {
    line(std::to_string(frame_) + " key " + std::string(name) + (down ? " down" : " up"));
}

void Recorder::focusFed(bool gained) { line(std::to_string(frame_) + (gained ? " focus gained" : " focus lost")); }

void Recorder::note(std::string_view channel, std::string_view payload) {
    std::string text = std::to_string(frame_) + " answer " + std::string(channel);
    if (!payload.empty()) {
        text += ' ';
        text += encodeScriptText(payload);
    }
    line(text);
}

ReplayTape::ReplayTape(const Script& script, AnswerTape* also) : also_(also) {
    for (const ScriptEvent& e : script.events)
        if (e.kind == ScriptEvent::Kind::Answer) answers_.push_back({e.frame, e.name, e.text});
}

// Hands out each matching answer once, at the first call on or after its frame: one recorded at
// frame 5 is held back at frame 4 but still served at frame 7.
std::vector<std::string> ReplayTape::due(std::string_view channel) {
    std::vector<std::string> out;
    for (Answer& a : answers_) {
        if (a.frame > frame_) break;  // sorted by frame
        if (a.given || a.channel != channel) continue;
        a.given = true;
        // Copies the served answer to the other tape, which keeps a recording of a replay
        // complete.
        if (also_) also_->note(a.channel, a.payload);
        out.push_back(a.payload);
    }
    return out;
}

}  // namespace engine
