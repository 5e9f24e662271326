#pragma once
// Small pieces the network adapters share.
#include <algorithm>
#include <memory>
#include <vector>

#include "shell/ui_manager.h"

namespace zavtik::adapters {

// Keeps a weak reference to every ad object still alive, so an adapter can end them all.
template <class T>
void remember(std::vector<std::weak_ptr<T>>& created, const std::shared_ptr<T>& ad) {
    std::erase_if(created, [](const std::weak_ptr<T>& w) { return w.expired(); });
    created.push_back(ad);
}

// Whether the shell's cross-promotion panel is open (a banner that loads then hides at once).
inline bool moreGamePanelOpen() {
    auto shell = UIManager::I();
    return shell && shell->moreGamePanel && shell->moreGamePanel->activeInHierarchy();
}

}  // namespace zavtik::adapters
