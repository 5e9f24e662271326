#include "ads/adapter_support.h"

#include "shell/ui_manager.h"

namespace zavtik::adapters {

bool moreGamePanelOpen(engine::World& world) {
    auto shell = UIManager::I(world);
    return shell && shell->moreGamePanel && shell->moreGamePanel->activeInHierarchy();
}

}  // namespace zavtik::adapters
