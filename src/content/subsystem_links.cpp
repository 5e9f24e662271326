/*
 * Stores closures in the world's link tables; each looks up its manager when called, not when
 * wired.
 */
#include "content/subsystem_links.h"

#include "ads/ads_manager.h"
#include "progression/shop_manager.h"
#include "runner/player.h"
#include "runner/runner_links.h"
#include "shell/shell_links.h"

namespace zavtik {

void linkSubsystems(engine::World& world) {
    // The closures keep this bare pointer, so none may run after the world is gone.
    engine::World* w = &world;
    ShellLinks& shell = ShellLinksOf(world);
    shell.showRewardedAd = [w](Task onReward) { ADSManager::I(*w)->RewardADShow(onReward); };
    shell.selectedCharacter = [w] { return ShopManager::I(*w)->CurentPlayer(); };
    RunnerLinks& runner = RunnerLinksOf(world);
    // Without the written return type, the lambda would return by value instead of by reference.
    runner.selectedCharacterTemplate = [w]() -> const engine::Template& { return ShopManager::I(*w)->GetCurentPlayer(); };
    runner.runnerRegistered = [w](engine::Handle<Player> r) { ShopManager::I(*w)->player = r; };
}

}  // namespace zavtik
