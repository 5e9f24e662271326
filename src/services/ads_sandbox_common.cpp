/*
 * Plays the back end of the sandbox ad networks: settings come from JSON and then the environment,
 * and a Server turns requests into timed jobs and queued answers. A job waits in jobs_ until due,
 * runs on the worker with mutex_ released, and may queue an event in mainQueue_, which dispatch()
 * runs on its caller's thread. mutex_ guards the queues, settings and generators, while delivery_
 * orders worker callbacks against the death of an ad. In the browser there is no worker thread,
 * and dispatch() runs the due jobs first. SandboxNetwork puts full-screen ads up and ties their
 * callbacks to the ad's owner and the server's token.
 */
#include "services/ads_sandbox_common.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>

#include "engine/core/log.h"
#include "engine/data/json_reader.h"

#ifndef ZV_SOURCE_DIR
// Without a path from the build, the settings are looked for under the working directory.
#define ZV_SOURCE_DIR "."
#endif

namespace zavtik::sandbox {

// ---- settings

namespace {
double clamp01(double v) { return std::clamp(v, 0.0, 1.0); }

// The file is a handful of small objects of numbers.
constexpr engine::data::JsonLimits kSandboxJsonLimits{64u << 10, 8};

// Ties a JSON key to the setting it fills and the inclusive range it accepts.
struct Range {
    const char* key;
    double NetworkConfig::*field;
    double lo, hi;
};
// Drives both the reading and the unknown-field check in applyJson, so a new numeric setting needs
// one row here. The seed is handled apart because it is a whole number.
constexpr Range kRanges[] = {
    {"fill", &NetworkConfig::fillRate, 0, 1},
    {"latency", &NetworkConfig::latencySeconds, 0, 60},
    {"networkError", &NetworkConfig::networkErrorRate, 0, 1},
    {"showFailure", &NetworkConfig::showFailureRate, 0, 1},
    {"interstitialSeconds", &NetworkConfig::interstitialSeconds, 0, 600},
    {"rewardedSeconds", &NetworkConfig::rewardedSeconds, 0, 600},
};

// A stream prints 600 as "600", where std::to_string would give "600.000000".
std::string numberText(double v) {
    std::ostringstream s;
    s << v;
    return s.str();
}

// One network's object, field by field: a field of the wrong type or out of its range is
// logged (file and field) and keeps its value from before; unknown fields are logged.
void applyJson(NetworkConfig& c, const nlohmann::json& j, const std::string& file, const std::string& name) {
    auto problem = [&](const std::string& field, const std::string& want, const nlohmann::json& v) {
        engine::logError(file + ": \"" + name + "." + field + "\" should be " + want + ", not " +
                         engine::data::quoteJson(v, 60) + "; the default is used");
    };
    if (!j.is_object()) {
        engine::logError(file + ": \"" + name + "\" should be an object, not " + engine::data::quoteJson(j, 60) +
                         "; the defaults are used");
        return;
    }
    for (const Range& r : kRanges) {
        auto it = j.find(r.key);
        if (it == j.end()) continue;
        // Both bounds are allowed: a latency of 60 is taken, 60.5 refused. The negated comparisons
        // also refuse NaN, which a plain "below lo or above hi" test would let through.
        if (!it->is_number() || !(it->get<double>() >= r.lo) || !(it->get<double>() <= r.hi)) {
            problem(r.key, "a number from " + numberText(r.lo) + " to " + numberText(r.hi), *it);
            continue;
        }
        c.*r.field = it->get<double>();
    }
    if (auto it = j.find("seed"); it != j.end()) {
        // -1 and 1.5 fail the unsigned test, 4294967296 the size test; without the latter the
        // narrowing below would turn it into 0.
        if (!it->is_number_unsigned() || it->get<std::uint64_t>() > std::numeric_limits<std::uint32_t>::max())
            problem("seed", "a whole number from 0 to 4294967295", *it);
        else
            c.seed = it->get<std::uint32_t>();
    }
    std::string unknown;
    for (const auto& [key, value] : j.items()) {
        bool known = key == "seed";
        for (const Range& r : kRanges) known = known || key == r.key;
        // Names are cut to 40 and the whole list to 200 before logging, so a file full of odd keys
        // still makes one short line.
        if (!known) unknown += (unknown.empty() ? "\"" : ", \"") + name + "." + engine::data::cutText(key, 40) + "\"";
    }
    if (!unknown.empty()) engine::logError(file + ": unknown fields ignored: " + engine::data::cutText(unknown, 200));
}

void applyEnv(NetworkConfig& c) {
    auto env = [](const char* name, double& out, bool unit) {
        const char* v = std::getenv(name);
        if (!v || !*v) return;
        char* end = nullptr;
        double d = std::strtod(v, &end);
        // No digits read, or text left over as in "0.5x", counts as not a number, and the setting
        // keeps its value.
        if (end == v || *end) {
            engine::logError(std::string("Ad sandbox: ") + name + " is not a number: " + v);
            return;
        }
        // Out-of-range values are clamped here, where the file's are refused: a share of 2 becomes
        // 1, a latency of -3 becomes 0.
        out = unit ? clamp01(d) : std::max(0.0, d);
    };
    env("ZAVTIK_ADS_FILL", c.fillRate, true);
    env("ZAVTIK_ADS_LATENCY", c.latencySeconds, false);
    env("ZAVTIK_ADS_NETWORK_ERROR", c.networkErrorRate, true);
    env("ZAVTIK_ADS_SHOW_FAILURE", c.showFailureRate, true);
}
}  // namespace

SandboxConfig parseSandboxConfig(const std::string& jsonText, const std::string& file) {
    nlohmann::json j = engine::data::parseJson(jsonText, file, kSandboxJsonLimits);  // throws JsonError
    if (!j.is_object()) throw engine::data::JsonError(file + ": the top level must be an object");
    SandboxConfig c;
    if (j.contains("default")) {
        // Applied to one network and then copied, so a bad field in "default" is logged once and
        // not three times.
        applyJson(c.admob, j.at("default"), file, "default");
        c.fb = c.ravlo = c.admob;
    }
    // Comes after the defaults so that a network's own fields win: a default fill of 0.5 with an
    // admob fill of 1 leaves AdMob at 1 and the other two at 0.5.
    for (auto [key, net] : {std::pair{"admob", &c.admob}, std::pair{"fb", &c.fb}, std::pair{"ravlo", &c.ravlo}})
        if (j.contains(key)) applyJson(*net, j.at(key), file, key);
    // "_comment" is passed over silently at the top level; inside a network's object it is
    // reported as unknown.
    std::string unknown;
    for (const auto& [key, value] : j.items())
        if (key != "default" && key != "admob" && key != "fb" && key != "ravlo" && key != "_comment")
            unknown += (unknown.empty() ? "\"" : ", \"") + engine::data::cutText(key, 40) + "\"";
    if (!unknown.empty()) engine::logError(file + ": unknown fields ignored: " + engine::data::cutText(unknown, 200));
    return c;
}

// An empty variable counts as unset. The first one set decides the path, even if no file is there.
std::string sandboxConfigPath() {
    if (const char* p = std::getenv("ZAVTIK_ADS_CONFIG"); p && *p) return p;
    if (const char* d = std::getenv("ZAVTIK_DATA"); d && *d) return std::string(d) + "/ads_sandbox.json";
    return std::string(ZV_SOURCE_DIR) + "/data/ads_sandbox.json";
}

SandboxConfig loadSandboxConfig() {
    SandboxConfig c;
    const std::string path = sandboxConfigPath();
    if (std::ifstream in(path, std::ios::binary); in) {
        // Never more than the reader takes: a huge file is refused without reading it all.
        std::string text(kSandboxJsonLimits.maxBytes + 1, '\0');
        in.read(text.data(), static_cast<std::streamsize>(text.size()));
        // A short file makes read() fail, yet gcount() still gives its true length. The limit is
        // 65536 bytes and the buffer holds 65537, so a larger file reaches the parser one byte
        // over and is refused.
        text.resize(static_cast<std::size_t>(in.gcount()));
        try {
            c = parseSandboxConfig(text, path);
        } catch (const std::exception& e) {
            engine::logError(std::string(e.what()) + "; the sandbox defaults are used");
            c = SandboxConfig{};
        }
    }
    // Runs whether or not the file could be read, so the environment also overrides plain
    // defaults.
    for (auto* n : {&c.admob, &c.fb, &c.ravlo}) applyEnv(*n);
    return c;
}

// ---- the server

Server::Server(std::string network, NetworkConfig config, Clock clock)
    : network_(std::move(network)),
      config_(config),
      clock_(clock),
      workerRng_(config.seed),
      mainRng_(config.seed ^ 0x9e3779b9u) {
    // Room for the few requests and answers in flight at once, so a banner's answers in play
    // do not grow these lists.
    jobs_.reserve(16);
    mainQueue_.reserve(16);
    spare_.reserve(16);
#ifndef __EMSCRIPTEN__  // the browser's jobs run on the main loop: ads_sandbox_server_web.cpp
    // Started last, since run() uses the other members at once.
    worker_ = std::thread([this] { run(); });
#endif
}

#ifndef __EMSCRIPTEN__
Server::~Server() {
    // Expires the token first, so screen callbacks that check it do nothing from here on.
    token_.reset();
    {
        std::lock_guard lock(mutex_);
        // Set under the lock so that the worker cannot miss it between its check and its wait.
        stop_ = true;
    }
    wake_.notify_all();
    // A job in progress finishes; those still waiting are dropped unrun.
    worker_.join();
}
#endif

NetworkConfig Server::config() const {
    std::lock_guard lock(mutex_);
    return config_;
}

void Server::setConfig(const NetworkConfig& config) {
    std::lock_guard lock(mutex_);
    config_ = config;
    workerRng_.seed(config.seed);
    // Derived as in the constructor, so setting the same seed restarts both sequences. With two
    // generators, show draws on the main thread do not shift the worker's load draws.
    mainRng_.seed(config.seed ^ 0x9e3779b9u);
}

Server::TimePoint Server::nowLocked() const {
    return clock_ == Clock::Manual ? manualNow_ : std::chrono::steady_clock::now();
}

// config() and post() each take mutex_ in turn. It is not recursive, so neither may be called with
// it held.
void Server::afterLatency(std::function<void()> job) { post(config().latencySeconds, std::move(job)); }

void Server::post(double delaySeconds, std::function<void()> job) {
    {
        std::lock_guard lock(mutex_);
        auto due = nowLocked() +
                   std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                       std::chrono::duration<double>(std::max(0.0, delaySeconds)));
        jobs_.push_back({due, ++order_, std::move(job)});
    }
    wake_.notify_all();
}

// The latency is read now but the outcome is drawn when the job falls due, so a setConfig() in
// between changes this request's odds.
void Server::request(const LifeRef& life, std::function<void(LoadOutcome)> answer, bool valid) {
    afterLatency([this, life, valid, answer = std::move(answer)] {
        const LoadOutcome outcome = valid ? drawLoad() : LoadOutcome::NetworkError;
        toMain(life, [answer, outcome] { answer(outcome); });
    });
}

void Server::toMain(const LifeRef& life, std::function<void()> fn) {
    {
        std::lock_guard lock(mutex_);
        mainQueue_.push_back({life, std::move(fn)});
    }
    changed_.notify_all();
}

// A reward goes to the worker through the same zero-delay post, so a close posted after it is
// queued for the main thread only once the reward has been delivered.
void Server::toMainBehindWorker(const LifeRef& life, std::function<void()> fn) {
    post(0, [this, life, fn = std::move(fn)] { toMain(life, fn); });
}

void Server::onWorker(const LifeRef& life, std::function<void()> fn) {
    post(0, [this, life, fn = std::move(fn)] { deliverHere(life, fn); });
}

void Server::advance(double seconds) {
    {
        std::lock_guard lock(mutex_);
        manualNow_ += std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            std::chrono::duration<double>(std::max(0.0, seconds)));
    }
    // On a manual clock the worker sleeps without a timeout, so it must be woken to compare due
    // times again.
    wake_.notify_all();
}

std::size_t Server::dispatch(engine::AnswerTape* tape) {
#ifdef __EMSCRIPTEN__
    run();  // the network's jobs that are due, as the worker would have run them by now
#endif
    // The two lists trade places and keep their storage, so a steady flow of events (a banner's
    // answers) allocates nothing once they have grown. Handlers may call dispatch() again (a
    // nested frame): that one works on its own list.
    std::vector<MainItem> items;
    items.swap(spare_);
    if (tape && tape->replaying()) {
        takeRecorded(items, tape->due("ads/" + network_).size());
    } else {
        std::lock_guard lock(mutex_);
        // Only the swap is locked. Handlers run with mutex_ free, so they can post new requests
        // without a deadlock.
        items.swap(mainQueue_);
    }
    // Notes what was taken off the queue, including events skipped below because their ad has
    // died; a replay takes the same number.
    if (tape && !tape->replaying())
        for (std::size_t i = 0; i < items.size(); ++i) tape->note("ads/" + network_, "");
    std::size_t ran = 0;
    for (auto& item : items) {
        // Checked per item, because an earlier handler in this batch may have destroyed the ad.
        if (item.life && !item.life->alive) continue;
        // Counted before the call, so a handler that throws still counts, and the ones after it
        // still run.
        ++ran;
        try {
            item.fn();
        } catch (const std::exception& e) {
            engine::logError("Ad sandbox " + network_ + ": an event handler failed: " + e.what());
        } catch (...) {
            engine::logError("Ad sandbox " + network_ + ": an event handler failed");
        }
    }
    items.clear();
    // A nested dispatch() may have left its own list in spare_; the one with more room is kept.
    if (items.capacity() > spare_.capacity()) items.swap(spare_);
    return ran;
}

// A replay hands over as many events as the recorded session took in this frame, waiting
// for the network's thread to queue them while it still has a request in flight (bounded: a
// hand-edited recording may ask for more). With nothing in flight no event can come: the
// recording holds more than this session asked the network for, and nothing is waited for.
void Server::takeRecorded(std::vector<MainItem>& items, std::size_t count) {
    // Real time even when jobs follow a manual clock, so the wait is sure to end.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    std::unique_lock lock(mutex_);
    for (;;) {
        // Takes no more than is still owed: with a count of 3, one already taken and five queued,
        // two move and three stay for later frames.
        const std::size_t n = std::min(count - items.size(), mainQueue_.size());
        for (std::size_t i = 0; i < n; ++i) items.push_back(std::move(mainQueue_[i]));
        mainQueue_.erase(mainQueue_.begin(), mainQueue_.begin() + static_cast<std::ptrdiff_t>(n));
        // A count of zero leaves here without waiting.
        if (items.size() >= count) return;
        // busy_ matters because a running job has already left jobs_ but may yet queue an event.
        if (jobs_.empty() && !busy_) {
            const std::size_t surplus = count - items.size();
            engine::logError("Ad sandbox " + network_ + ": the recording has " + std::to_string(surplus) +
                             (surplus == 1 ? " more event" : " more events") + " than this session asked the network for");
            return;
        }
        if (std::chrono::steady_clock::now() >= giveUp) {
            engine::logError("Ad sandbox " + network_ + ": the recording has more events than the network sent within 5 s");
            return;
        }
        // Lets go of mutex_ while asleep so the worker can queue. Any wake, even a spurious one,
        // just counts again.
        changed_.wait_until(lock, giveUp);
    }
}

// fn runs with delivery_ held, so it must not call kill() or deliverHere() itself: the mutex is
// not recursive.
void Server::deliverHere(const LifeRef& life, const std::function<void()>& fn) {
    std::lock_guard lock(delivery_);
    if (life && !life->alive) return;
    try {
        fn();
    } catch (...) {
        engine::logError("Ad sandbox " + network_ + ": an event handler failed on the network's thread");
    }
}

// Taking delivery_ waits out a callback in progress. Once this returns, no worker delivery for
// this life can start.
void Server::kill(const LifeRef& life) {
    if (!life) return;
    std::lock_guard lock(delivery_);
    life->alive = false;
}

#ifndef __EMSCRIPTEN__
void Server::waitIdle() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return jobs_.empty() && !busy_; });
}

void Server::waitUntilWaitingForLater() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return waitingForLater_; });
}
#endif

// With an error rate of 0.1 and a fill of 0.5, about 10% of requests fail, 45% are filled and 45%
// are not. Outcomes that are certain use up no random number.
LoadOutcome Server::drawLoad() {
    std::lock_guard lock(mutex_);
    const NetworkConfig& c = config_;
    std::uniform_real_distribution<double> u(0.0, 1.0);
    if (c.networkErrorRate > 0 && u(workerRng_) < c.networkErrorRate) return LoadOutcome::NetworkError;
    if (c.fillRate >= 1.0) return LoadOutcome::Filled;
    // Draws lie in [0, 1), so a fill rate of 0 never gives an ad.
    return u(workerRng_) < c.fillRate ? LoadOutcome::Filled : LoadOutcome::NoFill;
}

bool Server::drawShowFailure() {
    std::lock_guard lock(mutex_);
    const NetworkConfig& c = config_;
    if (c.showFailureRate <= 0) return false;
    if (c.showFailureRate >= 1) return true;
    std::uniform_real_distribution<double> u(0.0, 1.0);
    return u(mainRng_) < c.showFailureRate;
}

#ifndef __EMSCRIPTEN__
// Holds mutex_ except while waiting or running a job. Each wake goes back to the top, so a stop,
// an earlier job or a moved clock is noticed.
void Server::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        if (stop_) return;
        if (jobs_.empty()) {
            idle_.notify_all();
            wake_.wait(lock);
            continue;
        }
        // Jobs due at the same instant run in the order they were posted, which on a manual clock
        // is what keeps a close behind its reward.
        auto next = std::min_element(jobs_.begin(), jobs_.end(), [](const Job& a, const Job& b) {
            return a.due != b.due ? a.due < b.due : a.order < b.order;
        });
        if (const auto due = next->due; due > nowLocked()) {  // a copy: the list may grow while waiting
            waitingForLater_ = true;
            idle_.notify_all();
            if (clock_ == Clock::Manual)
                wake_.wait(lock);  // until the clock is moved or more work comes
            else
                wake_.wait_until(lock, due);
            waitingForLater_ = false;
            continue;
        }
        // Moved out and erased before unlocking, because a post() during the job may grow jobs_
        // and leave `next` dangling.
        auto fn = std::move(next->fn);
        jobs_.erase(next);
        // Set before the unlock, so that waitIdle() does not take an empty list for idle while the
        // job runs.
        busy_ = true;
        // Jobs call drawLoad(), toMain() and the like, which lock mutex_ themselves.
        lock.unlock();
        try {
            fn();
        } catch (...) {
            engine::logError("Ad sandbox " + network_ + ": a network job failed");
        }
        lock.lock();
        busy_ = false;
        if (jobs_.empty()) idle_.notify_all();
        // Wakes a waiting replay even if the job queued nothing, so it can see that no more is
        // coming.
        changed_.notify_all();
    }
}

#endif

// ---- the network

SandboxNetwork::SandboxNetwork(engine::World& world, std::string name, NetworkConfig config, Server::Clock clock)
    : world_(world), server_(std::move(name), config, clock) {}

// A world without a slot and a slot without a screen both give nullptr.
IAdScreen* SandboxNetwork::screen() const {
    const AdScreenSlot* slot = world_.findService<AdScreenSlot>();
    return slot ? slot->current() : nullptr;
}

std::size_t SandboxNetwork::handOver() {
    engine::AnswerTape* tape = world_.findService<engine::AnswerTape>();
    return server_.dispatch(tape);
}

ShowResult SandboxNetwork::showFullScreen(FullScreenShow show) {
    // Drawn before the screen is looked up, so a failure rate of 1 gives ShowFailure even with no
    // screen attached.
    if (server_.drawShowFailure()) return ShowResult::ShowFailure;
    IAdScreen* s = screen();
    if (!s) return ShowResult::NoScreen;
    auto token = server_.token();
    IAdScreen::Callbacks cb;
    // Wrapped only when set: a wrapper around an empty function would look callable and throw when
    // called.
    if (show.completed)
        cb.completed = [owner = show.owner, token, fn = std::move(show.completed)] {
            // Holds the ad for the length of the call, even if the handler drops the last other
            // reference to it.
            auto keep = owner.lock();
            if (keep && !token.expired()) fn();
        };
    if (show.closed)
        cb.closed = [owner = show.owner, token, fn = std::move(show.closed)](bool completed) {
            auto keep = owner.lock();
            if (keep && !token.expired()) fn(completed);
        };
    return s->presentFullScreen(show.ad, std::move(cb)) ? ShowResult::Shown : ShowResult::ScreenBusy;
}

}  // namespace zavtik::sandbox
