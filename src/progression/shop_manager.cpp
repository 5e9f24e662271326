#include "progression/shop_manager.h"

#include "shell/saved_keys.h"

namespace zavtik {

SingletonSlot<ShopManager>& ShopManager::slot() {
    static SingletonSlot<ShopManager> s("ShopManager is Null", true);
    return s;
}

engine::Handle<ShopManager> ShopManager::I() { return slot().get(); }

void ShopManager::onCreated() { slot().claim(*this); }

std::int32_t ShopManager::CurentPlayer() const { return Saved::CurentPlayer.get(); }

void ShopManager::CurentPlayer(std::int32_t value) { Saved::CurentPlayer.set(value); }

const engine::Template& ShopManager::GetCurentPlayer() const {
    return playerPrefab.at(static_cast<std::size_t>(CurentPlayer()));
}

}  // namespace zavtik
