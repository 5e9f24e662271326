/*
 * Simulates AdMob on top of a Server that owns the network's jobs and the main-thread queue. A
 * load goes through startLoad: a delayed job draws the outcome, and toMain queues loaded() or
 * failed() for a later dispatch. Full-screen ads are handed to the current ad screen, whose
 * callbacks lead to the closing event and, for rewarded ads, the reward. An ad takes one LoadAd,
 * then Show once loaded; Destroy ends its life, which drops events still queued. Callbacks hold
 * ads weakly and so do not keep them alive.
 */
#include "services/ads_sandbox_admob.h"

#include "engine/core/log.h"

namespace zavtik::sandbox {

namespace {

// Checks the form only: a unit needs the ca-app-pub- prefix or a leading slash, so "/test/unit"
// passes and "banner" fails. A rejected unit still waits out the latency before its load fails.
bool validUnit(const std::string& unit) {
    return !unit.empty() && (unit.rfind("ca-app-pub-", 0) == 0 || unit.front() == '/');
}

std::string loadError(LoadOutcome o) { return o == LoadOutcome::NoFill ? "No fill" : "Network error"; }

// Loads an ad object once: the outcome is drawn on the network's thread, the answer raised
// on the main thread. onLoaded / onFailed run there while the object lives.
template <class Ad>
void startLoad(Server& server, const std::shared_ptr<Ad>& ad, const std::string& unit, const LifeRef& life) {
    std::weak_ptr<Ad> weak = ad;
    const bool valid = validUnit(unit);
    Server* s = &server;
    server.afterLatency([s, weak, life, valid] {
        // An invalid unit skips drawLoad(), so it uses up no random number and does not shift the
        // outcomes of later loads.
        const LoadOutcome outcome = valid ? s->drawLoad() : LoadOutcome::NetworkError;
        const std::string message = valid ? loadError(outcome) : "Invalid ad unit id";
        s->toMain(life, [weak, outcome, message] {
            // Locked here rather than in the network's job, so that job never holds the last
            // reference to an ad. If the owner has let go meanwhile, the answer is dropped.
            auto self = weak.lock();
            if (!self) return;
            if (outcome == LoadOutcome::Filled)
                self->loaded();
            else
                self->failed(admob::AdError{message});
        });
    });
}

class Interstitial final : public admob::InterstitialAd, public std::enable_shared_from_this<Interstitial> {
public:
    Interstitial(Server& s, std::string unit) : server_(s), unit_(std::move(unit)), id_(s.nextId()) {}
    void LoadAd(const admob::AdRequest&) override {
        // requested_ is never cleared, so an ad object loads at most once; after a failed load or
        // a showing, a new object is needed.
        if (requested_ || !life_->alive) return;
        requested_ = true;
        startLoad(server_, shared_from_this(), unit_, life_);
    }
    bool IsLoaded() const override { return loaded_ && life_->alive; }
    void Show() override {
        if (!IsLoaded() || showing_) return;
        if (server_.drawShowFailure()) {
            engine::logInfo("Ad sandbox AdMob: interstitial failed to show");
            return;  // stays loaded: a later show may work
        }
        IAdScreen* screen = CurrentAdScreen();
        std::weak_ptr<Interstitial> weak = shared_from_this();
        auto token = server_.token();
        IAdScreen::Callbacks cb;
        cb.closed = [weak, token](bool) {
            auto self = weak.lock();
            // The weak pointer covers an ad that is gone, the token a server that is gone. server_
            // is a plain reference, so the token has to be checked before it is used.
            if (!self || token.expired()) return;
            self->showing_ = false;
            self->server_.toMain(self->life_, [weak] {
                if (auto s = weak.lock()) s->OnAdClosed.raise();
            });
        };
        // State changes only once the screen accepts, so a refusal leaves the ad loaded for
        // another try. Acceptance clears loaded_, which limits an ad to one showing.
        if (!screen || !screen->presentFullScreen({"AdMob", "Interstitial", unit_, server_.config().interstitialSeconds, false}, cb)) {
            engine::logInfo("Ad sandbox AdMob: no screen to show the interstitial on");
            return;
        }
        loaded_ = false;
        showing_ = true;
        server_.toMain(life_, [weak] {
            if (auto s = weak.lock()) s->OnAdOpening.raise();
        });
    }
    void Destroy() override { server_.kill(life_); }
    std::string ToString() const override { return "InterstitialAd#" + std::to_string(id_) + "(" + unit_ + ")"; }

    void loaded() {
        loaded_ = true;
        OnAdLoaded.raise();
    }
    void failed(const admob::AdError& e) { OnAdFailedToLoad.raise(e); }

private:
    Server& server_;
    std::string unit_;
    std::uint64_t id_;
    LifeRef life_ = std::make_shared<Life>();
    bool requested_ = false, loaded_ = false, showing_ = false;
};

class Rewarded final : public admob::RewardedAd, public std::enable_shared_from_this<Rewarded> {
public:
    Rewarded(Server& s, std::string unit) : server_(s), unit_(std::move(unit)), id_(s.nextId()) {}
    void LoadAd(const admob::AdRequest&) override {
        if (requested_ || !life_->alive) return;
        requested_ = true;
        startLoad(server_, shared_from_this(), unit_, life_);
    }
    bool IsLoaded() const override { return loaded_ && life_->alive; }
    void Show() override {
        if (!life_->alive || showing_) return;
        std::weak_ptr<Rewarded> weak = shared_from_this();
        // Failures are queued as OnAdFailedToShow, so the handler runs from dispatch() and not
        // inside Show(). A destroyed ad or one already showing returns silently instead.
        auto failToShow = [this, weak](std::string message) {
            server_.toMain(life_, [weak, message] {
                if (auto s = weak.lock()) s->OnAdFailedToShow.raise(admob::AdError{message});
            });
        };
        if (!loaded_) return failToShow("Ad not ready");
        if (server_.drawShowFailure()) return failToShow("Show failure");
        IAdScreen* screen = CurrentAdScreen();
        auto token = server_.token();
        IAdScreen::Callbacks cb;
        cb.completed = [weak, token] {
            auto self = weak.lock();
            if (!self || token.expired()) return;
            Server* s = &self->server_;
            LifeRef life = self->life_;
            s->post(0, [s, weak, life] {  // the reward comes from the network's own thread
                // deliverHere checks the life and holds the delivery lock while the handler runs,
                // so no reward starts once a Destroy() from another thread has returned.
                s->deliverHere(life, [&] {
                    if (auto r = weak.lock()) r->OnUserEarnedReward.raise(admob::Reward{"coins", 1});
                });
            });
        };
        cb.closed = [weak, token](bool) {
            auto self = weak.lock();
            if (!self || token.expired()) return;
            self->showing_ = false;
            // Behind the reward on the network's thread, so the reward always comes first.
            Server* s = &self->server_;
            LifeRef life = self->life_;
            s->post(0, [s, weak, life] {
                s->toMain(life, [weak] {
                    if (auto r = weak.lock()) r->OnAdClosed.raise();
                });
            });
        };
        if (!screen || !screen->presentFullScreen({"AdMob", "Rewarded", unit_, server_.config().rewardedSeconds, true}, cb))
            return failToShow("No screen to show on");
        loaded_ = false;
        showing_ = true;
        server_.toMain(life_, [weak] {
            if (auto s = weak.lock()) s->OnAdOpening.raise();
        });
    }
    void Destroy() override { server_.kill(life_); }
    std::string ToString() const override { return "RewardedAd#" + std::to_string(id_) + "(" + unit_ + ")"; }

    void loaded() {
        loaded_ = true;
        OnAdLoaded.raise();
    }
    void failed(const admob::AdError& e) { OnAdFailedToLoad.raise(e); }

private:
    Server& server_;
    std::string unit_;
    std::uint64_t id_;
    LifeRef life_ = std::make_shared<Life>();
    bool requested_ = false, loaded_ = false, showing_ = false;
};

class Banner final : public admob::BannerView, public std::enable_shared_from_this<Banner> {
public:
    Banner(Server& s, std::string unit) : server_(s), unit_(std::move(unit)), id_(s.nextId()) {}
    // Dropping the last reference also takes the banner off the screen, even without Destroy().
    ~Banner() override { off(); }
    void LoadAd(const admob::AdRequest&) override {
        if (requested_ || !life_->alive) return;
        requested_ = true;
        startLoad(server_, shared_from_this(), unit_, life_);
    }
    void Show() override {
        if (!loaded_ || !life_->alive) return;
        if (IAdScreen* screen = CurrentAdScreen()) screen->showBanner(id_, "AdMob", unit_);
        onScreen_ = true;
    }
    // Keeps loaded_, so a later Show() brings the banner back without another load.
    void Hide() override { off(); }
    void Destroy() override {
        off();
        server_.kill(life_);
    }
    std::string ToString() const override { return "BannerView#" + std::to_string(id_) + "(" + unit_ + ")"; }

    void loaded() {
        loaded_ = true;
        Show();  // a loaded banner is on screen without a further call
        // Raised after Show(), so a handler that calls Hide() has the last word.
        OnAdLoaded.raise();
    }
    void failed(const admob::AdError& e) { OnAdFailedToLoad.raise(e); }

private:
    void off() {
        // Lets Hide, Destroy and the destructor follow one another while the screen is told once.
        if (!onScreen_) return;
        onScreen_ = false;
        if (IAdScreen* screen = CurrentAdScreen()) screen->hideBanner(id_);
    }
    Server& server_;
    std::string unit_;
    std::uint64_t id_;
    LifeRef life_ = std::make_shared<Life>();
    bool requested_ = false, loaded_ = false, onScreen_ = false;
};

}  // namespace

AdmobSandbox::AdmobSandbox(NetworkConfig config) : server_("AdMob", config) {}
AdmobSandbox::~AdmobSandbox() = default;

void AdmobSandbox::Initialize(std::function<void()> onComplete) {
    Server* s = &server_;
    server_.afterLatency([s, onComplete = std::move(onComplete)] {
        // A null life ties the callback to no ad, so dispatch() runs it without a life check.
        s->toMain(nullptr, [onComplete] {
            if (onComplete) onComplete();
        });
    });
    // Set before the latency has passed: initialized() tells that the call was made, not that
    // onComplete has run.
    initialized_ = true;
}

std::shared_ptr<admob::InterstitialAd> AdmobSandbox::CreateInterstitial(const std::string& unitId) {
    // The unit is checked when loading, so a malformed one still gets an object and is counted
    // here.
    ++created_;
    lastUnit_ = unitId;
    return std::make_shared<Interstitial>(server_, unitId);
}

std::shared_ptr<admob::RewardedAd> AdmobSandbox::CreateRewarded(const std::string& unitId) {
    ++created_;
    lastUnit_ = unitId;
    return std::make_shared<Rewarded>(server_, unitId);
}

admob::AdSize AdmobSandbox::AnchoredAdaptiveBannerSize(admob::Orientation orientation, int width) {
    // Portrait phones get a band about a seventh of the width high, at least 50.
    const int h = orientation == admob::Orientation::Portrait ? std::max(50, width / 7) : std::max(32, width / 12);
    return {width, h};
}

std::shared_ptr<admob::BannerView> AdmobSandbox::CreateBanner(const std::string& unitId, admob::AdSize,
                                                              admob::AdPosition) {
    // Size and position are not used: the screen later gets just the banner's id, network name and
    // unit.
    ++created_;
    lastUnit_ = unitId;
    return std::make_shared<Banner>(server_, unitId);
}

}  // namespace zavtik::sandbox
