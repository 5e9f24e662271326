#pragma once
// The remote configuration client's connection on the desktop: a cpp-httplib client for http
// or https whose every read of the answer passes a bound first. The status lines and headers
// (every block of them, "100 Continue" ones included) may take at most so many bytes and
// lines, and the answer as it comes off the wire (headers, chunk framing, body) at most so
// many bytes; a read past either fails, so the request ends with a read error and the bound
// tells which was passed. The body's own bound is the request's content receiver's.
// The browser build has none of this: its fetch is the browser's.
#ifndef __EMSCRIPTEN__
#include <cstddef>
#include <memory>
#include <string>

namespace httplib {
class ClientImpl;
}

namespace zavtik {

struct AnswerLimits {
    std::size_t headerBytes = 0;  // status lines and headers, line ends included
    std::size_t headerLines = 0;
    std::size_t answerBytes = 0;  // everything read
};

// What was read of one answer. Worker thread only.
class AnswerBound {
public:
    enum class Passed { Nothing, HeaderBytes, HeaderLines, AnswerBytes };

    explicit AnswerBound(AnswerLimits limits) : limits_(limits) {}

    // Counts bytes read; false once a limit is passed (and from then on).
    bool take(const char* data, std::size_t n);
    // The headers are all in (the request's response handler runs then): from here on only
    // the answer's limit counts.
    void headersRead() { inHeaders_ = false; }

    Passed passed() const { return passed_; }
    const AnswerLimits& limits() const { return limits_; }

private:
    AnswerLimits limits_;
    bool inHeaders_ = true;
    std::size_t headerBytes_ = 0;
    std::size_t headerLines_ = 0;
    std::size_t answerBytes_ = 0;
    Passed passed_ = Passed::Nothing;
};

// A client for host:port (https: TLS with the library's certificate checks) that reads
// through `bound`, which must outlive it.
std::unique_ptr<httplib::ClientImpl> makeBoundedClient(bool https, const std::string& host, int port,
                                                       AnswerBound& bound);

}  // namespace zavtik
#endif
