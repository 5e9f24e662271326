// The shell's two coin operations: the rewarded coin button and the coin fly effect.
#include "audio/audio_manager.h"
#include "shell/coin_flight.h"
#include "shell/shell_links.h"
#include "shell/ui_manager.h"
#include "engine/core/log.h"

namespace zavtik {

void UIManager::GetCoinButton() {
    const auto& show = ShellLinksOf(world()).showRewardedAd;
    if (!show) {
        engine::logError("UIManager: no link to the rewarded-ad service");
        return;
    }
    show(Task([w = &world()] {
        AudioManager::I(*w)->PlaySound(SoundType::CoinUpSound);
        UIManager::I(*w)->AddCoins(kRewardCoins);
    }));
}

engine::Routine UIManager::CoinEffect(Task OnComplete) {
    for (int i = 0; i < kFlyingCoins; ++i) {
        FlyCoin(coinPrefab, *coinParent, *target, [OnComplete] { OnComplete.raise(); });
        co_await engine::endOfFrame();
    }
}

}  // namespace zavtik
