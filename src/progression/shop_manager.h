#pragma once
// The character shop's manager: the item buttons, the price of the next coin unlock, the
// selected character and the runner's body for each character number. A coin unlock lets
// the player choose nothing: a short highlight runs over the locked items and one of them
// wins; each coin unlock raises the price by 500.
#include <cstdint>
#include <vector>

#include "core/singleton.h"
#include "engine/core/world.h"
#include "engine/ui/widgets.h"

namespace zavtik {

class ItemButton;
class Player;

class ShopManager : public engine::Component {
public:
    // Logs "ShopManager is Null" (error) and gives an empty handle when none is registered.
    // The world's registered ShopManager; see core/singleton.h.
    static engine::Handle<ShopManager> I(engine::World& world);

    // --- fields ("scene": set by the recipe)
    std::vector<engine::Handle<ItemButton>> itemButtons;  // scene; by character number
    engine::Handle<engine::Text> unlockCoinText;          // scene; the price
    engine::Handle<engine::SceneObject> unlockButton;     // scene; hidden once nothing is locked
    std::vector<engine::Template> playerPrefab;           // scene; the runner's body by character number
    engine::Handle<Player> player;                        // the runner; it registers itself with every new body

    static constexpr std::int32_t kPriceStep = 500;
    // A saved price outside this range (a damaged store: a negative price would pay the player)
    // reads as the default, with one line.
    static constexpr std::int32_t kMaxPrice = 1'000'000;
    static constexpr float kDrawSeconds = 0.5f;      // the draw's countdown, in frame times
    static constexpr double kDrawStepSeconds = 0.1;  // real seconds between highlight steps

    // Saved "UnlockValue", default 500, read in kPriceStep..kMaxPrice: the price of the next coin
    // unlock. Setting it also shows the stored value in unlockCoinText.
    std::int32_t UnlockCoinValue() const;
    void UnlockCoinValue(std::int32_t value);
    // Saved "CurentPlayer", default 0: the selected character's number.
    std::int32_t CurentPlayer() const;
    void CurentPlayer(std::int32_t value);

    // The items still locked, in list order (a new list).
    std::vector<engine::Handle<ItemButton>> GetLockItems() const;
    // itemButtons[num]; throws std::out_of_range past the list.
    ItemButton& GetItem(int num) const;
    // The template of the selected character; throws std::out_of_range past the list.
    const engine::Template& GetCurentPlayer() const;
    // Selects character Num: the runner's body is swapped at once and the shop preview follows.
    void SetCurentPlayer(int Num);
    // Bound to the unlock control: toasts when the coins don't reach the price, otherwise
    // starts the draw over the locked items. Presses while a draw runs are ignored.
    void UnlockButton();
    // The draw (a routine of the shop): highlight steps every 0.1 s of real time until a
    // countdown of 0.5 s, lowered by one frame's time per step, runs out; then the item after
    // the last highlighted one is unlocked, selected and paid for, in one write.
    engine::Routine RandomUnlockItem(std::vector<engine::Handle<ItemButton>> items);
    bool Drawing() const { return routineRunning(draw_); }

protected:
    void onCreated() override;
    void onEnabled() override;

private:
    static SingletonSlot<ShopManager>& slot(engine::World& world);
    engine::RoutineId draw_;
};

}  // namespace zavtik
