#pragma once
// Recording a session as a script (zavtik --record FILE): the seed, the screen size, every
// input event at the frame it was fed for, the frame times, the answers the services handed
// to the main thread, and at the end a dump and a quit at the last frame. The file is
// written frame by frame, so a session that is killed leaves a script of the frames it ran
// (without the closing quit). Replaying it (`--script FILE`) gives the same run.
//
// ReplayTape serves a recorded session's answers back to the services.
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/answer_tape.h"
#include "engine/core/input.h"
#include "engine/runtime/script.h"

namespace engine {

class Recorder : public InputFeedObserver, public AnswerTape {
public:
    // Throws UsageError when the file can't be opened.
    Recorder(const std::string& path, std::uint64_t seed);
    ~Recorder() override;
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    // The name of the button under a screen point, or "" (for the click notes).
    void setButtonNamer(std::function<std::string(glm::vec2)> namer) { namer_ = std::move(namer); }

    // Events from now on belong to this frame.
    void beginFrame(std::int64_t frame);
    void frameTime(float seconds);
    void screen(glm::ivec2 size);
    void click(const std::string& name);
    // Writes this frame's lines out.
    void endFrame();
    // The closing lines: a dump and a quit at the last frame run.
    void close(std::int64_t lastFrame);

    void pointerFed(Pointer kind, glm::vec2 p) override;
    void keyFed(std::string_view name, bool down) override;
    void focusFed(bool gained) override;

    bool replaying() const override { return false; }
    void note(std::string_view channel, std::string_view payload) override;
    std::vector<std::string> due(std::string_view) override { return {}; }

private:
    void line(const std::string& text);

    std::FILE* file_;
    std::string pending_;
    std::int64_t frame_ = 0;
    std::optional<float> lastFrameTime_;
    std::optional<glm::ivec2> lastScreen_;
    std::function<std::string(glm::vec2)> namer_;
    bool closed_ = false;
};

class ReplayTape : public AnswerTape {
public:
    // The script's answer lines. `also` (may be nullptr) notes what is served, for a replay
    // that is itself recorded.
    ReplayTape(const Script& script, AnswerTape* also);
    void setFrame(std::int64_t frame) { frame_ = frame; }

    bool replaying() const override { return true; }
    void note(std::string_view, std::string_view) override {}
    std::vector<std::string> due(std::string_view channel) override;

private:
    struct Answer {
        std::int64_t frame;
        std::string channel;
        std::string payload;
        bool given = false;
    };
    std::vector<Answer> answers_;
    AnswerTape* also_;
    std::int64_t frame_ = 0;
};

}  // namespace engine
