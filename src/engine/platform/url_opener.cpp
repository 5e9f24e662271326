#include "engine/platform/url_opener.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#else
#include <fcntl.h>
#include <linux/close_range.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cctype>
#include <cerrno>
#include <cstring>
#include <thread>
#include <vector>

#include "engine/core/log.h"

namespace engine {

bool isOpenableUrl(std::string_view url) {
    const auto colon = url.find(':');
    if (colon == std::string_view::npos || colon + 1 >= url.size()) return false;
    std::string scheme;
    for (char ch : url.substr(0, colon)) scheme += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    if (scheme != "http" && scheme != "https" && scheme != "market") return false;
    for (char ch : url)
        if (static_cast<unsigned char>(ch) < 0x20 || ch == 0x7f) return false;
    return true;
}

UrlOpener::UrlOpener(std::string program) : program_(std::move(program)) {}

#ifdef __EMSCRIPTEN__
// clang-format off
EM_JS(int, zv_open_in_new_tab, (const char* url), {
    try {
        window.open(UTF8ToString(url), "_blank", "noopener,noreferrer");
        return 1;
    } catch (e) {
        return 0;
    }
});
// clang-format on

// In the browser an address opens in a new tab, cut off from the game's page (noopener). The
// address reaches the page as a string argument, never as code. False when the browser
// refused (a pop-up blocker: the call must come from the player's click).
bool UrlOpener::open(const std::string& url) {
    if (!isOpenableUrl(url)) {
        logError("Refused to open address (only http, https and market are allowed): " + url);
        return false;
    }
    const int opened = zv_open_in_new_tab(url.c_str());
    if (!opened) logError("The browser did not open " + url);
    return opened != 0;
}
#else
bool UrlOpener::open(const std::string& url) {
    if (!isOpenableUrl(url)) {
        logError("Refused to open address (only http, https and market are allowed): " + url);
        return false;
    }
    // Everything the child needs is made before fork: after it only async-signal-safe calls.
    std::vector<char*> argv{const_cast<char*>(program_.c_str()), const_cast<char*>(url.c_str()), nullptr};
    int errPipe[2];
    if (pipe2(errPipe, O_CLOEXEC) != 0) {
        logError("Could not start " + program_ + " for " + url + ": " + std::strerror(errno));
        return false;
    }
    const pid_t pid = fork();
    if (pid < 0) {
        const int err = errno;
        close(errPipe[0]);
        close(errPipe[1]);
        logError("Could not start " + program_ + " for " + url + ": " + std::strerror(err));
        return false;
    }
    if (pid == 0) {
        // Child: don't leak the game's files (settings store, sockets) into the browser.
        close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
        execvp(argv[0], argv.data());
        const int err = errno;
        [[maybe_unused]] auto w = write(errPipe[1], &err, sizeof err);
        _exit(127);
    }
    close(errPipe[1]);
    int childErr = 0;
    ssize_t got;
    do {
        got = read(errPipe[0], &childErr, sizeof childErr);
    } while (got < 0 && errno == EINTR);
    close(errPipe[0]);
    if (got == static_cast<ssize_t>(sizeof childErr)) {  // exec failed: reap now, it has exited
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        logError("Could not start " + program_ + " for " + url + ": " + std::strerror(childErr));
        return false;
    }
    // Started. Watch its exit without holding up the caller.
    running_->fetch_add(1);
    std::thread([pid, url, program = program_, running = running_] {
        int status = 0;
        pid_t r;
        do {
            r = waitpid(pid, &status, 0);
        } while (r < 0 && errno == EINTR);
        if (r == pid) {
            if (WIFEXITED(status) && WEXITSTATUS(status) != 0)
                logError(program + " exited with status " + std::to_string(WEXITSTATUS(status)) + " for " + url);
            else if (WIFSIGNALED(status))
                logError(program + " ended by signal " + std::to_string(WTERMSIG(status)) + " for " + url);
        }
        running->fetch_sub(1);
    }).detach();
    return true;
}
#endif

}  // namespace engine
