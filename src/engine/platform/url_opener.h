#pragma once
// Opens an address in the desktop's browser (or store app) by running xdg-open. SDL's own
// URL call reports success even when nothing opened, so we start the program ourselves with
// fork/execvp (no shell; the address is one argument) and log what goes wrong: an address we
// refuse, a program that can't start, or one that exits with a failure status.
#include <atomic>
#include <memory>
#include <string>
#include <string_view>

namespace engine {

// Only http, https and market addresses are opened (scheme case-insensitive, something after
// the colon, no control characters).
bool isOpenableUrl(std::string_view url);

class UrlOpener {
public:
    // `program` is looked up on PATH; tests point it elsewhere.
    explicit UrlOpener(std::string program = "xdg-open");

    // True when the program started. A refused address or a program that could not start
    // logs one error line and gives false. The program's exit is watched from a background
    // thread, which logs a failure status; open() never waits for it.
    bool open(const std::string& url);

    // Programs started by this opener that haven't exited yet.
    int running() const { return running_->load(); }

private:
    std::string program_;
    std::shared_ptr<std::atomic<int>> running_ = std::make_shared<std::atomic<int>>(0);
};

}  // namespace engine
