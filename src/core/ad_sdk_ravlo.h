#pragma once
// What the Ravlo adapter calls: the network's SDK as the game sees it. Ads are placements
// named by the game; full-screen outcomes come back through listeners. One per world: the app
// provides an implementation in the world's service table; with none, a stand-in shows nothing
// and calls nothing.
//
// Threads: operations are called on the main thread. Listener callbacks may come on any
// thread: the sandbox calls OnShowComplete from its worker and everything else from
// DispatchEvents(), which the game calls once per frame on the main thread.
// Forget(listener): after it returns no callback reaches that listener any more.
#include <functional>
#include <string>

#include "engine/core/world.h"

namespace zavtik::ravlo {

enum class InitError { Unknown, InvalidArgument, InternalError };
enum class LoadError { Unknown, NoFill, InternalError, Timeout };
enum class ShowError { NotReady, NoConnection, InternalError, AlreadyShowing };
enum class CompletionState { Completed, Skipped, Unknown };
enum class BannerPosition { TopCenter, BottomCenter };

inline const char* ToString(CompletionState state);

class IInitListener {
public:
    virtual ~IInitListener() = default;
    virtual void OnInitComplete() = 0;
    virtual void OnInitFailed(InitError error, const std::string& message) = 0;
};

class ILoadListener {
public:
    virtual ~ILoadListener() = default;
    virtual void OnLoaded(const std::string& placementId) = 0;
    virtual void OnLoadFailed(const std::string& placementId, LoadError error, const std::string& message) = 0;
};

class IShowListener {
public:
    virtual ~IShowListener() = default;
    virtual void OnShowFailure(const std::string& placementId, ShowError error, const std::string& message) = 0;
    virtual void OnShowStart(const std::string& placementId) = 0;
    virtual void OnShowClick(const std::string& placementId) = 0;
    virtual void OnShowComplete(const std::string& placementId, CompletionState state) = 0;
};

struct BannerLoadOptions {
    std::function<void()> loadCallback;
    std::function<void(const std::string& message)> errorCallback;
};

class IRavloSdk {
public:
    virtual ~IRavloSdk() = default;
    virtual void Initialize(const std::string& gameId, bool testMode, IInitListener* listener) = 0;
    virtual void Load(const std::string& placementId, ILoadListener* listener) = 0;
    virtual void Show(const std::string& placementId, IShowListener* listener) = 0;
    virtual void SetBannerPosition(BannerPosition position) = 0;
    virtual void LoadBanner(const std::string& placementId, BannerLoadOptions options) = 0;
    virtual void ShowBanner(const std::string& placementId) = 0;
    virtual void HideBanner(bool destroy) = 0;
    // Drops every callback still owed to this listener (any of its roles).
    virtual void Forget(const void* listener) = 0;
    // Calls the callbacks waiting for the main thread. Main thread only.
    virtual void DispatchEvents() {}
};

namespace detail {
class NoRavloSdk final : public IRavloSdk {
public:
    void Initialize(const std::string&, bool, IInitListener*) override {}
    void Load(const std::string&, ILoadListener*) override {}
    void Show(const std::string&, IShowListener*) override {}
    void SetBannerPosition(BannerPosition) override {}
    void LoadBanner(const std::string&, BannerLoadOptions) override {}
    void ShowBanner(const std::string&) override {}
    void HideBanner(bool) override {}
    void Forget(const void*) override {}
};
}  // namespace detail

inline const char* ToString(CompletionState state) {
    switch (state) {
        case CompletionState::Completed: return "COMPLETED";
        case CompletionState::Skipped: return "SKIPPED";
        default: return "UNKNOWN";
    }
}

}  // namespace zavtik::ravlo

namespace zavtik {
// The world's Ravlo SDK; a stand-in that does nothing when the world was given none.
inline ravlo::IRavloSdk& RavloSdkOf(engine::World& world) {
    return world.serviceOr<ravlo::IRavloSdk, ravlo::detail::NoRavloSdk>();
}
}  // namespace zavtik
