#pragma once
// The game's remote configuration service: one fetch with a user and an app attribute record,
// a completion event telling where the values came from, and typed reads by key with defaults.
//
// The app sets the implementation (SetCurrentRemoteConfig); game code calls
// CurrentRemoteConfig(). Fetches run in the background; finished work is handed over on the
// main thread by Update(), which the game calls once per frame, and only there is
// FetchCompleted raised. With nothing set, a stand-in answers every fetch with the defaults
// origin at the next Update().
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/delegate.h"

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

inline const char* originName(ConfigOrigin origin) {
    switch (origin) {
        case ConfigOrigin::Default: return "defaults";
        case ConfigOrigin::Cached: return "cached";
        case ConfigOrigin::Remote: return "remote";
    }
    return "unknown";
}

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
inline IRemoteConfig*& currentRemoteConfigSlot() {
    static IRemoteConfig* current = nullptr;
    return current;
}
}  // namespace detail

inline IRemoteConfig& CurrentRemoteConfig() {
    static detail::NoRemoteConfig none;
    IRemoteConfig* s = detail::currentRemoteConfigSlot();
    return s ? *s : none;
}
// Not owned; it must outlive its use. nullptr goes back to the stand-in.
inline void SetCurrentRemoteConfig(IRemoteConfig* service) { detail::currentRemoteConfigSlot() = service; }

}  // namespace zavtik
