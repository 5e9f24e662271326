/*
 * Runs the character shop on two saved numbers, the next unlock price and the selected character,
 * both range-checked on each read. A press on the unlock control reaches UnlockButton, which
 * checks the coins and starts RandomUnlockItem; that routine moves a highlight over the locked
 * items, then unlocks, selects and charges in one transaction. SetCurentPlayer saves a choice and
 * swaps the runner's body to match.
 */
#include "progression/shop_manager.h"

#include <string>

#include "engine/core/log.h"
#include "progression/item_button.h"
#include "runner/player.h"
#include "core/saved_keys.h"
#include "shell/saved_checks.h"
#include "shell/ui_manager.h"

namespace zavtik {
namespace {
void showOutline(ItemButton& item, bool on) { item.object().require<engine::Outline>().setEnabled(on); }
}  // namespace

SingletonSlot<ShopManager>& ShopManager::slot(engine::World& world) {
    return world.serviceOr<SingletonSlot<ShopManager>>("ShopManager is Null", true);
}

engine::Handle<ShopManager> ShopManager::I(engine::World& world) { return slot(world).get(); }

void ShopManager::onCreated() { slot(world()).claim(*this); }

void ShopManager::onEnabled() {
    // Character 0 is every player's from the first start, not from the first visit to the shop:
    // the level-complete offer never aims at it.
    for (const auto& item : itemButtons)
        if (item && item->Num() == 0 && !item->Status()) item->Status(true);
    // Reads the checked price and stores it again, which fills the label and replaces an
    // out-of-range saved value with the one the getter gives.
    UnlockCoinValue(UnlockCoinValue());
    if (GetLockItems().empty()) unlockButton->setActive(false);
}

std::int32_t ShopManager::UnlockCoinValue() const {
    return ReadInRange(world(), Saved::UnlockValue, kPriceStep, kMaxPrice);
}

void ShopManager::UnlockCoinValue(std::int32_t value) {
    Saved::UnlockValue.set(world(), value);
    unlockCoinText->text = std::to_string(UnlockCoinValue());
}

std::int32_t ShopManager::CurentPlayer() const {
    return ReadInRange(world(), Saved::CurentPlayer, 0, static_cast<std::int32_t>(playerPrefab.size()) - 1);
}

void ShopManager::CurentPlayer(std::int32_t value) { Saved::CurentPlayer.set(world(), value); }

std::vector<engine::Handle<ItemButton>> ShopManager::GetLockItems() const {
    std::vector<engine::Handle<ItemButton>> out;
    for (const auto& item : itemButtons)
        if (!item->Status()) out.push_back(item);
    return out;
}

ItemButton& ShopManager::GetItem(int num) const { return *itemButtons.at(static_cast<std::size_t>(num)); }

const engine::Template& ShopManager::GetCurentPlayer() const {
    return playerPrefab.at(static_cast<std::size_t>(CurentPlayer()));
}

void ShopManager::SetCurentPlayer(int Num) {
    CurentPlayer(Num);
    Player& runner = *player;
    if (engine::SceneObject* body = runner.CurentPlayerPrefab()) world().destroy(*body);
    // The number is read back instead of using Num, so the body follows the getter's range check.
    engine::SceneObject& next =
        world().instantiate(playerPrefab.at(static_cast<std::size_t>(CurentPlayer())), &runner.object());
    runner.CurentPlayerPrefab(next);
    UIManager::I(world())->PlayerActive(CurentPlayer());
}

void ShopManager::UnlockButton() {
    // Coins are taken only when the draw ends, so a second press during it would pass the check
    // below on the same coins.
    if (Drawing()) return;
    if (UIManager::I(world())->Coin() < UnlockCoinValue()) {
        UIManager::I(world())->ShowMessage("You have not enough coin ", glm::vec3(0.0f));
        return;
    }
    std::vector<engine::Handle<ItemButton>> items = GetLockItems();
    draw_ = startRoutine(RandomUnlockItem(std::move(items)));
}

engine::Routine ShopManager::RandomUnlockItem(std::vector<engine::Handle<ItemButton>> items) {
    float num = kDrawSeconds;
    std::size_t index = 0;
    // With one item there is nothing to run over: no highlight, and index stays 0.
    if (items.size() >= 2) {
        do {
            for (auto& item : items) showOutline(*item, false);
            showOutline(*items[index], true);
            // Moves past the item just lit, so the one after it wins. With three items and a
            // steady deltaTime of 0.04, the countdown drops below 0 after 13 steps: index 0 was
            // lit last and index 1 wins.
            index = (index + 1) % items.size();
            num -= world().time().deltaTime;
            co_await engine::waitRealSeconds(kDrawStepSeconds);
        } while (num >= 0);
    }
    // The unlock, the selection, the coins it costs and the next price: one write, so that no
    // kill or failed write can leave a character unlocked unpaid, or paid for at the old price.
    engine::SettingsStore::Transaction grant(SettingsOf(world()));
    ItemButton& winner = *items.at(index);
    winner.Unlock();
    winner.OnClick();
    for (auto& item : items) showOutline(*item, false);
    const std::size_t left = GetLockItems().size();
    if (left == 0)
        unlockButton->setActive(false);
    else
        engine::logError("Else GetLockItems:" + std::to_string(left));
    // Charged before the price is raised: at a price of 500 this takes 500 coins, and the next
    // line stores 1000.
    UIManager::I(world())->AddCoins(-static_cast<std::int64_t>(UnlockCoinValue()));
    UnlockCoinValue(SaturatingAdd(UnlockCoinValue(), kPriceStep));
    grant.commit();
}

}  // namespace zavtik
