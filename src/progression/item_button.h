#pragma once
// One character's button in the shop: the character's icon once unlocked, a lock while not,
// a background that shows whether it is selected, unlocked or still locked, and an outline
// that the unlock draw runs over the locked items. Its unlock flag is saved under the name
// of the button's own object (1: unlocked; 0 or missing: locked).
#include <cstdint>
#include <glm/glm.hpp>

#include "core/tasks.h"
#include "engine/core/world.h"
#include "engine/ui/widgets.h"

namespace zavtik {

class ItemButton : public engine::Component {
public:
    // Raised with the number of the item just selected; every enabled button listens with
    // its DeSelectItem. One per world: it outlives scene reloads.
    static ArgumentTask<int>& OnSelectItem(engine::World& world);

    // --- fields ("scene": set by the recipe)
    std::int32_t num = 0;                                  // scene; the character number
    glm::vec4 selectColor{1.0f, 0.85f, 0.3f, 1.0f};        // scene; background while selected
    glm::vec4 unlockColor{0.45f, 0.45f, 0.55f, 1.0f};      // scene; background while locked
    engine::Handle<engine::SceneObject> lockImage;         // scene; shown while locked
    engine::Handle<engine::SceneObject> playerIcon;        // scene; shown once unlocked
    engine::Handle<engine::Image> bgImage;                 // the button's own image, taken when enabled

    static constexpr glm::vec4 kUnlockedColor{1.0f, 1.0f, 1.0f, 1.0f};

    std::int32_t Num() const { return num; }
    // Saved under the object's name; any non-zero value reads as unlocked.
    bool Status() const;
    void Status(bool value);

    // Selects an unlocked item and makes it the runner's character; a locked one only toasts.
    void OnClick();
    void SelectItem();
    void DeSelectItem(int selected);
    void Unlock();

protected:
    void onEnabled() override;
    void onDisabled() override;
    void onFirstFrame() override;

private:
    void showColors();
};

}  // namespace zavtik
