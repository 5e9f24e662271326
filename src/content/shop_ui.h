#pragma once
// The shop panel's widgets: ten item buttons (the character's icon or a lock, a background
// that shows the selection, an outline for the unlock draw), the price with the unlock
// control, and the back button. Also the character icons shared with the end screens.
#include <string>

#include "engine/core/world.h"
#include "engine/ui/widgets.h"

namespace zavtik {

class ShopManager;

// The sprite name of character `number`'s icon ("character_<n>"), painted if not yet there
// (a few milliseconds each, so recipes name the sprite and let CharacterIconPainter paint it).
std::string characterIcon(int number);
std::string characterIconName(int number);

// Paints its character's icon when its object first shows, so a start pays for none and a
// shop shows only the icons of unlocked characters.
class CharacterIconPainter : public engine::Component {
public:
    int number = 0;

protected:
    void onEnabled() override { characterIcon(number); }
};

// The shop's picture of the selected character: follows ItemButton::OnSelectItem while shown.
class ShopPreviewImage : public engine::Component {
public:
    void show(int number);

protected:
    void onEnabled() override;
    void onDisabled() override;
};

struct ShopWidgets {
    engine::Button* backButton = nullptr;
    engine::Button* unlockButton = nullptr;
    engine::Button* getCoinButton = nullptr;  // "GetCoinButton": 500 coins for a rewarded video
};

// Builds the shop's contents under `shopPanel` and wires the shop manager's item buttons,
// price text and unlock control. Item objects are "Item0" .. "Item9" (their names are the
// saved unlock keys); the unlock control is "UnlockButton", its price "unlockCoinText", the
// picture of the selected character "shopPreview".
ShopWidgets buildShopPanel(engine::World& w, engine::SceneObject& shopPanel, ShopManager& shop);

}  // namespace zavtik
