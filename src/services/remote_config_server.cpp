#include "services/remote_config_server.h"

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <memory>

#include "engine/core/log.h"
#include "services/remote_config_document.h"

namespace zavtik {

namespace {
constexpr const char* kHost = "127.0.0.1";  // never any other address
}

std::thread listenInBackground(httplib::Server& server) {
    auto ended = std::make_shared<std::atomic<bool>>(false);
    std::thread t([&server, ended] {
        server.listen_after_bind();
        *ended = true;
    });
    // stop() only takes effect once the accept loop runs.
    while (!server.is_running() && !*ended) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return t;
}

RemoteConfigServer::RemoteConfigServer(std::string file)
    : file_(std::move(file)), server_(std::make_unique<httplib::Server>()) {
    route();
}

RemoteConfigServer::~RemoteConfigServer() { stop(); }

void RemoteConfigServer::route() {
    auto answer = [this](const httplib::Request& req, httplib::Response& res) {
        ++requests_;
        {
            std::lock_guard lock(lastMutex_);
            lastBody_ = req.body;
        }
        auto text = readBoundedFile(file_, kConfigJsonLimits.maxBytes);
        if (!text) {
            engine::logError("Config server: cannot read " + file_ + " (or it is larger than " +
                             std::to_string(kConfigJsonLimits.maxBytes) + " bytes)");
            res.status = 500;
            res.set_content("{\"error\":\"no configuration file\"}", "application/json");
            return;
        }
        // Served as written, keys this version of the game does not know included (a newer
        // release may use them; the game applies what it knows key by key). What this version
        // would not take is logged for whoever edits the file.
        ConfigRead read = readConfigKeyByKey(*text);
        if (!read.values) {
            engine::logError("Config server: " + file_ + ": " + read.problem);
            res.status = 500;
            res.set_content("{\"error\":\"bad configuration file\"}", "application/json");
            return;
        }
        for (const auto& note : read.notes) engine::logInfo("Config server: " + file_ + ": " + note);
        res.status = 200;
        res.set_content(*text, "application/json");
    };
    server_->Post("/config", answer);
    server_->Get("/config", answer);
}

int RemoteConfigServer::start(int port) {
    if (thread_.joinable()) return port_;
    if (port == 0) {
        port_ = server_->bind_to_any_port(kHost);
    } else {
        port_ = server_->bind_to_port(kHost, port) ? port : -1;
    }
    if (port_ < 0) return -1;
    thread_ = listenInBackground(*server_);
    if (!server_->is_running()) {  // it could not listen
        thread_.join();
        port_ = -1;
    }
    return port_;
}

bool RemoteConfigServer::run(int port) {
    if (!server_->bind_to_port(kHost, port)) return false;
    port_ = port;
    return server_->listen_after_bind();
}

void RemoteConfigServer::stop() {
    server_->stop();
    if (thread_.joinable()) thread_.join();
}

std::string RemoteConfigServer::lastRequestBody() const {
    std::lock_guard lock(lastMutex_);
    return lastBody_;
}

}  // namespace zavtik
