/*
 * Builds the second network's ad objects, each joining an SDK interface to the shared TestAd
 * machinery. Calls go through FbObject, which adds the host check, into TestAd; its server and
 * screen callbacks come back through didLoad, opened, earned or didClose to the handler the game
 * set. An object loads once and goes up full screen at most once, so the next such ad needs a new
 * object. Ad objects hold references to their network and must not outlive it.
 */
#include "services/ads_sandbox_fb.h"

#include "engine/core/log.h"
#include "services/ads_sandbox_test_ad.h"

namespace zavtik::sandbox {

namespace {

bool validPlacement(const std::string& id) { return !id.empty(); }

// The part every ad object of this network adds: the host it is registered with. None of its
// handlers is called once the host is gone.
template <class Self>
struct FbObject : TestAd<Self> {
    using TestAd<Self>::TestAd;
    // An object that was never registered counts as reachable, which is why registered_ is kept
    // apart from host_.
    bool reachable() const { return !(registered_ && !host_.alive()); }
    // An empty id still goes through the request, so its failure arrives as an ordinary answer in
    // didFail.
    void loadOnce() { this->load(validPlacement(this->unit_), "Invalid placement id"); }
    void registerHost(const fb::Host& host) {
        host_ = host;
        registered_ = true;
    }
    void dispose() {
        this->end();
        this->loaded_ = false;
    }
    // A full-screen ad goes up only when loaded and not already up; the close always comes
    // from the network's thread.
    bool presentFull(const char* kind, double seconds, bool rewarded) {
        if (!this->loaded_ || !this->life_->alive || this->showing_) return false;
        const ShowResult shown = this->present("Fb", kind, seconds, rewarded, true);
        // Only ShowFailure is logged; a missing or busy screen just gives false. In all three
        // cases loaded_ stays set, so Show can be tried again.
        if (shown == ShowResult::ShowFailure) engine::logInfo(std::string("Ad sandbox Fb: ") + kind + " failed to show");
        return shown == ShowResult::Shown;
    }

    fb::Host host_;
    bool registered_ = false;
};

class Interstitial final : public fb::InterstitialAd, public FbObject<Interstitial> {
public:
    using FbObject::FbObject;
    void Register(const fb::Host& host) override { registerHost(host); }
    void LoadAd() override { loadOnce(); }
    bool Show() override { return presentFull("Interstitial", server_.config().interstitialSeconds, false); }
    void Dispose() override { dispose(); }

    void didLoad() { if (InterstitialAdDidLoad) InterstitialAdDidLoad(); }
    void didFail(const std::string& e) { if (InterstitialAdDidFailWithError) InterstitialAdDidFailWithError(e); }
    void opened() { if (InterstitialAdWillLogImpression) InterstitialAdWillLogImpression(); }
    void didClose() { if (InterstitialAdDidClose) InterstitialAdDidClose(); }
    // Needed although there is no reward here: present() picks the rewarded branch at run time, so
    // its call to earned() must compile for this type too.
    void earned() {}
};

class RewardedVideo final : public fb::RewardedVideoAd, public FbObject<RewardedVideo> {
public:
    using FbObject::FbObject;
    void Register(const fb::Host& host) override { registerHost(host); }
    void LoadAd() override { loadOnce(); }
    bool Show() override { return presentFull("Rewarded video", server_.config().rewardedSeconds, true); }
    void Dispose() override { dispose(); }

    void didLoad() { if (RewardedVideoAdDidLoad) RewardedVideoAdDidLoad(); }
    void didFail(const std::string& e) { if (RewardedVideoAdDidFailWithError) RewardedVideoAdDidFailWithError(e); }
    void opened() { if (RewardedVideoAdWillLogImpression) RewardedVideoAdWillLogImpression(); }
    void didClose() { if (RewardedVideoAdDidClose) RewardedVideoAdDidClose(); }
    void earned() { if (RewardedVideoAdComplete) RewardedVideoAdComplete(); }
};

// Can do without opened, earned and didClose because it never calls presentFull, and a template's
// member is compiled only when used.
class View final : public fb::AdView, public FbObject<View> {
public:
    using FbObject::FbObject;
    ~View() override { bannerOff(); }
    void Register(const fb::Host& host) override { registerHost(host); }
    void LoadAd() override { loadOnce(); }
    bool Show(fb::AdPosition) override {
        if (!loaded_ || !life_->alive || !bannerOn("Fb")) return false;
        // Showing a banner that is already up raises no second impression.
        if (!onScreen_) later([](View& me) { me.impression(); });
        onScreen_ = true;
        return true;
    }
    void Dispose() override {
        bannerOff();
        dispose();
    }

    void didLoad() { if (AdViewDidLoad) AdViewDidLoad(); }
    void didFail(const std::string& e) { if (AdViewDidFailWithError) AdViewDidFailWithError(e); }
    void impression() { if (AdViewWillLogImpression) AdViewWillLogImpression(); }
};

}  // namespace

FbSandbox::FbSandbox(engine::World& world, NetworkConfig config) : SandboxNetwork(world, "Fb", config) {}
FbSandbox::~FbSandbox() = default;

std::shared_ptr<fb::InterstitialAd> FbSandbox::CreateInterstitial(const std::string& placementId) {
    return make<Interstitial>(placementId);
}

std::shared_ptr<fb::RewardedVideoAd> FbSandbox::CreateRewardedVideo(const std::string& placementId) {
    return make<RewardedVideo>(placementId);
}

std::shared_ptr<fb::AdView> FbSandbox::CreateAdView(const std::string& placementId, int) {
    return make<View>(placementId);
}

}  // namespace zavtik::sandbox
