/*
 * Routes interstitial, rewarded and banner requests to the AdMob, Fb and Ravlo adapters and
 * follows their outcome frame by frame. SetCurentADSource chooses the tasks that IntertitialShow
 * and RewardADShow raise; for source 4 these walk a list of networks, handing each entry a
 * continuation for when it has nothing to show. Full-screen reports arrive as atomic flags, which
 * onFrame takes after dispatching the SDK events, and rewards travel through views_. The adapters
 * exist once onCreated has claimed the slot, and onFirstFrame fills the order lists. Source 4
 * copies one of those lists, so it must be chosen after that.
 */
#include "ads/ads_manager.h"

#include <cstdlib>
#include <string>
#include <string_view>

#include "ads/ravlo_ads.h"
#include "core/ad_sdk_admob.h"
#include "core/ad_sdk_fb.h"
#include "core/ad_sdk_ravlo.h"
#include "core/app_services.h"
#include "engine/core/answer_tape.h"
#include "engine/core/log.h"
#include "core/saved_keys.h"
#include "shell/ui_manager.h"

namespace zavtik {

ADSManager::ADSManager() = default;
// The adapters go first: their ad objects stop raising events before any field they set ends.
ADSManager::~ADSManager() {
    admobInterADS.reset();
    admobRewardADS.reset();
    admobBannerADS.reset();
    fbInterADS.reset();
    fbRewardADS.reset();
    fBBanerADS.reset();
}

SingletonSlot<ADSManager>& ADSManager::slot(engine::World& world) {
    // The slot is a service of the world, so separate worlds have separate mediators.
    return world.serviceOr<SingletonSlot<ADSManager>>("ADSManger is Null", false);
}

engine::Handle<ADSManager> ADSManager::I(engine::World& world) { return slot(world).get(); }

engine::Handle<ADSManager> ADSManager::self() { return handleAs<ADSManager>(); }

RavloADS& ADSManager::ravlo() {
    return *ravloADS.whenMissing("ADSManager: no RavloADS on the mediator's object");
}

void ADSManager::onCreated() {
    if (!slot(world()).claim(*this)) return;  // the mediator of an earlier load goes on serving
    world().makePersistent(object());
    auto host = object().handle();
    admobInterADS = std::make_unique<AdMobInterstitialADS>(isTestGame, *this);
    admobRewardADS = std::make_unique<AdMobRewardADS>(isTestGame, *this);
    admobBannerADS = std::make_unique<AdmobBannerADS>(isTestGame, *this);
    fbRewardADS = std::make_unique<FBRewardADS>(host, isTestGame, *this);
    fbInterADS = std::make_unique<FBInterstitiialADS>(host, isTestGame, *this);
    fBBanerADS = std::make_unique<FBBanerADS>(host, isTestGame, *this);
    // Unlike the six adapters made above, RavloADS is a component found on the same object and not
    // owned here; without one the handle is left as it was.
    if (auto* r = object().get<RavloADS>()) ravloADS = r->handleAs<RavloADS>();
}

void ADSManager::onFirstFrame() {
    AdmobSdkOf(world()).Initialize([] {});
    FbSdkOf(world()).Initialize();
    SetAdsOrder();
}

// Appends to the lists without clearing them, so a second call would enter every network twice.
void ADSManager::SetAdsOrder() {
    // The entries capture raw adapter pointers. These stay good because the adapters belong to
    // this object and are made once, in onCreated; replacing one later would leave its entries
    // dangling.
    AdMobInterstitialADS* ai = admobInterADS.get();
    AdMobRewardADS* ar = admobRewardADS.get();
    FBInterstitiialADS* fi = fbInterADS.get();
    FBRewardADS* fr = fbRewardADS.get();
    auto me = self();
    // Ravlo is looked up through the mediator at each show, not captured as a pointer.
    auto ravloInter = [me](const Task& onFail) { me->ravlo().DisplayInterstitialAd(onFail); };
    auto ravloReward = [me](const Task& onFail) { me->ravlo().DisplayRewardedVideoAd(onFail); };
    taskOrder1.emplace_back([ai](const Task& f) { ai->Show(f); });
    taskOrder1.emplace_back([fi](const Task& f) { fi->Show(f); });
    taskOrder1.emplace_back(ravloInter);
    taskOrder2.emplace_back([fi](const Task& f) { fi->Show(f); });
    taskOrder2.emplace_back([ai](const Task& f) { ai->Show(f); });
    taskOrder2.emplace_back(ravloInter);
    taskOrder3.emplace_back(ravloInter);
    taskOrder3.emplace_back([ar](const Task& f) { ar->Show(f); });
    taskOrder3.emplace_back([fr](const Task& f) { fr->Show(f); });
    OnShowReward.emplace_back([ar](const Task& f) { ar->Show(f); });
    OnShowReward.emplace_back([fr](const Task& f) { fr->Show(f); });
    OnShowReward.emplace_back(ravloReward);
}

void ADSManager::SetCurentADSource(ADSource source, bool isAlter, FirstADShow firstADShow) {
    // Switching on the number lets values that name no source fall to the default branch, which
    // uses Ravlo.
    const auto s = static_cast<std::int32_t>(source);
    auto me = self();
    // Set for source 0 as well: a source has then been chosen, even though its empty tasks ask no
    // network.
    sourceSet_ = true;
    switch (s) {
        case 0:
            OnAdsourceInterstitial = Task();
            OnAdSourceReward = Task();
            break;
        case 1:
            OnAdsourceInterstitial = Task([me] { me->SetInterAdmobAds(); });
            OnAdSourceReward = Task([me] { me->SetRewardAdmobAds(); });
            break;
        case 2:
            OnAdsourceInterstitial = Task([me] { me->SetInterFb(); });
            OnAdSourceReward = Task([me] { me->SetRewardFb(); });
            break;
        case 4:
            OnAdsourceInterstitial = Task([me] { me->SetInterAllAds(); });
            OnAdSourceReward = Task([me] { me->SetRewardAllAds(); });
            // Read by SetInterAllAds, which is raised for source 4 only, so the other sources need
            // not reset it.
            isInter_alter = isAlter;
            if (isAlter)
                OnShowInterstital = taskOrder1;
            else if (static_cast<std::int32_t>(firstADShow) == 0)
                OnShowInterstital = taskOrder2;
            else
                OnShowInterstital = taskOrder3;
            break;
        default:  // 3, and every value outside 0..4
            OnAdsourceInterstitial = Task([me] { me->SetInterRavlo(); });
            OnAdSourceReward = Task([me] { me->SetRewardRavlo(); });
            break;
    }
}

void ADSManager::SetSourceActions(Task interstitial, Task reward) {
    // Counts as a chosen source, so RewardADShow raises the given reward task. An empty
    // interstitial task makes IntertitialShow ask nobody.
    sourceSet_ = true;
    OnAdsourceInterstitial = std::move(interstitial);
    OnAdSourceReward = std::move(reward);
}

void ADSManager::IntertitialShow() {
    // Every request starts at the head of the order, since stepInterstitial moves -1 to 0.
    interConter = -1;
    // Widened to 64 bits before negating, because the lowest 32-bit value has no positive
    // counterpart in 32 bits. The sign does not matter: -3 works like 3.
    const std::int64_t every = adFrequency < 0 ? -static_cast<std::int64_t>(adFrequency) : adFrequency;
    interstitialWait_ = InterstitialWait::None;
    // Reports left over from an earlier ad are cleared before asking, or an old close or refusal
    // could end the new wait.
    fullScreenOpened_.store(false);
    fullScreenClosed_.store(false);
    fullScreenNotShown_.store(false);
    // With a frequency of 3, counter values 0, 3 and 6 ask for an ad, while 1, 2, 4 and 5 do not.
    // Zero turns interstitials off, and testing it first avoids a division by zero.
    if (every != 0 && counter % every == 0 && OnAdsourceInterstitial) {
        // Pending first: a network with nothing to show ends the wait during the call.
        interstitialWait_ = InterstitialWait::Asked;
        // Start of the time limit that followInterstitial applies until an ad opens.
        interstitialAskedAt_ = world().time().realTime;
        OnAdsourceInterstitial.raise();
    }
    // Counts calls, whether or not an ad was asked for or shown.
    ++counter;
}

// The continuation of a single-network attempt: its network had nothing to show.
Task ADSManager::interstitialNotShown() {
    // Raises the refusal flag, so followInterstitial can end the wait on the next frame it runs
    // instead of waiting for the time limit.
    auto me = self();
    return Task([me] { me->FullScreenNotShown(); });
}

namespace {
// A flag raised on any thread, taken on the main thread through the session's tape: a recorded
// session notes the frame it was taken in, and its replay takes it at that frame.
bool takeFlag(std::atomic<bool>& flag, engine::AnswerTape* tape, std::string_view channel) {
    // The exchange reads and clears in one atomic step, so a report raised from another thread in
    // between is not lost. In a replay the live flag is thereby discarded and the tape alone
    // decides.
    const bool raised = flag.exchange(false);
    if (!tape) return raised;
    if (tape->replaying()) return !tape->due(channel).empty();
    if (raised) tape->note(channel, "");
    return raised;
}
}  // namespace

// Moves the wait from Asked to Up when an ad opens, and to None when it closes, is refused or gets
// no answer in time. The flags are taken before the early return, so that they are cleared and
// taped even when nothing is awaited.
void ADSManager::followInterstitial() {
    engine::AnswerTape* tape = world().findService<engine::AnswerTape>();
    const bool opened = takeFlag(fullScreenOpened_, tape, "ads/full-screen-opened");
    const bool closed = takeFlag(fullScreenClosed_, tape, "ads/full-screen-closed");
    const bool refused = takeFlag(fullScreenNotShown_, tape, "ads/full-screen-not-shown");
    if (interstitialWait_ == InterstitialWait::None) return;
    if (opened) interstitialWait_ = InterstitialWait::Up;
    // Once an ad is up only its close ends the wait; the time limit and refusals no longer count.
    // An opening and a close seen in the same frame pass through Up to None at once.
    if (interstitialWait_ == InterstitialWait::Up) {
        if (closed) interstitialWait_ = InterstitialWait::None;
        return;
    }
    if (refused || world().time().realTime - interstitialAskedAt_ > kInterstitialAnswerSeconds)
        interstitialWait_ = InterstitialWait::None;
}

void ADSManager::SetInterAdmobAds() { admobInterADS->Show(interstitialNotShown()); }
void ADSManager::SetInterFb() { fbInterADS->Show(interstitialNotShown()); }
void ADSManager::SetInterRavlo() { ravlo().DisplayInterstitialAd(Task()); }
void ADSManager::SetRewardAdmobAds() { admobRewardADS->Show(Task()); }
void ADSManager::SetRewardFb() { fbRewardADS->Show(Task()); }
// The same call as the Ravlo interstitial: it presents the rewarded placement.
void ADSManager::SetRewardRavlo() { ravlo().DisplayInterstitialAd(Task()); }

void ADSManager::SetInterAllAds() {
    if (isInter_alter) {
        AlterShowIntertitial();
    } else {
        // Restarts at the first entry; the continuations re-enter CurentShowIntertitial directly,
        // so they keep their place in the order.
        interConter = -1;
        CurentShowIntertitial();
    }
}

namespace {
// One step along the interstitial order; both modes log the same lines.
bool stepInterstitial(std::int32_t& conter, std::size_t length) {
    engine::logInfo("CurentShowIntertitial is call length:" + std::to_string(length));
    engine::logInfo("1_interConter:" + std::to_string(conter));
    // With 3 entries the index runs 0, 1, 2 and then 0 again. The signed cast matters for an empty
    // list, where length - 1 must be -1 and not a huge unsigned number; the index then becomes 0,
    // so callers must check the result before using it.
    if (conter < 0 || static_cast<std::int64_t>(conter) >= static_cast<std::int64_t>(length) - 1) conter = -1;
    ++conter;
    engine::logInfo("2_interConter:" + std::to_string(conter));
    return length != 0;
}
}  // namespace

void ADSManager::AlterShowIntertitial() {
    // An empty order counts as a refusal, so the wait does not have to run out.
    if (!stepInterstitial(interConter, OnShowInterstital.size())) return FullScreenNotShown();
    const auto entry = OnShowInterstital.at(static_cast<std::size_t>(interConter));  // a copy: the list may change
    auto me = self();
    // A miss goes straight to Ravlo, not to the next entry of the order.
    entry.raise(Task([me] { me->SetInterRavlo(); }));
}

void ADSManager::CurentShowIntertitial() {
    if (!stepInterstitial(interConter, OnShowInterstital.size())) return FullScreenNotShown();
    const auto entry = OnShowInterstital.at(static_cast<std::size_t>(interConter));
    auto me = self();
    // A miss comes back to this method, which steps to the following entry.
    entry.raise(Task([me] { me->CurentShowIntertitial(); }));
}

void ADSManager::RewardADShow(const Task& getReward) {
    RewardedViewRef view = HoldReward(getReward);
    rewardConter = -1;
    if (!sourceSet_) {
        // No fresh remote settings in this launch: no network may be asked, but the player
        // who tapped is told, as when every network had nothing to show.
        engine::logInfo("Rewarded ad not shown: no remote settings in this launch, so no ad source");
        // Nothing will be shown for this request, so its view is given up before the player is
        // told.
        views_.drop(view);
        RewardNotReady();
        return;
    }
    // A named scope object: the request is the one being served for as long as the raise below
    // runs, which is how an adapter's TakeRewardedView finds it.
    RewardedViews::Serving serving(views_, std::move(view));
    OnAdSourceReward.raise();
}

// The scene load count is stored with the reward, tying the request to the scene it was made in.
RewardedViewRef ADSManager::HoldReward(const Task& getReward) { return views_.hold(getReward, world().sceneLoads()); }

void ADSManager::SetRewardAllAds() { CurentShowRewardADS(); }

// With 3 entries, the first two get a continuation that tries the next network, and the third gets
// RewardNotReady, so the walk ends after one pass.
void ADSManager::CurentShowRewardADS() {
    const auto length = static_cast<std::int64_t>(OnShowReward.size());
    if (rewardConter < 0 || rewardConter >= length - 1) rewardConter = -1;
    ++rewardConter;
    if (length == 0) return;
    auto me = self();
    // The next step serves the same request, whenever it runs.
    Task next = rewardConter == length - 1 ? Task([me] { me->RewardNotReady(); })
                                           : Task([me, view = views_.serving()] {
                                                 // The scope opened by RewardADShow may have ended by
                                                 // the time this runs, so the captured view is put
                                                 // back in service first.
                                                 RewardedViews::Serving serving(me->views_, view);
                                                 me->CurentShowRewardADS();
                                             });
    const auto entry = OnShowReward.at(static_cast<std::size_t>(rewardConter));
    entry.raise(next);
}

void ADSManager::RewardNotReady() {
    // Ends the walk, so the next request begins at the first network.
    rewardConter = -1;
    if (!AppServicesOf(world()).IsNetworkReachable()) {
        UIManager::I(world())->ShowMessage("Network not available", {0, -100, 0});
        return;
    }
    UIManager::I(world())->ShowMessage("ADS is Not Ready To show Please Try again", {0, -100, 0});
    rewardConter = -1;
    engine::logInfo("Ravlo ads not  is show");
}

void ADSManager::onFrame() {
    // Events the networks queued for the main thread (closes among them), then the hand-over.
    AdmobSdkOf(world()).DispatchEvents();
    FbSdkOf(world()).DispatchEvents();
    RavloSdkOf(world()).DispatchEvents();
    // Comes after the three dispatches, so that an open or close they deliver is acted on in the
    // same frame.
    followInterstitial();
    // The exchange clears isRewarded, so one report is handed over in one frame only.
    views_.step(world(), isRewarded.exchange(false));
}

void ADSManager::BannerHide() {
    if (curentBannerADS)
        curentBannerADS->Hide();
    else
        engine::logInfo("Banner:curentBannderAds=Null");
}

void ADSManager::BannerShow() {
    if (curentBannerADS)
        curentBannerADS->Show();
    else
        engine::logInfo("Banner:curentBannderAds=Null");
}

// The adapter that would fill the slot for a network, whether or not it has a banner loaded; null
// for None and other values.
IStatus* ADSManager::bannerOf(ADSource network) {
    switch (network) {
        case ADSource::Admob: return admobBannerADS.get();
        case ADSource::Fb: return fBBanerADS.get();
        case ADSource::Ravlo: return ravloADS.get();
        default: return nullptr;
    }
}

// Called when a banner has loaded. Until BannerADSLoad chooses a network any banner may take the
// slot; afterwards only the chosen one may. If Fb is chosen while an AdMob load is still running,
// the AdMob banner is hidden on arrival and gets false.
bool ADSManager::TakeBannerSlot(IStatus* banner, ADSource network) {
    if (bannerNetwork_ != ADSource::None && network != bannerNetwork_) {
        banner->Hide();  // not the chosen network: its banner never stays on screen
        if (curentBannerADS == banner) curentBannerADS = nullptr;
        return false;
    }
    // The previous holder is hidden before the slot changes hands, so two banners do not overlap.
    // A banner that reloads is not hidden by its own arrival.
    if (curentBannerADS && curentBannerADS != banner) curentBannerADS->Hide();
    curentBannerADS = banner;
    return true;
}

void ADSManager::BannerADSLoad(int num) {
    engine::logInfo("BannerADSLoad is Call");
    // Any other number leaves both the choice and the current banner untouched.
    if (num == 1 || num == 2 || num == 3) {
        // One banner slot: the chosen network's banner only; another one up now goes.
        bannerNetwork_ = static_cast<ADSource>(num);
        // The slot stays empty until the chosen network's banner loads and claims it through
        // TakeBannerSlot.
        if (curentBannerADS && curentBannerADS != bannerOf(bannerNetwork_)) {
            curentBannerADS->Hide();
            curentBannerADS = nullptr;
        }
    }
    if (num == static_cast<int>(ADSource::Admob)) {
        engine::logInfo("Banner_ADmob");
        admobBannerADS->RequestBanner();
    } else if (num == static_cast<int>(ADSource::Ravlo)) {
        engine::logInfo("Banner_Ravlo");
        ravlo().LoadBanner();
    } else if (num == static_cast<int>(ADSource::Fb)) {
        engine::logInfo("Banner_FB");
        fBBanerADS->LoadBanner();
    }
}

// Preloads the full-screen ads of AdMob and Fb. Adapters already holding an AdMob ad ignore the
// call; banners are requested separately by BannerADSLoad.
void ADSManager::RequestADS() {
    engine::logInfo("ADmanger request is call");
    admobInterADS->RequestInterstitial();
    admobRewardADS->RequestRewardADS();
    fbInterADS->LoadInterstitial();
    fbRewardADS->LoadRewardedVideo();
}

// Shows directly, without the frequency count or the wait that IntertitialShow sets up.
void ADSManager::AdmobInterShow() { admobInterADS->Show2(); }
void ADSManager::FbInterShow() { fbInterADS->Show2(); }
void ADSManager::AdmobRewardShow() { RewardADShow(Task([] {})); }
void ADSManager::FbRewardShow() { fbRewardADS->Show2(Task([] {})); }
void ADSManager::RavloBannerADSLoad() { ravlo().LoadBanner(); }
void ADSManager::SetCurentBannderAds(int index) { CurentBannerIndex(index); }
std::int32_t ADSManager::CurentBannerIndex() const { return Saved::CurentBannerIndex.get(world()); }
// Only stores the index in the saved state; the banner on screen does not change.
void ADSManager::CurentBannerIndex(std::int32_t value) { Saved::CurentBannerIndex.set(world(), value); }

}  // namespace zavtik
