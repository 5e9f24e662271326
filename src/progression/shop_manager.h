#pragma once
// The character shop's manager. So far it holds the selected character; the shop screen
// itself (item buttons, unlocks, prices) builds on it.
#include <cstdint>

#include "core/singleton.h"
#include "engine/core/world.h"

namespace zavtik {

class ShopManager : public engine::Component {
public:
    // Logs "ShopManager is Null" (error) and gives an empty handle when none is registered.
    static engine::Handle<ShopManager> I();

    // Saved "CurentPlayer", default 0: the selected character's number.
    std::int32_t CurentPlayer() const;
    void CurentPlayer(std::int32_t value);

protected:
    void onCreated() override;

private:
    static SingletonSlot<ShopManager>& slot();
};

}  // namespace zavtik
