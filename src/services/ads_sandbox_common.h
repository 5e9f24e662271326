#pragma once
// What the three sandbox ad networks share: their settings (fill, latency, failures, how long
// a test ad runs), the screen they show test ads on (the game's overlay implements it and
// attaches itself to the world's AdScreenSlot), the server that stands in for a network's back
// end, and the one way a network puts a full-screen test ad up (SandboxNetwork::showFullScreen).
//
// A server owns one worker thread. Loads and presentations are posted to it with their
// latency; when one is due the worker draws the outcome and hands the event to the main
// thread through the server's queue (dispatch(), called once per frame through the SDK's
// DispatchEvents) or, for reward events, raises it on the worker itself, as real SDKs may.
// The only locks are inside the server; an ad object's life token is checked under the
// delivery lock, so once an ad is destroyed none of its events is raised, on any thread.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/answer_tape.h"
#include "engine/core/world.h"

namespace zavtik::sandbox {

struct NetworkConfig {
    double fillRate = 1.0;          // share of requests that get an ad
    double latencySeconds = 0.3;    // from a request to its answer
    double networkErrorRate = 0.0;  // share of requests that fail with a network error
    double showFailureRate = 0.0;   // share of presentations that fail
    double interstitialSeconds = 3.0;
    double rewardedSeconds = 5.0;   // a rewarded ad pays when its countdown completes
    std::uint32_t seed = 1;         // the network's own outcomes; the game's generator is never used
};

struct SandboxConfig {
    NetworkConfig admob;
    NetworkConfig fb;
    NetworkConfig ravlo;
};

// data/ads_sandbox.json ("admob", "fb", "ravlo" objects with fill, latency, networkError,
// showFailure, interstitialSeconds, rewardedSeconds, seed; a "default" object applies to all
// three first), then the environment: ZAVTIK_ADS_FILL, ZAVTIK_ADS_LATENCY,
// ZAVTIK_ADS_NETWORK_ERROR, ZAVTIK_ADS_SHOW_FAILURE override every network. The file is
// ZAVTIK_ADS_CONFIG when set, else ads_sandbox.json in ZAVTIK_DATA, else the source data dir.
// The file is read with the bounded JSON reader. A missing file gives the defaults; one that is
// not a JSON object (truncated, empty, too deep, too large) is logged and gives the defaults;
// a field of the wrong type or out of its range (shares 0 to 1, latency 0 to 60 s, countdowns
// 0 to 600 s, seed 32 bits) is logged with the file and field and keeps its default; unknown
// fields are logged and ignored.
SandboxConfig loadSandboxConfig();
// Throws engine::data::JsonError (naming `file`) when the text is not a JSON object.
SandboxConfig parseSandboxConfig(const std::string& jsonText, const std::string& file = "ads_sandbox.json");
std::string sandboxConfigPath();

// The screen test ads appear on. Main thread only.
class IAdScreen {
public:
    struct FullScreenAd {
        std::string network;  // "AdMob", "Fb", "Ravlo"
        std::string kind;     // "Interstitial", "Rewarded", "Rewarded video"
        std::string unitId;
        double seconds = 3;
        bool rewarded = false;
    };
    struct Callbacks {
        std::function<void()> completed;             // the countdown ran out
        std::function<void(bool completed)> closed;  // the player closed it
    };
    virtual ~IAdScreen() = default;
    // False when nothing could be shown (another ad is up).
    virtual bool presentFullScreen(const FullScreenAd& ad, Callbacks callbacks) = 0;
    virtual void showBanner(std::uint64_t id, const std::string& network, const std::string& unitId) = 0;
    virtual void hideBanner(std::uint64_t id) = 0;
};
// The world's ad screen: the screen test ads go on while one is attached (the game's overlay
// attaches itself while it is on). Without one, presentations fail. Main thread only.
class AdScreenSlot {
public:
    IAdScreen* current() const { return screen_; }
    void attach(IAdScreen& screen) { screen_ = &screen; }
    // Takes `screen` off, if it is the one attached.
    void detach(const IAdScreen& screen) {
        if (screen_ == &screen) screen_ = nullptr;
    }

private:
    IAdScreen* screen_ = nullptr;  // not owned: a screen detaches itself before it goes
};
// The world's ad screen slot, made empty on first use.
inline AdScreenSlot& AdScreenOf(engine::World& world) { return world.serviceOr<AdScreenSlot>(); }

// An ad object's life: false once destroyed or disposed.
struct Life {
    bool alive = true;  // read and written under the server's delivery lock, or on the main thread
};
using LifeRef = std::shared_ptr<Life>;

enum class LoadOutcome { Filled, NoFill, NetworkError };

class Server {
public:
    // What the jobs fall due by: the steady clock, or a clock a test moves by hand (advance()).
    enum class Clock { Steady, Manual };

    Server(std::string network, NetworkConfig config, Clock clock = Clock::Steady);
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    NetworkConfig config() const;
    void setConfig(const NetworkConfig& config);

    // Runs job on the worker after the network's latency (0 delay: as soon as it can).
    void afterLatency(std::function<void()> job);
    void post(double delaySeconds, std::function<void()> job);
    // A request to the network's back end: after the latency its outcome is drawn on the
    // worker (one the network refuses unread, `valid` false, is a network error without a
    // draw), and `answer` gets it at dispatch() while `life` is alive (no life: always).
    void request(const LifeRef& life, std::function<void(LoadOutcome)> answer, bool valid = true);
    // Any thread: queues fn for the main thread; it runs at dispatch() while `life` is alive.
    void toMain(const LifeRef& life, std::function<void()> fn);
    // Queues fn for the main thread from the worker, so behind what the worker delivers first
    // (a close behind the reward of the same ad).
    void toMainBehindWorker(const LifeRef& life, std::function<void()> fn);
    // Runs fn on the worker as soon as it can, under the delivery lock while `life` is alive
    // (a reward event, which real networks raise on their own thread).
    void onWorker(const LifeRef& life, std::function<void()> fn);
    // Main thread: runs what is queued for it, in order; returns how many ran. With a tape
    // that records, each hand-over is noted; with one that replays, as many are handed over
    // as the recorded session took in this frame.
    std::size_t dispatch(engine::AnswerTape* tape = nullptr);
    // Worker: runs fn now under the delivery lock, if `life` is still alive.
    void deliverHere(const LifeRef& life, const std::function<void()>& fn);
    // Main thread: marks an ad object dead; waits for a delivery of it in progress.
    void kill(const LifeRef& life);
    // Blocks until nothing is waiting on the worker (tests: use with latency 0, or after
    // moving a manual clock past every job).
    void waitIdle();
    // Blocks until the worker waits for a job that is not due yet (tests: work posted now is
    // posted while it waits).
    void waitUntilWaitingForLater();
    // A manual clock moves on by `seconds`; the jobs due by then run.
    void advance(double seconds);
    // Outcome draws. Worker only.
    LoadOutcome drawLoad();
    // Main thread only.
    bool drawShowFailure();
    std::uint64_t nextId() { return ++ids_; }
    // Empty once the server is going away: callbacks held by the screen check it first.
    std::weak_ptr<int> token() const { return token_; }

private:
    using TimePoint = std::chrono::steady_clock::time_point;
    struct Job {
        TimePoint due;
        std::uint64_t order;
        std::function<void()> fn;
    };
    struct MainItem {
        LifeRef life;
        std::function<void()> fn;
    };
    void run();
    void takeRecorded(std::vector<MainItem>& items, std::size_t count);
    TimePoint nowLocked() const;  // mutex_ held

    std::string network_;
    mutable std::mutex mutex_;  // jobs, main queue, config, flags, the manual clock
    std::condition_variable wake_;
    std::condition_variable idle_;  // idle, or waiting for a later job
    std::condition_variable changed_;  // an event queued for the main thread, or a job done
    NetworkConfig config_;
    Clock clock_;
    TimePoint manualNow_{};
    std::vector<Job> jobs_;
    std::vector<MainItem> mainQueue_;
    std::vector<MainItem> spare_;  // main thread: the list dispatch() swaps with the queue
    std::uint64_t order_ = 0;
    bool busy_ = false;
    bool waitingForLater_ = false;
    bool stop_ = false;
    std::mutex delivery_;
    std::mt19937 workerRng_;
    std::mt19937 mainRng_;
    std::uint64_t ids_ = 0;
    std::shared_ptr<int> token_ = std::make_shared<int>(0);
    std::thread worker_;
};

// Why a full-screen test ad did not go up.
enum class ShowResult { Shown, ShowFailure, NoScreen, ScreenBusy };

// One full-screen test ad as a network hands it to the screen. The screen's calls reach
// `completed` and `closed` (main thread) only while `owner` lives and the network does.
struct FullScreenShow {
    IAdScreen::FullScreenAd ad;
    std::weak_ptr<const void> owner;
    std::function<void()> completed;             // the countdown ran out; none: not asked
    std::function<void(bool completed)> closed;  // the player closed it
};

// What each sandbox network is built on: its server, the world it shows test ads in (through
// the world's ad screen slot) and whose answer tape its hand-overs go through, and the counts
// tests read.
class SandboxNetwork {
public:
    SandboxNetwork(engine::World& world, std::string name, NetworkConfig config,
                   Server::Clock clock = Server::Clock::Steady);
    SandboxNetwork(const SandboxNetwork&) = delete;
    SandboxNetwork& operator=(const SandboxNetwork&) = delete;

    Server& server() { return server_; }
    // Waits for the network's thread, then raises what it queued; the count raised (tests).
    std::size_t settle() {
        server_.waitIdle();
        return handOver();
    }
    int adsCreated() const { return created_; }
    // The screen test ads go on now, or nullptr. Main thread.
    IAdScreen* screen() const;
    // The one way a network puts a full-screen test ad up: the show-failure draw, the screen,
    // the presentation. Main thread; what the network does on each outcome is its own.
    ShowResult showFullScreen(FullScreenShow show);

protected:
    ~SandboxNetwork() = default;
    // Main thread: raises what the network's thread queued (the SDK's DispatchEvents).
    std::size_t handOver();
    // A new ad object of this network for `id`, counted.
    template <class Ad>
    std::shared_ptr<Ad> make(const std::string& id) {
        ++created_;
        lastId_ = id;
        return std::make_shared<Ad>(*this, id);
    }
    const std::string& lastId() const { return lastId_; }

private:
    engine::World& world_;
    Server server_;
    int created_ = 0;
    std::string lastId_;
};

}  // namespace zavtik::sandbox
