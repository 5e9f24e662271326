/*
 * Reads and writes an adapter's unit id through its saved key in the owner's world, and tests the
 * shell's panel, counting a missing one as closed.
 */
#include "ads/adapter_support.h"

#include "ads/ads_manager.h"
#include "shell/ui_manager.h"

namespace zavtik::adapters {

std::string PlainAdapter::ADUnitID() const { return key_.get(owner_.world()); }
void PlainAdapter::ADUnitID(std::string_view value) { key_.set(owner_.world(), value); }

bool moreGamePanelOpen(engine::World& world) {
    auto shell = UIManager::I(world);
    return shell && shell->moreGamePanel && shell->moreGamePanel->activeInHierarchy();
}

}  // namespace zavtik::adapters
