/*
 * Runs a network that is addressed by placement id and answers through listener pointers. Loads
 * and initialization wait on the server's worker and report on the main thread; a fill puts the
 * placement in loaded_, and a show that starts takes it out. The end of a show is reported from
 * the worker instead. Listeners are not owned: each has a life token that travels with its pending
 * calls, and Forget() must run before a listener is destroyed. Jobs that use this object also
 * carry a weak copy of alive_ and stop when it has expired.
 */
#include "services/ads_sandbox_ravlo.h"

#include "engine/core/log.h"

namespace zavtik::sandbox {

// One id is reserved for good, so whichever placement is shown, the screen sees the same banner.
RavloSandbox::RavloSandbox(NetworkConfig config) : server_("Ravlo", config) { bannerId_ = server_.nextId(); }

// The screen is not touched here: the process's networks go at exit, after the game's world.
RavloSandbox::~RavloSandbox() { alive_.reset(); }

// A listener address keeps one token across all its calls, so Forget() can cancel everything
// pending for it together. A null listener gets no token, which is why the callbacks also test the
// pointer.
LifeRef RavloSandbox::lifeOf(const void* listener) {
    if (!listener) return nullptr;
    auto& life = listeners_[listener];
    if (!life) life = std::make_shared<Life>();
    return life;
}

void RavloSandbox::Forget(const void* listener) {
    auto it = listeners_.find(listener);
    if (it == listeners_.end()) return;
    // Killing the token matters more than erasing the entry: queued jobs hold their own reference
    // to it and would otherwise still call the listener. A new listener at the same address later
    // gets a fresh token, while old jobs keep the dead one.
    server_.kill(it->second);
    listeners_.erase(it);
}

void RavloSandbox::Initialize(const std::string& gameId, bool testMode, ravlo::IInitListener* listener) {
    initialized_ = true;
    testMode_ = testMode;
    LifeRef life = lifeOf(listener);
    Server* s = &server_;
    // The empty id is the sole cause of failure here; no outcome is drawn, so the configured error
    // rate does not affect initialization.
    const bool ok = !gameId.empty();
    server_.afterLatency([s, life, listener, ok] {
        s->toMain(life, [listener, ok] {
            if (!listener) return;
            if (ok)
                listener->OnInitComplete();
            else
                listener->OnInitFailed(ravlo::InitError::InvalidArgument, "Game id is empty");
        });
    });
}

void RavloSandbox::Load(const std::string& placementId, ravlo::ILoadListener* listener) {
    LifeRef life = lifeOf(listener);
    Server* s = &server_;
    std::weak_ptr<int> alive = alive_;
    server_.afterLatency([this, s, life, listener, placementId, alive] {
        const LoadOutcome outcome = s->drawLoad();
        // Recording the fill rides on the listener's token too, so forgetting the listener before
        // the answer drops the load with it.
        s->toMain(life, [this, listener, placementId, outcome, alive] {
            if (alive.expired()) return;
            if (outcome == LoadOutcome::Filled) {
                // Loading the same placement twice before a show still leaves one entry, good for
                // one presentation.
                loaded_.insert(placementId);
                if (listener) listener->OnLoaded(placementId);
            } else if (listener) {
                listener->OnLoadFailed(placementId,
                                       outcome == LoadOutcome::NoFill ? ravlo::LoadError::NoFill
                                                                      : ravlo::LoadError::InternalError,
                                       outcome == LoadOutcome::NoFill ? "No fill" : "Network error");
            }
        });
    });
}

void RavloSandbox::Show(const std::string& placementId, ravlo::IShowListener* listener) {
    ++shows_;
    lastShown_ = placementId;
    LifeRef life = lifeOf(listener);
    if (showing_) {
        // Queued, so this refusal arrives at a later dispatch. With a loaded placement, present()
        // calls the listener directly, and OnShowStart or OnShowFailure comes before Show()
        // returns.
        server_.toMain(life, [listener, placementId] {
            if (listener) listener->OnShowFailure(placementId, ravlo::ShowError::AlreadyShowing, "An ad is showing");
        });
        return;
    }
    if (loaded_.count(placementId)) {
        present(placementId, listener, life);
        return;
    }
    // Not loaded: the network is asked now, and the answer decides.
    Server* s = &server_;
    std::weak_ptr<int> alive = alive_;
    server_.afterLatency([this, s, life, listener, placementId, alive] {
        const LoadOutcome outcome = s->drawLoad();
        s->toMain(life, [this, listener, placementId, outcome, alive, life] {
            if (alive.expired()) return;
            if (outcome == LoadOutcome::Filled) {
                // The fill goes straight to the screen without entering loaded_, so if the
                // presentation fails nothing is kept for the next Show().
                present(placementId, listener, life);
            } else if (listener) {
                listener->OnShowFailure(placementId,
                                        outcome == LoadOutcome::NoFill ? ravlo::ShowError::NotReady
                                                                       : ravlo::ShowError::NoConnection,
                                        outcome == LoadOutcome::NoFill ? "No fill" : "Network error");
            }
        });
    });
}

// Main thread.
void RavloSandbox::present(const std::string& placementId, ravlo::IShowListener* listener, const LifeRef& life) {
    auto fail = [&](ravlo::ShowError e, const char* message) {
        if (listener) listener->OnShowFailure(placementId, e, message);
    };
    // Tested again because a show that waited for its answer may find that another one started
    // meanwhile.
    if (showing_) return fail(ravlo::ShowError::AlreadyShowing, "An ad is showing");
    if (server_.drawShowFailure()) return fail(ravlo::ShowError::InternalError, "Show failure");
    IAdScreen* screen = CurrentAdScreen();
    if (!screen) return fail(ravlo::ShowError::InternalError, "No screen to show on");
    // The placement id decides the kind, and case counts: with the default settings
    // "Rewarded_Main" runs 5 seconds as a rewarded ad, while "rewarded_main" runs 3 as an
    // interstitial.
    const bool rewarded = placementId.find("Rewarded") != std::string::npos;
    const NetworkConfig c = server_.config();
    Server* s = &server_;
    std::weak_ptr<int> alive = alive_;
    IAdScreen::Callbacks cb;
    // The result comes with the close for both kinds, so cb.completed stays empty. Expiry is
    // tested before any member is touched, as the screen may hold this callback longer than the
    // network lives.
    cb.closed = [this, s, alive, life, listener, placementId](bool completed) {
        if (alive.expired()) return;
        // Cleared before the outcome is posted, so a new Show() can start before the listener
        // hears how this one ended.
        showing_ = false;
        const auto state = completed ? ravlo::CompletionState::Completed : ravlo::CompletionState::Skipped;
        s->post(0, [s, life, listener, placementId, state] {  // the outcome comes from the network's thread
            s->deliverHere(life, [&] {
                if (listener) listener->OnShowComplete(placementId, state);
            });
        });
    };
    // The screen can refuse even though showing_ is false, since that flag covers this network's
    // ads alone.
    if (!screen->presentFullScreen({"Ravlo", rewarded ? "Rewarded" : "Interstitial", placementId,
                                    rewarded ? c.rewardedSeconds : c.interstitialSeconds, rewarded},
                                   cb))
        return fail(ravlo::ShowError::AlreadyShowing, "An ad is showing");
    showing_ = true;
    loaded_.erase(placementId);
    // Comes last, so a Show() made from inside OnShowStart finds showing_ set and is refused.
    if (listener) listener->OnShowStart(placementId);
}

void RavloSandbox::LoadBanner(const std::string& placementId, ravlo::BannerLoadOptions options) {
    ++bannerLoads_;
    Server* s = &server_;
    std::weak_ptr<int> alive = alive_;
    // Shared so that both lambdas use one set of options, which outlives this call.
    auto opts = std::make_shared<ravlo::BannerLoadOptions>(std::move(options));
    server_.afterLatency([this, s, alive, opts, placementId] {
        const LoadOutcome outcome = s->drawLoad();
        // Banner loads have no listener and so no token; Forget() cannot cancel them, and alive is
        // their guard.
        s->toMain(nullptr, [this, alive, opts, placementId, outcome] {
            if (alive.expired()) return;
            if (outcome == LoadOutcome::Filled) {
                bannerLoaded_ = true;
                // A new fill replaces the previous placement, which ShowBanner() then ignores. A
                // banner already on screen is left there.
                bannerPlacement_ = placementId;
                if (opts->loadCallback) opts->loadCallback();
            } else if (opts->errorCallback) {
                opts->errorCallback(outcome == LoadOutcome::NoFill ? "No fill" : "Network error");
            }
        });
    });
}

void RavloSandbox::ShowBanner(const std::string& placementId) {
    if (!bannerLoaded_ || placementId != bannerPlacement_) return;
    if (IAdScreen* screen = CurrentAdScreen()) screen->showBanner(bannerId_, "Ravlo", placementId);
    bannerOnScreen_ = true;
}

void RavloSandbox::HideBanner(bool destroy) {
    if (bannerOnScreen_)
        if (IAdScreen* screen = CurrentAdScreen()) screen->hideBanner(bannerId_);
    bannerOnScreen_ = false;
    // Without destroy the banner stays loaded and ShowBanner() can bring it back; with it, a new
    // LoadBanner() has to fill first.
    if (destroy) bannerLoaded_ = false;
}

}  // namespace zavtik::sandbox
