#pragma once
// The ad mediator: the game's one entry point for advertisements. It lives on a scene object
// that survives scene reloads; the copy each reloaded scene brings destroys itself.
//
// Nothing is asked of any network until the remote settings of this launch have chosen a
// source; until then an interstitial occasion only advances the occasion count and a reward
// request holds its callback and shows nothing.
#include <cstdint>

#include "core/singleton.h"
#include "core/tasks.h"
#include "engine/core/world.h"

namespace zavtik {

class ADSManager : public engine::Component {
public:
    // The registered mediator; logs "ADSManger is Null" (normal level) and gives an empty
    // handle when none is registered.
    static engine::Handle<ADSManager> I();

    // --- fields, in declaration order (the network adapters join them with the networks)
    std::int32_t adFrequency = 1;  // an interstitial on every adFrequency-th occasion; 0: never
    Task OnGetReward;              // the reward callback held for delivery
    bool isRewarded = false;       // raised by the networks' reward events, consumed every frame
    bool isTestGame = false;

    // Counts one interstitial occasion and, when one is due, runs the current source's
    // interstitial action. Returns at once.
    void IntertitialShow();
    // Holds getReward as the reward callback and runs the current source's rewarded action.
    void RewardADShow(const Task& getReward);

    // The actions of the source in force; none until the remote settings choose one.
    void SetSourceActions(Task interstitial, Task reward);
    // Number of the next interstitial occasion since the app started (never saved).
    std::int32_t Counter() const { return counter; }

protected:
    void onCreated() override;
    void onFrame() override;

private:
    static SingletonSlot<ADSManager>& slot();
    Task OnAdsourceInterstitial;
    Task OnAdSourceReward;
    std::int32_t interConter = 0;
    std::int32_t rewardConter = 0;
    std::int32_t counter = 1;
};

}  // namespace zavtik
