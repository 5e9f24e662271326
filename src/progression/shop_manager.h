#pragma once
// The character shop's manager: the selected character and the runner's body for each
// character number. The shop screen itself (item buttons, unlocks, prices) builds on it.
#include <cstdint>
#include <vector>

#include "core/singleton.h"
#include "engine/core/world.h"

namespace zavtik {

class Player;

class ShopManager : public engine::Component {
public:
    // Logs "ShopManager is Null" (error) and gives an empty handle when none is registered.
    static engine::Handle<ShopManager> I();

    // --- fields
    std::vector<engine::Template> playerPrefab;  // scene; the runner's body by character number
    engine::Handle<Player> player;               // the runner; it registers itself with every new body

    // Saved "CurentPlayer", default 0: the selected character's number.
    std::int32_t CurentPlayer() const;
    void CurentPlayer(std::int32_t value);

    // The template of the selected character; throws std::out_of_range past the list.
    const engine::Template& GetCurentPlayer() const;

protected:
    void onCreated() override;

private:
    static SingletonSlot<ShopManager>& slot();
};

}  // namespace zavtik
