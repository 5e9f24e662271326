// The sandbox networks' server in the browser, which has no threads: the jobs the desktop's
// worker runs after the network's latency run on the main loop instead, from dispatch() (the
// SDK's DispatchEvents, once a frame) as soon as they are due. The same jobs draw the same
// outcomes from the same generators and raise the same events; an answer comes at the first
// frame after its latency rather than between frames. The desktop build compiles nothing here.
#ifdef __EMSCRIPTEN__
#include <algorithm>

#include "engine/core/log.h"
#include "services/ads_sandbox_common.h"

namespace zavtik::sandbox {

Server::~Server() {
    token_.reset();
    std::lock_guard lock(mutex_);
    stop_ = true;
    jobs_.clear();
}

// Runs every job that is due now, earliest first (posting order among equals); a job posted
// by one of them runs in this call too when it is already due.
void Server::run() {
    for (;;) {
        std::function<void()> fn;
        {
            std::lock_guard lock(mutex_);
            if (stop_ || jobs_.empty()) return;
            auto next = std::min_element(jobs_.begin(), jobs_.end(), [](const Job& a, const Job& b) {
                return a.due != b.due ? a.due < b.due : a.order < b.order;
            });
            if (next->due > nowLocked()) return;
            fn = std::move(next->fn);
            jobs_.erase(next);
        }
        try {
            fn();
        } catch (...) {
            engine::logError("Ad sandbox " + network_ + ": a network job failed");
        }
    }
}

void Server::waitIdle() {
    for (;;) {
        {
            std::lock_guard lock(mutex_);
            if (jobs_.empty() || stop_) return;
        }
        run();
    }
}

// No thread to wait for: the jobs wait on the main loop.
void Server::waitUntilWaitingForLater() {}

}  // namespace zavtik::sandbox
#endif
