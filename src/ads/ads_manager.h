#pragma once
// The ad mediator: the game's one entry point for advertisements. It lives on a scene object
// that survives scene reloads (the same object carries the RavloADS component); the copy each
// reloaded scene brings destroys itself. It owns the six adapters of AdMob and the second
// network for the whole run of the app.
//
// Nothing is asked of any network until the remote settings of this launch have chosen a
// source (SetCurentADSource); until then an interstitial occasion only advances the occasion
// count and a reward request holds its callback and shows nothing.
//
// Rewards: each rewarded request is a RewardedView (ads/rewarded_views.h) that carries its own
// callback; the adapter that shows an ad for it marks that view, and the every-frame step pays
// it once. `isRewarded` stays the public switch for "the held request earned its reward" (the
// scene, a debug control, tests); the networks' events no longer go through it, since one flag
// cannot say whose reward it is.
//
// Threads: everything runs on the main thread except the networks' reward and close events,
// which may come from an SDK's own thread and only mark their view (atomics); isRewarded may
// be raised from any thread too.
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "ads/admob_ads.h"
#include "ads/fb_ads.h"
#include "ads/rewarded_views.h"
#include "core/singleton.h"
#include "core/tasks.h"
#include "core/types.h"
#include "engine/core/world.h"

namespace zavtik {

class RavloADS;

class ADSManager : public engine::Component {
public:
    ADSManager();
    ~ADSManager() override;

    // The registered mediator; logs "ADSManger is Null" (normal level) and gives an empty
    // handle when none is registered.
    // The world's registered ADSManager; see core/singleton.h.
    static engine::Handle<ADSManager> I(engine::World& world);

    // --- fields, in declaration order
    std::unique_ptr<AdMobInterstitialADS> admobInterADS;  // created at creation
    std::unique_ptr<AdMobRewardADS> admobRewardADS;
    std::unique_ptr<AdmobBannerADS> admobBannerADS;
    std::unique_ptr<FBInterstitiialADS> fbInterADS;
    std::unique_ptr<FBRewardADS> fbRewardADS;
    std::unique_ptr<FBBanerADS> fBBanerADS;
    engine::Handle<RavloADS> ravloADS;  // the component on the same object, found at creation
    std::int32_t adFrequency = 1;       // an interstitial on every adFrequency-th occasion; 0: never
    std::vector<ArgumentDelegateTask> OnShowInterstital;  // the interstitial order in force
    std::vector<ArgumentDelegateTask> taskOrder1;         // alternating mode
    std::vector<ArgumentDelegateTask> taskOrder2;         // second network first
    std::vector<ArgumentDelegateTask> taskOrder3;         // Ravlo first
    std::vector<ArgumentDelegateTask> OnShowReward;       // rewarded order
    std::atomic<bool> isRewarded{false};  // any thread: the held request earned its reward
    bool isTestGame = false;              // read once, at creation: every adapter uses its test id
    IStatus* curentBannerADS = nullptr;   // the banner adapter whose banner loaded last

    // --- entry points
    // Counts one interstitial occasion and, when one is due, starts an interstitial attempt.
    void IntertitialShow();
    // A new rewarded request: its own view, holding getReward, and a rewarded attempt for it.
    void RewardADShow(const Task& getReward);
    void BannerHide();
    void BannerShow();
    // Chooses the source and the interstitial order (remote settings pass raw integers).
    void SetCurentADSource(ADSource source, bool isAlter, FirstADShow firstADShow);
    void SetCurentADSource(std::int32_t source, bool isAlter, std::int32_t firstADShow) {
        SetCurentADSource(static_cast<ADSource>(source), isAlter, static_cast<FirstADShow>(firstADShow));
    }
    // Asks the AdMob and second-network full-screen adapters to load.
    void RequestADS();
    // Loads the banner of one network: 1 AdMob, 3 Ravlo, 2 second network; others nothing.
    void BannerADSLoad(int num);

    // --- operations for scene controls
    void AdmobInterShow();
    void FbInterShow();
    void AdmobRewardShow();
    void FbRewardShow();
    void RavloBannerADSLoad();
    void SetCurentBannderAds(int index);
    std::int32_t CurentBannerIndex() const;  // saved "CurentBannerIndex", default 1
    void CurentBannerIndex(std::int32_t value);

    // --- used by the adapters
    void CurentShowIntertitial();
    void CurentShowRewardADS();
    // A new rewarded request's view, holding getReward for one payment (RewardADShow and the
    // adapters' Show2); it is the held one from now on.
    RewardedViewRef HoldReward(const Task& getReward);
    // An adapter that shows an ad takes the view of the rewarded attempt running now (null
    // outside one: an interstitial occasion pays nothing), or the view given (Show2).
    RewardedViewRef TakeRewardedView() { return RewardedViews::take(views_.serving()); }
    RewardedViewRef TakeRewardedView(RewardedViewRef view) { return RewardedViews::take(std::move(view)); }
    // The one banner slot: a banner adapter whose banner has loaded asks for it. A banner of
    // a network other than the chosen one (BannerADSLoad) is hidden and refused; otherwise
    // the banner up before is hidden, this one becomes curentBannerADS and true is returned.
    bool TakeBannerSlot(IStatus* banner, ADSource network);

    // --- the interstitial of an occasion, for the screen shown behind it
    // True from an occasion that starts an interstitial attempt until that attempt is over: the
    // ad it put up has closed, or none came up (every network it asked refused, or none opened
    // within kInterstitialAnswerSeconds of real time). The level-complete panel holds its
    // payout show until then.
    bool InterstitialPending() const { return interstitialWait_ != InterstitialWait::None; }
    static constexpr double kInterstitialAnswerSeconds = 2.0;
    // Any thread: an interstitial adapter's ad went up, came down, or was refused by its network.
    void FullScreenOpened() { fullScreenOpened_.store(true); }
    void FullScreenClosed() { fullScreenClosed_.store(true); }
    void FullScreenNotShown() { fullScreenNotShown_.store(true); }

    // A seam for tests: replaces the source actions directly.
    void SetSourceActions(Task interstitial, Task reward);
    // Number of the next interstitial occasion since the app started (never saved).
    std::int32_t Counter() const { return counter; }
    // A held request waits for its ad (not closed, not paid).
    bool HoldsReward() const { return static_cast<bool>(views_.held()); }
    // Rewarded views not yet paid or forgotten (tests).
    std::size_t OpenRewardedViews() const { return views_.open(); }
    bool IsInterAlter() const { return isInter_alter; }

protected:
    void onCreated() override;
    void onFirstFrame() override;
    void onFrame() override;

private:
    static SingletonSlot<ADSManager>& slot(engine::World& world);
    void SetAdsOrder();
    void SetInterAdmobAds();
    void SetInterFb();
    void SetInterRavlo();
    void SetInterAllAds();
    void SetRewardAdmobAds();
    void SetRewardFb();
    void SetRewardRavlo();
    void SetRewardAllAds();
    void AlterShowIntertitial();
    void RewardNotReady();
    RavloADS& ravlo();
    engine::Handle<ADSManager> self();

    Task OnAdsourceInterstitial;
    Task OnAdSourceReward;
    std::int32_t interConter = 0;
    std::int32_t rewardConter = 0;
    bool isInter_alter = false;
    std::int32_t counter = 1;
    bool sourceSet_ = false;                   // SetCurentADSource has run in this launch
    RewardedViews views_;                      // the rewarded requests not yet settled
    ADSource bannerNetwork_ = ADSource::None;  // the network BannerADSLoad chose
    enum class InterstitialWait { None, Asked, Up };
    InterstitialWait interstitialWait_ = InterstitialWait::None;
    double interstitialAskedAt_ = 0;  // real time of the occasion
    std::atomic<bool> fullScreenOpened_{false}, fullScreenClosed_{false}, fullScreenNotShown_{false};
    void followInterstitial();  // every frame: the pending interstitial's state
    Task interstitialNotShown();
    IStatus* bannerOf(ADSource network);
};

}  // namespace zavtik
