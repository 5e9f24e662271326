#include "ads/ads_manager.h"


namespace zavtik {

SingletonSlot<ADSManager>& ADSManager::slot() {
    static SingletonSlot<ADSManager> s("ADSManger is Null", false);
    return s;
}

engine::Handle<ADSManager> ADSManager::I() { return slot().get(); }

void ADSManager::onCreated() {
    if (!slot().claim(*this)) return;  // the mediator of an earlier load goes on serving
    world().makePersistent(object());
}

void ADSManager::IntertitialShow() {
    interConter = -1;
    const std::int64_t every = adFrequency < 0 ? -static_cast<std::int64_t>(adFrequency) : adFrequency;
    if (every != 0 && counter % every == 0) OnAdsourceInterstitial.raise();
    ++counter;
}

void ADSManager::RewardADShow(const Task& getReward) {
    OnGetReward = getReward;
    rewardConter = -1;
    OnAdSourceReward.raise();
}

void ADSManager::SetSourceActions(Task interstitial, Task reward) {
    OnAdsourceInterstitial = std::move(interstitial);
    OnAdSourceReward = std::move(reward);
}

void ADSManager::onFrame() {
    if (!isRewarded) return;
    isRewarded = false;
    OnGetReward.raise();
}

}  // namespace zavtik
