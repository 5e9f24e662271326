/*
 * Fills the ShellLinks and RunnerLinks callbacks with lambdas that forward to the ad and shop
 * singletons.
 */
#include "content/subsystem_links.h"

#include "ads/ads_manager.h"
#include "progression/shop_manager.h"
#include "runner/player.h"
#include "runner/runner_links.h"
#include "shell/shell_links.h"

namespace zavtik {

// Each lambda looks its singleton up when called, not when linked, so linking may run before those
// objects exist.
void linkSubsystems() {
    ShellLinks::showRewardedAd = [](Task onReward) { ADSManager::I()->RewardADShow(onReward); };
    ShellLinks::selectedCharacter = [] { return ShopManager::I()->CurentPlayer(); };
    RunnerLinks::selectedCharacterTemplate = []() -> const engine::Template& {
        return ShopManager::I()->GetCurentPlayer();
    };
    RunnerLinks::runnerRegistered = [](engine::Handle<Player> runner) { ShopManager::I()->player = runner; };
}

}  // namespace zavtik
