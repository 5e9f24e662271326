#include "services/ads_sandbox_common.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>

#include "engine/core/log.h"

#ifndef ZV_SOURCE_DIR
#define ZV_SOURCE_DIR "."
#endif

namespace zavtik::sandbox {

// ---- settings

namespace {
double clamp01(double v) { return std::clamp(v, 0.0, 1.0); }

void applyJson(NetworkConfig& c, const nlohmann::json& j) {
    if (!j.is_object()) throw std::runtime_error("a network's settings must be an object");
    auto num = [&](const char* key, double& out) {
        if (!j.contains(key)) return;
        if (!j.at(key).is_number()) throw std::runtime_error(std::string(key) + " must be a number");
        out = j.at(key).get<double>();
    };
    num("fill", c.fillRate);
    num("latency", c.latencySeconds);
    num("networkError", c.networkErrorRate);
    num("showFailure", c.showFailureRate);
    num("interstitialSeconds", c.interstitialSeconds);
    num("rewardedSeconds", c.rewardedSeconds);
    if (j.contains("seed")) {
        if (!j.at("seed").is_number_unsigned()) throw std::runtime_error("seed must be a whole number");
        c.seed = j.at("seed").get<std::uint32_t>();
    }
    c.fillRate = clamp01(c.fillRate);
    c.networkErrorRate = clamp01(c.networkErrorRate);
    c.showFailureRate = clamp01(c.showFailureRate);
    c.latencySeconds = std::max(0.0, c.latencySeconds);
    c.interstitialSeconds = std::max(0.0, c.interstitialSeconds);
    c.rewardedSeconds = std::max(0.0, c.rewardedSeconds);
}

void applyEnv(NetworkConfig& c) {
    auto env = [](const char* name, double& out, bool unit) {
        const char* v = std::getenv(name);
        if (!v || !*v) return;
        char* end = nullptr;
        double d = std::strtod(v, &end);
        if (end == v || *end) {
            engine::logError(std::string("Ad sandbox: ") + name + " is not a number: " + v);
            return;
        }
        out = unit ? clamp01(d) : std::max(0.0, d);
    };
    env("ZAVTIK_ADS_FILL", c.fillRate, true);
    env("ZAVTIK_ADS_LATENCY", c.latencySeconds, false);
    env("ZAVTIK_ADS_NETWORK_ERROR", c.networkErrorRate, true);
    env("ZAVTIK_ADS_SHOW_FAILURE", c.showFailureRate, true);
}
}  // namespace

SandboxConfig parseSandboxConfig(const std::string& jsonText) {
    nlohmann::json j;
    try {
        j = nlohmann::json::parse(jsonText);
    } catch (const nlohmann::json::exception& e) {
        throw std::runtime_error(std::string("not JSON: ") + e.what());
    }
    if (!j.is_object()) throw std::runtime_error("the top level must be an object");
    SandboxConfig c;
    if (j.contains("default")) {
        applyJson(c.admob, j.at("default"));
        c.fb = c.ravlo = c.admob;
    }
    for (auto [key, net] : {std::pair{"admob", &c.admob}, std::pair{"fb", &c.fb}, std::pair{"ravlo", &c.ravlo}}) {
        if (!j.contains(key)) continue;
        try {
            applyJson(*net, j.at(key));
        } catch (const std::exception& e) {
            throw std::runtime_error(std::string(key) + ": " + e.what());
        }
    }
    return c;
}

std::string sandboxConfigPath() {
    if (const char* p = std::getenv("ZAVTIK_ADS_CONFIG"); p && *p) return p;
    if (const char* d = std::getenv("ZAVTIK_DATA"); d && *d) return std::string(d) + "/ads_sandbox.json";
    return std::string(ZV_SOURCE_DIR) + "/data/ads_sandbox.json";
}

SandboxConfig loadSandboxConfig() {
    SandboxConfig c;
    const std::string path = sandboxConfigPath();
    if (std::ifstream in(path); in) {
        std::stringstream text;
        text << in.rdbuf();
        try {
            c = parseSandboxConfig(text.str());
        } catch (const std::exception& e) {
            engine::logError(path + ": " + e.what());
            c = SandboxConfig{};
        }
    }
    for (auto* n : {&c.admob, &c.fb, &c.ravlo}) applyEnv(*n);
    return c;
}

// ---- the screen

namespace {
IAdScreen*& screenSlot() {
    static IAdScreen* s = nullptr;
    return s;
}
}  // namespace
IAdScreen* CurrentAdScreen() { return screenSlot(); }
void SetAdScreen(IAdScreen* screen) { screenSlot() = screen; }

// ---- the server

#ifndef __EMSCRIPTEN__  // the browser's server runs on the main loop: ads_sandbox_server_web.cpp
Server::Server(std::string network, NetworkConfig config)
    : network_(std::move(network)), config_(config), workerRng_(config.seed), mainRng_(config.seed ^ 0x9e3779b9u) {
    worker_ = std::thread([this] { run(); });
}

Server::~Server() {
    token_.reset();
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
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
    mainRng_.seed(config.seed ^ 0x9e3779b9u);
}

void Server::afterLatency(std::function<void()> job) { post(config().latencySeconds, std::move(job)); }

void Server::post(double delaySeconds, std::function<void()> job) {
    {
        std::lock_guard lock(mutex_);
        auto due = std::chrono::steady_clock::now() +
                   std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                       std::chrono::duration<double>(std::max(0.0, delaySeconds)));
        jobs_.push_back({due, ++order_, std::move(job)});
    }
    wake_.notify_all();
}

void Server::toMain(const LifeRef& life, std::function<void()> fn) {
    std::lock_guard lock(mutex_);
    mainQueue_.push_back({life, std::move(fn)});
}

std::size_t Server::dispatch() {
#ifdef __EMSCRIPTEN__
    run();  // the network's jobs that are due, as the worker would have run them by now
#endif
    std::vector<MainItem> items;
    {
        std::lock_guard lock(mutex_);
        items.swap(mainQueue_);
    }
    std::size_t ran = 0;
    for (auto& item : items) {
        if (item.life && !item.life->alive) continue;
        ++ran;
        try {
            item.fn();
        } catch (const std::exception& e) {
            engine::logError("Ad sandbox " + network_ + ": an event handler failed: " + e.what());
        } catch (...) {
            engine::logError("Ad sandbox " + network_ + ": an event handler failed");
        }
    }
    return ran;
}

void Server::deliverHere(const LifeRef& life, const std::function<void()>& fn) {
    std::lock_guard lock(delivery_);
    if (life && !life->alive) return;
    try {
        fn();
    } catch (...) {
        engine::logError("Ad sandbox " + network_ + ": an event handler failed on the network's thread");
    }
}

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
#endif

LoadOutcome Server::drawLoad() {
    std::lock_guard lock(mutex_);
    const NetworkConfig& c = config_;
    std::uniform_real_distribution<double> u(0.0, 1.0);
    if (c.networkErrorRate > 0 && u(workerRng_) < c.networkErrorRate) return LoadOutcome::NetworkError;
    if (c.fillRate >= 1.0) return LoadOutcome::Filled;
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
void Server::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        if (stop_) return;
        if (jobs_.empty()) {
            idle_.notify_all();
            wake_.wait(lock);
            continue;
        }
        auto next = std::min_element(jobs_.begin(), jobs_.end(), [](const Job& a, const Job& b) {
            return a.due != b.due ? a.due < b.due : a.order < b.order;
        });
        if (const auto due = next->due; due > std::chrono::steady_clock::now()) {  // a copy: the list may grow while waiting
            wake_.wait_until(lock, due);
            continue;
        }
        auto fn = std::move(next->fn);
        jobs_.erase(next);
        busy_ = true;
        lock.unlock();
        try {
            fn();
        } catch (...) {
            engine::logError("Ad sandbox " + network_ + ": a network job failed");
        }
        lock.lock();
        busy_ = false;
        if (jobs_.empty()) idle_.notify_all();
    }
}

#endif

}  // namespace zavtik::sandbox
