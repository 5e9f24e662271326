/*
 * Plays the Ravlo network with placements as plain strings and listeners as raw pointers. Each
 * listener gets a life token, and requests and queued callbacks carry it, so Forget() can silence
 * a listener before it is destroyed. Load fills loaded_, Show takes from it or asks the network
 * first, and both ways meet in present(). One showing_ flag covers all placements, from a
 * successful present() until the screen reports the close. The banner keeps its own state and a
 * single slot.
 */
#include "services/ads_sandbox_ravlo.h"

#include "engine/core/log.h"

namespace zavtik::sandbox {

RavloSandbox::RavloSandbox(engine::World& world, NetworkConfig config) : SandboxNetwork(world, "Ravlo", config) {
    // One id serves every banner placement, so HideBanner takes down whatever ShowBanner last put
    // up.
    bannerId_ = server().nextId();
}

// The screen is not touched here: a world's networks go after its objects, the overlay with them.
RavloSandbox::~RavloSandbox() { alive_.reset(); }

// The same listener gets the same token on every call until it is forgotten. A null listener has a
// null token, so callbacks must test the pointer themselves.
LifeRef RavloSandbox::lifeOf(const void* listener) {
    if (!listener) return nullptr;
    auto& life = listeners_[listener];
    if (!life) life = std::make_shared<Life>();
    return life;
}

void RavloSandbox::Forget(const void* listener) {
    auto it = listeners_.find(listener);
    if (it == listeners_.end()) return;
    // Kill before erasing: pending callbacks hold their own references to the token, so dropping
    // the map entry alone would not stop them. A later listener at the same address then starts
    // with a fresh token.
    server().kill(it->second);
    listeners_.erase(it);
}

void RavloSandbox::Initialize(const std::string& gameId, bool, ravlo::IInitListener* listener) {
    LifeRef life = lifeOf(listener);
    Server* s = &server();
    const bool ok = !gameId.empty();
    s->afterLatency([s, life, listener, ok] {
        s->toMain(life, [listener, ok] {
            if (!listener) return;
            if (ok)
                listener->OnInitComplete();
            else
                listener->OnInitFailed(ravlo::InitError::InvalidArgument, "Game id is empty");
        });
    });
}

// A request to the network; `answer` runs on the main thread while the network lives.
void RavloSandbox::ask(const LifeRef& life, std::function<void(LoadOutcome)> answer) {
    // The answers capture this, so they may run only while alive_ exists; a weak reference lets
    // the destructor end that at once.
    std::weak_ptr<int> alive = alive_;
    server().request(life, [alive, answer = std::move(answer)](LoadOutcome outcome) {
        if (!alive.expired()) answer(outcome);
    });
}

void RavloSandbox::Load(const std::string& placementId, ravlo::ILoadListener* listener) {
    ask(lifeOf(listener), [this, listener, placementId](LoadOutcome outcome) {
        if (outcome == LoadOutcome::Filled) {
            // A set, so loading a placement twice still gives one show. A failed load leaves an
            // earlier fill in place.
            loaded_.insert(placementId);
            if (listener) listener->OnLoaded(placementId);
        } else if (listener) {
            listener->OnLoadFailed(placementId,
                                   outcome == LoadOutcome::NoFill ? ravlo::LoadError::NoFill
                                                                  : ravlo::LoadError::InternalError,
                                   outcome == LoadOutcome::NoFill ? "No fill" : "Network error");
        }
    });
}

void RavloSandbox::Show(const std::string& placementId, ravlo::IShowListener* listener) {
    ++shows_;
    lastShown_ = placementId;
    LifeRef life = lifeOf(listener);
    if (showing_) {
        server().toMain(life, [listener, placementId] {
            if (listener) listener->OnShowFailure(placementId, ravlo::ShowError::AlreadyShowing, "An ad is showing");
        });
        return;
    }
    if (loaded_.count(placementId)) {
        present(placementId, listener, life);
        return;
    }
    // Not loaded: the network is asked now, and the answer decides.
    ask(life, [this, listener, placementId, life](LoadOutcome outcome) {
        if (outcome == LoadOutcome::Filled) {
            present(placementId, listener, life);
        } else if (listener) {
            listener->OnShowFailure(placementId,
                                    outcome == LoadOutcome::NoFill ? ravlo::ShowError::NotReady
                                                                   : ravlo::ShowError::NoConnection,
                                    outcome == LoadOutcome::NoFill ? "No fill" : "Network error");
        }
    });
}

// Main thread.
void RavloSandbox::present(const std::string& placementId, ravlo::IShowListener* listener, const LifeRef& life) {
    auto fail = [&](ravlo::ShowError e, const char* message) {
        if (listener) listener->OnShowFailure(placementId, e, message);
    };
    // Checked again because another ad may have gone up while Show() waited for the network's
    // answer.
    if (showing_) return fail(ravlo::ShowError::AlreadyShowing, "An ad is showing");
    // The name alone decides, and case matters: "Rewarded_Android" runs for rewardedSeconds, while
    // "rewarded_android" counts as an interstitial.
    const bool rewarded = placementId.find("Rewarded") != std::string::npos;
    const NetworkConfig c = server().config();
    FullScreenShow show{{"Ravlo", rewarded ? "Rewarded" : "Interstitial", placementId,
                         rewarded ? c.rewardedSeconds : c.interstitialSeconds, rewarded},
                        alive_,
                        {},
                        {}};
    show.closed = [this, life, listener, placementId](bool completed) {
        // Cleared before the outcome is posted, so a listener that asks for another ad from
        // OnShowComplete is not refused because of this one.
        showing_ = false;
        const auto state = completed ? ravlo::CompletionState::Completed : ravlo::CompletionState::Skipped;
        server().onWorker(life, [listener, placementId, state] {  // the outcome comes from the network's thread
            if (listener) listener->OnShowComplete(placementId, state);
        });
    };
    switch (showFullScreen(std::move(show))) {
        case ShowResult::Shown: break;
        case ShowResult::ShowFailure: return fail(ravlo::ShowError::InternalError, "Show failure");
        case ShowResult::NoScreen: return fail(ravlo::ShowError::InternalError, "No screen to show on");
        case ShowResult::ScreenBusy: return fail(ravlo::ShowError::AlreadyShowing, "An ad is showing");
    }
    // Reached only when the ad is up. A refused show returns above and keeps its loaded_ entry, so
    // the next Show() needs no new request.
    showing_ = true;
    loaded_.erase(placementId);
    if (listener) listener->OnShowStart(placementId);
}

void RavloSandbox::LoadBanner(const std::string& placementId, ravlo::BannerLoadOptions options) {
    // The answer comes after this call has returned, so the options move to shared storage that it
    // keeps alive.
    auto opts = std::make_shared<ravlo::BannerLoadOptions>(std::move(options));
    ask(nullptr, [this, opts, placementId](LoadOutcome outcome) {
        if (outcome == LoadOutcome::Filled) {
            bannerLoaded_ = true;
            bannerPlacement_ = placementId;
            if (opts->loadCallback) opts->loadCallback();
        } else if (opts->errorCallback) {
            opts->errorCallback(outcome == LoadOutcome::NoFill ? "No fill" : "Network error");
        }
    });
}

void RavloSandbox::ShowBanner(const std::string& placementId) {
    // Only the placement loaded last can be shown; a request for any other is ignored without a
    // callback.
    if (!bannerLoaded_ || placementId != bannerPlacement_) return;
    if (IAdScreen* s = screen()) s->showBanner(bannerId_, "Ravlo", placementId);
    bannerOnScreen_ = true;
}

void RavloSandbox::HideBanner(bool destroy) {
    if (bannerOnScreen_)
        if (IAdScreen* s = screen()) s->hideBanner(bannerId_);
    bannerOnScreen_ = false;
    // Without destroy the banner stays loaded and ShowBanner can bring it back; with it,
    // LoadBanner must succeed again first.
    if (destroy) bannerLoaded_ = false;
}

}  // namespace zavtik::sandbox
