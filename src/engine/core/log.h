#pragma once
// Log lines go out as "INFO <text>" or "ERROR <text>", one per line, to stdout and
// optionally to a file. Tests attach a LogCapture to read what was said.
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { Info, Error };

void logInfo(std::string_view text);
void logError(std::string_view text);
void log(LogLevel level, std::string_view text);

// Where lines go. Sinks are called on the thread that logs; the built-in ones lock.
class LogSink {
public:
    virtual ~LogSink() = default;
    virtual void write(LogLevel level, std::string_view text) = 0;
};
void addLogSink(LogSink* sink);
void removeLogSink(LogSink* sink);

// Whether lines also go to standard output (on by default; the command line may turn it off).
void setLogToStdout(bool on);

// Collects lines while it lives. Used by tests.
class LogCapture : public LogSink {
public:
    struct Line {
        LogLevel level;
        std::string text;
    };
    LogCapture();
    ~LogCapture() override;
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;
    void write(LogLevel level, std::string_view text) override;
    int count(std::string_view text) const;                    // exact line matches
    int count(LogLevel level, std::string_view text) const;
    bool contains(std::string_view fragment) const;             // substring of any line
    std::vector<Line> lines() const;
    void clear();

private:
    struct Impl;
    Impl* impl_;
};

}  // namespace engine
