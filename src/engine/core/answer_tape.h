#pragma once
// Answers the main thread takes in from other threads (network replies, ad network events):
// while a session is recorded, each one is noted with the frame that took it; while a
// recording is replayed, the services take their answers from the tape instead of from their
// threads or the network, at the same frames. Services call it where they hand an answer to
// the main thread; with no tape set they do what they always do. The tape in use is a service
// of the world (`world.findService<AnswerTape>()`, nullptr when none).
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class AnswerTape {
public:
    virtual ~AnswerTape() = default;
    // True while answers come from the tape.
    virtual bool replaying() const = 0;
    // Recording: the main thread took this answer on `channel` in the current frame.
    // `payload` is one line of text (what the answer carried; may be empty).
    virtual void note(std::string_view channel, std::string_view payload) = 0;
    // Replaying: the answers on `channel` due by the current frame, in order, each given once.
    virtual std::vector<std::string> due(std::string_view channel) = 0;
};

// A tape owned elsewhere (the runtime's recorder or replay), lent to a world's service table:
// every call goes to it. It must outlive the world.
class LentAnswerTape final : public AnswerTape {
public:
    explicit LentAnswerTape(AnswerTape& tape) : tape_(tape) {}
    bool replaying() const override { return tape_.replaying(); }
    void note(std::string_view channel, std::string_view payload) override { tape_.note(channel, payload); }
    std::vector<std::string> due(std::string_view channel) override { return tape_.due(channel); }

private:
    AnswerTape& tape_;
};

}  // namespace engine
