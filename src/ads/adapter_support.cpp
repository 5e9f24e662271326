/*
 * Answers the adapters' question from the live UI, with false when no shell exists.
 */
#include "ads/adapter_support.h"

#include "shell/ui_manager.h"

namespace zavtik::adapters {

bool moreGamePanelOpen() {
    auto shell = UIManager::I();
    return shell && shell->moreGamePanel && shell->moreGamePanel->activeInHierarchy();
}

}  // namespace zavtik::adapters
