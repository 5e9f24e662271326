/*
 * Gives the HTTP library's plain and TLS clients a stream that measures the answer while it is
 * being read and fails the read once a limit is passed. makeBoundedClient picks the client, whose
 * process_socket wraps the open connection in a BoundedStream; that stream hands each piece it
 * reads to AnswerBound::take. Both clients keep only a reference to the bound, so it must outlive
 * them. The browser build compiles none of this.
 */
#include "services/remote_config_transport.h"

#ifndef __EMSCRIPTEN__
#include <httplib.h>
#include <netdb.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

namespace zavtik {

// Returns false from the piece that crosses a limit onwards, since passed_ keeps the first limit
// broken and later calls stop at once. Exactly the limit is still accepted: with 16384 header
// bytes allowed, the 16385th refuses. While inHeaders_ is set a piece counts in full towards the
// headers, even if it also carries the start of the body.
bool AnswerBound::take(const char* data, std::size_t n) {
    if (passed_ != Passed::Nothing) return false;
    answerBytes_ += n;
    if (inHeaders_) {
        headerBytes_ += n;
        headerLines_ += static_cast<std::size_t>(std::count(data, data + n, '\n'));
    }
    // The total is tested first, so it is the limit recorded when one piece breaks several.
    if (answerBytes_ > limits_.answerBytes) {
        passed_ = Passed::AnswerBytes;
    } else if (inHeaders_ && headerBytes_ > limits_.headerBytes) {
        passed_ = Passed::HeaderBytes;
    } else if (inHeaders_ && headerLines_ > limits_.headerLines) {
        passed_ = Passed::HeaderLines;
    }
    return passed_ == Passed::Nothing;
}

namespace {

// The numeric address of either end of `sock`.
void endpointOf(int sock, bool peer, std::string& ip, int& port) {
    // Large enough for an address of any family, IPv4 or IPv6.
    sockaddr_storage addr{};
    socklen_t len = sizeof addr;
    auto* sa = reinterpret_cast<sockaddr*>(&addr);
    char host[NI_MAXHOST] = "";
    char serv[NI_MAXSERV] = "";
    // Set before the calls that can fail, so a failure leaves an empty address and port -1.
    ip.clear();
    port = -1;
    if ((peer ? ::getpeername(sock, sa, &len) : ::getsockname(sock, sa, &len)) != 0) return;
    // The numeric flags avoid a name lookup, which could block, and make serv plain digits for
    // atoi.
    if (::getnameinfo(sa, len, host, sizeof host, serv, sizeof serv, NI_NUMERICHOST | NI_NUMERICSERV) != 0) return;
    ip = host;
    port = std::atoi(serv);
}

// Reads through another stream, each read passing the bound first.
class BoundedStream final : public httplib::Stream {
public:
    BoundedStream(httplib::Stream& inner, AnswerBound& bound) : inner_(inner), bound_(bound) {}
    bool is_readable() const override { return inner_.is_readable(); }
    bool is_writable() const override { return inner_.is_writable(); }
    ssize_t read(char* ptr, size_t size) override {
        const ssize_t n = inner_.read(ptr, size);
        // The bytes are already in ptr when the bound refuses them; returning -1 makes the library
        // treat the read as failed and stop. End of stream (0) and errors pass through uncounted.
        if (n > 0 && !bound_.take(ptr, static_cast<std::size_t>(n))) return -1;
        return n;
    }
    ssize_t write(const char* ptr, size_t size) override { return inner_.write(ptr, size); }
    void get_remote_ip_and_port(std::string& ip, int& port) const override { inner_.get_remote_ip_and_port(ip, port); }
    void get_local_ip_and_port(std::string& ip, int& port) const override { inner_.get_local_ip_and_port(ip, port); }
    socket_t socket() const override { return inner_.socket(); }

private:
    httplib::Stream& inner_;
    AnswerBound& bound_;
};

// The TLS connection the library has opened and verified, read and written with OpenSSL as the
// library does: each call first waits (up to the timeout) for the socket to be ready.
class TlsStream final : public httplib::Stream {
public:
    // Borrows the socket and the TLS session; it closes and frees neither.
    TlsStream(int sock, SSL* ssl, int readTimeoutMs, int writeTimeoutMs)
        : sock_(sock), ssl_(ssl), readMs_(readTimeoutMs), writeMs_(writeTimeoutMs) {}
    bool is_readable() const override { return ready(POLLIN, readMs_); }
    bool is_writable() const override { return ready(POLLOUT, writeMs_); }
    ssize_t read(char* ptr, size_t size) override {
        // SSL_read takes an int length, so a larger size is capped instead of overflowing.
        const int n = static_cast<int>(std::min<size_t>(size, INT_MAX));
        for (;;) {
            // OpenSSL may already hold decrypted bytes while the socket itself has nothing left.
            // Polling then would wait out the timeout for data that is already here, so the wait
            // is skipped.
            if (SSL_pending(ssl_) <= 0 && !is_readable()) return -1;
            const int got = SSL_read(ssl_, ptr, n);
            if (got > 0) return got;
            const int err = SSL_get_error(ssl_, got);
            // The peer closed the TLS session in an orderly way: reported as end of stream, not as
            // an error.
            if (err == SSL_ERROR_ZERO_RETURN) return 0;
            if (err != SSL_ERROR_WANT_READ) return -1;  // WANT_READ: a record that carried no data
        }
    }
    ssize_t write(const char* ptr, size_t size) override {
        if (!is_writable()) return -1;
        const int put = SSL_write(ssl_, ptr, static_cast<int>(std::min<size_t>(size, INT_MAX)));
        return put > 0 ? put : -1;
    }
    void get_remote_ip_and_port(std::string& ip, int& port) const override { endpointOf(sock_, true, ip, port); }
    void get_local_ip_and_port(std::string& ip, int& port) const override { endpointOf(sock_, false, ip, port); }
    socket_t socket() const override { return sock_; }

private:
    // A timeout makes poll return 0 and so counts as not ready. A hang-up or socket error counts
    // as ready, and the SSL call that follows reports it. A wait interrupted by a signal is
    // repeated.
    bool ready(short events, int timeoutMs) const {
        pollfd p{sock_, events, 0};
        int r;
        do {
            r = ::poll(&p, 1, timeoutMs);
        } while (r < 0 && errno == EINTR);
        return r > 0;
    }
    int sock_;
    SSL* ssl_;
    int readMs_;
    int writeMs_;
};

// Microseconds are rounded down: 2 s and 500000 us give 2500, while 999 us alone gives 0. The sum
// is made in long long so it cannot overflow an int, and the clamp keeps it from going negative,
// which poll would take as waiting forever.
int millis(time_t sec, time_t usec) {
    const long long ms = static_cast<long long>(sec) * 1000 + usec / 1000;
    return static_cast<int>(std::clamp<long long>(ms, 0, INT_MAX));
}

class BoundedHttpClient final : public httplib::ClientImpl {
public:
    BoundedHttpClient(const std::string& host, int port, AnswerBound& bound) : ClientImpl(host, port), bound_(bound) {}

private:
    // Replaces the library's own step so that its request code, run as the callback, sees the
    // bounded stream instead of the plain one. The wrapper lives on the stack and is valid only
    // during the callback.
    bool process_socket(const Socket& socket, std::function<bool(httplib::Stream&)> callback) override {
        return httplib::detail::process_client_socket(
            socket.sock, read_timeout_sec_, read_timeout_usec_, write_timeout_sec_, write_timeout_usec_,
            [&](httplib::Stream& plain) {
                BoundedStream bounded(plain, bound_);
                return callback(bounded);
            });
    }
    AnswerBound& bound_;
};

class BoundedHttpsClient final : public httplib::SSLClient {
public:
    BoundedHttpsClient(const std::string& host, int port, AnswerBound& bound) : SSLClient(host, port), bound_(bound) {}

private:
    bool process_socket(const Socket& socket, std::function<bool(httplib::Stream&)> callback) override {
        // Without a TLS session the request fails here rather than going out unencrypted.
        if (!socket.ssl) return false;
        TlsStream tls(socket.sock, socket.ssl, millis(read_timeout_sec_, read_timeout_usec_),
                      millis(write_timeout_sec_, write_timeout_usec_));
        BoundedStream bounded(tls, bound_);
        return callback(bounded);
    }
    AnswerBound& bound_;
};

}  // namespace

// The caller owns the client. SSLClient derives from ClientImpl, so both kinds are used through
// the same type.
std::unique_ptr<httplib::ClientImpl> makeBoundedClient(bool https, const std::string& host, int port,
                                                       AnswerBound& bound) {
    if (https) return std::make_unique<BoundedHttpsClient>(host, port, bound);
    return std::make_unique<BoundedHttpClient>(host, port, bound);
}

}  // namespace zavtik
#endif
