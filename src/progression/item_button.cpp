/*
 * Keeps the shop's character buttons in step through one per-world event: selecting a button
 * paints it and raises its number, and enabled buttons with another number fall back to the colour
 * of their saved state. Enabling must come first, since it fills the image handle that the
 * first-frame setup paints.
 */
#include "progression/item_button.h"

#include "progression/shop_manager.h"
#include "core/saved_keys.h"
#include "shell/ui_manager.h"

namespace zavtik {
namespace {
struct SelectItemEvent {
    ArgumentTask<int> event;
};
}  // namespace

ArgumentTask<int>& ItemButton::OnSelectItem(engine::World& world) { return world.serviceOr<SelectItemEvent>().event; }

bool ItemButton::Status() const { return SavedInt{name().c_str(), 0}.get(world()) != 0; }

void ItemButton::Status(bool value) { SavedInt{name().c_str(), 0}.set(world(), value ? 1 : 0); }

void ItemButton::onEnabled() {
    auto self = handleAs<ItemButton>();
    OnSelectItem(world()).add(this, [self](int selected) { self->DeSelectItem(selected); });
    bgImage = object().require<engine::Image>().handleAs<engine::Image>();
}

void ItemButton::onDisabled() { OnSelectItem(world()).remove(this); }

void ItemButton::onFirstFrame() {
    // Item 0 is saved as unlocked before the flag is read below, so it starts without a lock.
    if (num == 0) Status(true);
    auto self = handleAs<ItemButton>();
    object().require<engine::Button>().onClick.add(this, [self] { self->OnClick(); });
    showColors();
    const bool unlocked = Status();
    lockImage->setActive(!unlocked);
    playerIcon->setActive(unlocked);
    // Comes after showColors, which would otherwise paint over the selection colour.
    if (ShopManager::I(world())->CurentPlayer() == num) SelectItem();
}

void ItemButton::showColors() { bgImage->color = Status() ? kUnlockedColor : unlockColor; }

void ItemButton::OnClick() {
    if (Status()) {
        SelectItem();
        ShopManager::I(world())->SetCurentPlayer(num);
    } else {
        UIManager::I(world())->ShowMessage("This Player is not active ", glm::vec3(0.0f));
    }
}

void ItemButton::SelectItem() {
    bgImage->color = selectColor;
    OnSelectItem(world()).raise(num);
}

void ItemButton::DeSelectItem(int selected) {
    // The raise also reaches the button that sent it: for selected 2, button 2 returns here and
    // keeps selectColor, while button 1 repaints.
    if (selected == num) return;
    showColors();
}

void ItemButton::Unlock() {
    Status(true);
    SelectItem();
    lockImage->setActive(false);
    playerIcon->setActive(true);
}

}  // namespace zavtik
