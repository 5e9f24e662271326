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
// With the scene's CharacterStudio the icon is drawn from the model itself; without one
// (scenes that have no previews) the flat painting stands in.
class CharacterIconPainter : public engine::Component {
public:
    int number = 0;

protected:
    void onEnabled() override;
};

// A control that looks switched off (greyed, its icons and captions faded) while its
// condition says so, checked every frame it shows. It still takes the click.
class OffLook : public engine::Component {
public:
    glm::vec4 onColor{1.0f};
    glm::vec4 offColor{0.55f, 0.55f, 0.6f, 0.75f};
    bool lookingOff() const { return off_; }

protected:
    virtual bool off() = 0;
    void onFrame() override;

private:
    bool off_ = false;
};

// The home panel's palette control, while the selected character cannot be recoloured (the
// click then changes nothing).
class PaletteLook : public OffLook {
protected:
    bool off() override;
};

// The shop's unlock control, while the coins do not reach the price (the click then toasts).
class PriceLook : public OffLook {
protected:
    bool off() override;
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
