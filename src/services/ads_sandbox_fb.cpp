/*
 * Turns load and show calls on ad objects into delayed, randomly drawn outcomes. A load waits out
 * the latency on the server's worker, draws its result there and returns through the main-thread
 * queue, which sets loaded_ and raises the handler. A full-screen show spends that load and hands
 * the screen its callbacks; the close, and a rewarded ad's completion, come back by way of the
 * worker. Banners go straight to the screen and stay loaded. The worker never touches an ad's
 * flags, so they need no lock while callers stay on the main thread.
 */
#include "services/ads_sandbox_fb.h"

#include "engine/core/log.h"

namespace zavtik::sandbox {

namespace {

bool validPlacement(const std::string& id) { return !id.empty(); }

// Also called for Filled, where it yields "Network error", but load() reads the text on failure
// alone.
std::string loadError(LoadOutcome o) { return o == LoadOutcome::NoFill ? "No fill" : "Network error"; }

// The part every ad object of this network shares: the host, the life token and the load.
template <class Self>
class FbObject : public std::enable_shared_from_this<Self> {
public:
    FbObject(Server& s, std::string placement) : server_(s), placement_(std::move(placement)), id_(s.nextId()) {}

    // Calls fn(self) on the main thread while the object lives and its host (if any) does.
    template <class F>
    void later(F fn) {
        // Weak, so a queued event does not keep the ad in memory and finds nothing once it is
        // destroyed. The life token covers the other case, an ad disposed but still held. An ad
        // that was never registered has no host to lose and still gets its events.
        std::weak_ptr<Self> weak = this->shared_from_this();
        server_.toMain(life_, [weak, fn] {
            auto self = weak.lock();
            if (!self || (self->registered_ && !self->host_.alive())) return;
            fn(*self);
        });
    }
    void load() {
        // One request per object: requested_ is never reset, so a second call does nothing, even
        // after a failure or a finished show. Another ad needs a new object.
        if (requested_ || !life_->alive) return;
        requested_ = true;
        std::weak_ptr<Self> weak = this->shared_from_this();
        Server* s = &server_;
        LifeRef life = life_;
        const bool valid = validPlacement(placement_);
        server_.afterLatency([s, weak, life, valid] {
            // An invalid id fails after the same latency but without a draw, so it does not shift
            // the random outcomes of later loads.
            const LoadOutcome outcome = valid ? s->drawLoad() : LoadOutcome::NetworkError;
            const std::string message = valid ? loadError(outcome) : "Invalid placement id";
            s->toMain(life, [weak, outcome, message] {
                auto self = weak.lock();
                if (!self || (self->registered_ && !self->host_.alive())) return;
                if (outcome == LoadOutcome::Filled) {
                    // Set before the handler runs, so the handler can call Show() at once.
                    self->loaded_ = true;
                    self->didLoad();
                } else {
                    self->didFail(message);
                }
            });
        });
    }
    void registerHost(const fb::Host& host) {
        host_ = host;
        registered_ = true;
    }
    void dispose() {
        // Kill comes first: when it returns, no delivery is running and none can start. Clearing
        // loaded_ then makes later Show() calls return false.
        server_.kill(life_);
        loaded_ = false;
    }

    Server& server_;
    std::string placement_;
    std::uint64_t id_;
    LifeRef life_ = std::make_shared<Life>();
    fb::Host host_;
    bool registered_ = false, requested_ = false, loaded_ = false, showing_ = false;
};

// Shows a loaded ad once. A false return leaves loaded_ as it was, so after a drawn failure, a
// missing screen or a busy one the same ad can be shown again without another load.
template <class Self>
bool presentFull(Self& self, const char* kind, double seconds, bool rewarded) {
    if (!self.loaded_ || !self.life_->alive || self.showing_) return false;
    if (self.server_.drawShowFailure()) {
        engine::logInfo(std::string("Ad sandbox Fb: ") + kind + " failed to show");
        return false;
    }
    IAdScreen* screen = CurrentAdScreen();
    if (!screen) return false;
    std::weak_ptr<Self> weak = self.shared_from_this();
    // The ad holds its server by reference and may outlive it, so the screen's callbacks test this
    // token before they touch server_.
    auto token = self.server_.token();
    IAdScreen::Callbacks cb;
    if (rewarded) {
        cb.completed = [weak, token] {
            auto me = weak.lock();
            if (!me || token.expired()) return;
            Server* s = &me->server_;
            LifeRef life = me->life_;
            s->post(0, [s, weak, life] {  // from the network's own thread
                // Capturing by reference is fine here because deliverHere runs the function before
                // it returns. The completion handler therefore runs on the worker, under the
                // delivery lock, and a Dispose() on the main thread waits for it.
                s->deliverHere(life, [&] {
                    if (auto r = weak.lock()) r->complete();
                });
            });
        };
    }
    cb.closed = [weak, token](bool) {
        auto me = weak.lock();
        if (!me || token.expired()) return;
        // Cleared at the close itself, before didClose has made its way through the worker and the
        // queue.
        me->showing_ = false;
        Server* s = &me->server_;
        LifeRef life = me->life_;
        s->post(0, [s, weak, life] {  // behind a reward in flight
            s->toMain(life, [weak] {
                if (auto r = weak.lock()) r->didClose();
            });
        });
    };
    if (!screen->presentFullScreen({"Fb", kind, self.placement_, seconds, rewarded}, cb)) return false;
    // The load is spent only once the screen has accepted the ad.
    self.loaded_ = false;
    self.showing_ = true;
    // Queued rather than called, so the impression handler runs at a later dispatch and not inside
    // Show().
    self.later([](Self& me) { me.impression(); });
    return true;
}

class Interstitial final : public fb::InterstitialAd, public FbObject<Interstitial> {
public:
    Interstitial(Server& s, std::string placement) : FbObject(s, std::move(placement)) {}
    void Register(const fb::Host& host) override { registerHost(host); }
    void LoadAd() override { load(); }
    bool Show() override { return presentFull(*this, "Interstitial", server_.config().interstitialSeconds, false); }
    void Dispose() override { dispose(); }

    void didLoad() { if (InterstitialAdDidLoad) InterstitialAdDidLoad(); }
    void didFail(const std::string& e) { if (InterstitialAdDidFailWithError) InterstitialAdDidFailWithError(e); }
    void impression() { if (InterstitialAdWillLogImpression) InterstitialAdWillLogImpression(); }
    void didClose() { if (InterstitialAdDidClose) InterstitialAdDidClose(); }
    // Needed to compile: presentFull names complete() for both ad types, as rewarded is a run-time
    // flag. Interstitials pass false, so it is not called.
    void complete() {}
};

class RewardedVideo final : public fb::RewardedVideoAd, public FbObject<RewardedVideo> {
public:
    RewardedVideo(Server& s, std::string placement) : FbObject(s, std::move(placement)) {}
    void Register(const fb::Host& host) override { registerHost(host); }
    void LoadAd() override { load(); }
    // The length is read at each Show(), so a setConfig() call affects ads that are already
    // loaded.
    bool Show() override { return presentFull(*this, "Rewarded video", server_.config().rewardedSeconds, true); }
    void Dispose() override { dispose(); }

    void didLoad() { if (RewardedVideoAdDidLoad) RewardedVideoAdDidLoad(); }
    void didFail(const std::string& e) { if (RewardedVideoAdDidFailWithError) RewardedVideoAdDidFailWithError(e); }
    void impression() { if (RewardedVideoAdWillLogImpression) RewardedVideoAdWillLogImpression(); }
    void didClose() { if (RewardedVideoAdDidClose) RewardedVideoAdDidClose(); }
    void complete() { if (RewardedVideoAdComplete) RewardedVideoAdComplete(); }
};

class View final : public fb::AdView, public FbObject<View> {
public:
    View(Server& s, std::string placement) : FbObject(s, std::move(placement)) {}
    ~View() override { off(); }
    void Register(const fb::Host& host) override { registerHost(host); }
    void LoadAd() override { load(); }
    // Can be called repeatedly, since a banner keeps its load. Show, show, hide through Dispose()
    // gives two showBanner calls with the same id but queues one impression, because onScreen_ is
    // already true the second time.
    bool Show(fb::AdPosition) override {
        if (!loaded_ || !life_->alive) return false;
        IAdScreen* screen = CurrentAdScreen();
        if (!screen) return false;
        screen->showBanner(id_, "Fb", placement_);
        if (!onScreen_) later([](View& me) { me.impression(); });
        onScreen_ = true;
        return true;
    }
    void Dispose() override {
        off();
        dispose();
    }

    void didLoad() { if (AdViewDidLoad) AdViewDidLoad(); }
    void didFail(const std::string& e) { if (AdViewDidFailWithError) AdViewDidFailWithError(e); }
    void impression() { if (AdViewWillLogImpression) AdViewWillLogImpression(); }

private:
    // Shared by the destructor and Dispose(). The flag makes the second of them a no-op, so the
    // banner is hidden once.
    void off() {
        if (!onScreen_) return;
        onScreen_ = false;
        if (IAdScreen* screen = CurrentAdScreen()) screen->hideBanner(id_);
    }
    bool onScreen_ = false;
};

}  // namespace

FbSandbox::FbSandbox(NetworkConfig config) : server_("Fb", config) {}
FbSandbox::~FbSandbox() = default;

// Ads must be made with make_shared, here and below: load() and later() call shared_from_this(),
// which throws std::bad_weak_ptr on an object no shared_ptr owns.
std::shared_ptr<fb::InterstitialAd> FbSandbox::CreateInterstitial(const std::string& placementId) {
    ++created_;
    lastPlacement_ = placementId;
    return std::make_shared<Interstitial>(server_, placementId);
}

std::shared_ptr<fb::RewardedVideoAd> FbSandbox::CreateRewardedVideo(const std::string& placementId) {
    ++created_;
    lastPlacement_ = placementId;
    return std::make_shared<RewardedVideo>(server_, placementId);
}

std::shared_ptr<fb::AdView> FbSandbox::CreateAdView(const std::string& placementId, int) {
    ++created_;
    lastPlacement_ = placementId;
    return std::make_shared<View>(server_, placementId);
}

}  // namespace zavtik::sandbox
