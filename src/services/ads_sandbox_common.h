#pragma once
// What the three sandbox ad networks share: their settings (fill, latency, failures, how long
// a test ad runs), the screen they show test ads on (the game's overlay implements it), and
// the server that stands in for a network's back end.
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
// The screen in use, or nullptr (then presentations fail). Not owned.
IAdScreen* CurrentAdScreen();
void SetAdScreen(IAdScreen* screen);

// An ad object's life: false once destroyed or disposed.
struct Life {
    bool alive = true;  // read and written under the server's delivery lock, or on the main thread
};
using LifeRef = std::shared_ptr<Life>;

enum class LoadOutcome { Filled, NoFill, NetworkError };

class Server {
public:
    Server(std::string network, NetworkConfig config);
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    const std::string& network() const { return network_; }
    NetworkConfig config() const;
    void setConfig(const NetworkConfig& config);

    // Runs job on the worker after the network's latency (0 delay: as soon as it can).
    void afterLatency(std::function<void()> job);
    void post(double delaySeconds, std::function<void()> job);
    // Any thread: queues fn for the main thread; it runs at dispatch() while `life` is alive.
    void toMain(const LifeRef& life, std::function<void()> fn);
    // Main thread: runs what is queued for it, in order; returns how many ran.
    std::size_t dispatch();
    // Worker: runs fn now under the delivery lock, if `life` is still alive.
    void deliverHere(const LifeRef& life, const std::function<void()>& fn);
    // Main thread: marks an ad object dead; waits for a delivery of it in progress.
    void kill(const LifeRef& life);
    // Blocks until nothing is waiting on the worker (tests: use with latency 0).
    void waitIdle();
    // Outcome draws. Worker only.
    LoadOutcome drawLoad();
    // Main thread only.
    bool drawShowFailure();
    std::uint64_t nextId() { return ++ids_; }
    // Empty once the server is going away: callbacks held by the screen check it first.
    std::weak_ptr<int> token() const { return token_; }
    // The world whose answer tape this network reads (interim).
    const engine::World* world = nullptr;

private:
    struct Job {
        std::chrono::steady_clock::time_point due;
        std::uint64_t order;
        std::function<void()> fn;
    };
    struct MainItem {
        LifeRef life;
        std::function<void()> fn;
    };
    void run();
    void takeRecorded(std::vector<MainItem>& items, std::size_t count);

    std::string network_;
    mutable std::mutex mutex_;  // jobs, main queue, config, busy flag
    std::condition_variable wake_;
    std::condition_variable idle_;
    NetworkConfig config_;
    std::vector<Job> jobs_;
    std::vector<MainItem> mainQueue_;
    std::vector<MainItem> spare_;  // main thread: the list dispatch() swaps with the queue
    std::uint64_t order_ = 0;
    bool busy_ = false;
    bool stop_ = false;
    std::mutex delivery_;
    std::mt19937 workerRng_;
    std::mt19937 mainRng_;
    std::uint64_t ids_ = 0;
    std::shared_ptr<int> token_ = std::make_shared<int>(0);
    std::thread worker_;
};

}  // namespace zavtik::sandbox
