#pragma once
// A small remote-configuration server for development and tests: answers POST (and GET) on
// /config with the JSON of a file, on 127.0.0.1 only. The file is read on every request, so
// edits show at once, and served as written when it is a JSON object (keys the game does not
// know, or values it would not take, are logged); a file that is missing or not a JSON object
// is answered with status 500 and logged. The attribute records sent
// with the last request are kept for a look.
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace httplib {
class Server;
}

namespace zavtik {

// Runs `server`'s accept loop (bound already) on a new thread, the caller's to join, and
// returns once the loop runs, so that a stop() from then on ends it; or once the loop has
// ended, when it could not listen.
std::thread listenInBackground(httplib::Server& server);

class RemoteConfigServer {
public:
    explicit RemoteConfigServer(std::string file);
    ~RemoteConfigServer();
    RemoteConfigServer(const RemoteConfigServer&) = delete;
    RemoteConfigServer& operator=(const RemoteConfigServer&) = delete;

    // Listens on 127.0.0.1:port (0: any free port) on a thread of its own, joined by stop()
    // and the destructor. The port, or -1.
    int start(int port);
    // Blocks in the calling thread instead (the tool's main). False when the port can't be had.
    bool run(int port);
    void stop();

    int requests() const { return requests_.load(); }
    std::string lastRequestBody() const;

private:
    void route();
    std::string file_;
    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    int port_ = -1;
    std::atomic<int> requests_{0};
    mutable std::mutex lastMutex_;
    std::string lastBody_;
};

}  // namespace zavtik
