/*
 * Writes log lines to standard output and passes them on to the registered sinks. The sink list
 * and the stdout switch sit in one shared state behind a mutex. LogCapture is itself a sink: it
 * registers for as long as it lives and keeps its lines under a lock of its own.
 */
#include "engine/core/log.h"

#include <algorithm>
#include <cstdio>
#include <mutex>

namespace engine {
namespace {
struct LogState {
    std::mutex mutex;
    std::vector<LogSink*> sinks;
    bool toStdout = true;
};
// Built on first use, so code that logs during static initialization still finds a working state.
LogState& state() {
    static LogState s;
    return s;
}
}  // namespace

void log(LogLevel level, std::string_view text) {
    auto& s = state();
    std::vector<LogSink*> sinks;
    {
        // Held across all the stdout calls, so lines from two threads can't mix.
        std::lock_guard lock(s.mutex);
        const char* prefix = level == LogLevel::Error ? "ERROR " : "INFO ";
        if (s.toStdout) {
            std::fputs(prefix, stdout);
            std::fwrite(text.data(), 1, text.size(), stdout);
            std::fputc('\n', stdout);
            std::fflush(stdout);
        }
        // Sinks are called from a copy after the lock is released; the mutex isn't recursive, so a
        // sink that logs or adds a sink would otherwise deadlock.
        sinks = s.sinks;
    }
    for (auto* sink : sinks) sink->write(level, text);
}

void logInfo(std::string_view text) { log(LogLevel::Info, text); }
void logError(std::string_view text) { log(LogLevel::Error, text); }

void addLogSink(LogSink* sink) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.sinks.push_back(sink);
}
void removeLogSink(LogSink* sink) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    std::erase(s.sinks, sink);
}
void setLogToStdout(bool on) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.toStdout = on;
}

struct LogCapture::Impl {
    mutable std::mutex mutex;
    std::vector<Line> lines;
};
// impl_ must exist before registration, because write() uses it as soon as a line arrives.
LogCapture::LogCapture() : impl_(new Impl) { addLogSink(this); }
LogCapture::~LogCapture() {
    removeLogSink(this);
    delete impl_;
}
void LogCapture::write(LogLevel level, std::string_view text) {
    std::lock_guard lock(impl_->mutex);
    impl_->lines.push_back({level, std::string(text)});
}
int LogCapture::count(std::string_view text) const {
    std::lock_guard lock(impl_->mutex);
    return static_cast<int>(std::count_if(impl_->lines.begin(), impl_->lines.end(),
                                          [&](const Line& l) { return l.text == text; }));
}
int LogCapture::count(LogLevel level, std::string_view text) const {
    std::lock_guard lock(impl_->mutex);
    return static_cast<int>(std::count_if(impl_->lines.begin(), impl_->lines.end(), [&](const Line& l) {
        return l.level == level && l.text == text;
    }));
}
// An empty fragment matches as soon as one line has been captured.
bool LogCapture::contains(std::string_view fragment) const {
    std::lock_guard lock(impl_->mutex);
    return std::any_of(impl_->lines.begin(), impl_->lines.end(),
                       [&](const Line& l) { return l.text.find(fragment) != std::string::npos; });
}
std::vector<LogCapture::Line> LogCapture::lines() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->lines;
}
void LogCapture::clear() {
    std::lock_guard lock(impl_->mutex);
    impl_->lines.clear();
}

}  // namespace engine
