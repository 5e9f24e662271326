#pragma once
// The game's remote configuration service: one fetch with a user and an app attribute record,
// a completion event telling where the values came from, and typed reads by key with defaults.
//
// The app provides the implementation into the world (world.provide<IRemoteConfig>); game code
// reaches it with RemoteConfigOf(world). Fetches run in the background; finished work is
// handed over on the main thread by Update(), which the game calls once per frame, and only
// there is FetchCompleted raised. In a world given none, a stand-in answers every fetch with
// the defaults origin at the next Update().
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/delegate.h"
#include "engine/core/world.h"

namespace zavtik {

// Sent with every fetch; plain values, all at zero unless the game fills them.
struct UserAttributes {
    bool expansionFlag = false;
};
struct AppAttributes {
    std::int32_t level = 0;
    std::int32_t score = 0;
    std::string appVersion;
};

// Where the current values come from: nothing loaded (every read gives its default), a copy
// kept from an earlier launch, or a response fetched in this launch.
enum class ConfigOrigin : std::int32_t { Default = 0, Cached = 1, Remote = 2 };

struct ConfigResponse {
    ConfigOrigin requestOrigin = ConfigOrigin::Default;
};

class IRemoteConfig {
public:
    virtual ~IRemoteConfig() = default;

    // Raised on the main thread (from Update) when a fetch has finished, either way.
    engine::Delegate<const ConfigResponse&> FetchCompleted;

    // Starts a fetch and returns at once.
    virtual void FetchConfigs(const UserAttributes& user, const AppAttributes& app) = 0;

    // The current configuration; a missing key, or one of another type, gives the default.
    virtual std::string GetString(std::string_view key, std::string_view fallback = {}) const = 0;
    virtual std::int32_t GetInt(std::string_view key, std::int32_t fallback = 0) const = 0;
    virtual bool GetBool(std::string_view key, bool fallback = false) const = 0;
    virtual ConfigOrigin Origin() const = 0;

    // Main thread, once per frame: hands over finished fetches and raises FetchCompleted.
    virtual void Update() = 0;
};

namespace detail {
class NoRemoteConfig final : public IRemoteConfig {
public:
    void FetchConfigs(const UserAttributes&, const AppAttributes&) override { ++pending_; }
    std::string GetString(std::string_view, std::string_view fallback) const override {
        return std::string(fallback);
    }
    std::int32_t GetInt(std::string_view, std::int32_t fallback) const override { return fallback; }
    bool GetBool(std::string_view, bool fallback) const override { return fallback; }
    ConfigOrigin Origin() const override { return ConfigOrigin::Default; }
    void Update() override {
        for (; pending_ > 0; --pending_) FetchCompleted.raise(ConfigResponse{ConfigOrigin::Default});
    }

private:
    int pending_ = 0;
};
}  // namespace detail

// The world's remote configuration; the stand-in when it was given none.
inline IRemoteConfig& RemoteConfigOf(engine::World& world) {
    return world.serviceOr<IRemoteConfig, detail::NoRemoteConfig>();
}

}  // namespace zavtik
