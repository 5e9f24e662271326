#pragma once
// Pictures of the character models themselves, so the shop's icons, its preview and the
// runner always match: each character's model is built once, out of the world's view (under
// its ShopPreviews/CharacterN object, inactive), dressed in the saved colour when it can be
// recoloured, and drawn on the CPU (engine/render/snapshot.h) into
//   - the icon sprite "character_<n>", when the icon first shows and again when the colour
//     changes (RefreshColour), and
//   - the turning picture of the shop's preview circle (ShopModelView).
#include <array>
#include <vector>

#include "engine/core/world.h"
#include "engine/render/texture.h"

namespace zavtik {

class CharacterStudio : public engine::Component {
public:
    std::vector<engine::Handle<engine::SceneObject>> previews;  // ShopPreviews/Character0..9
    std::vector<engine::Template> models;                       // the shop's character templates

    static constexpr int kIconSize = 128;
    static constexpr float kTurnDegreesPerSecond = 40.0f;

    // The studio of this world, or nullptr.
    static CharacterStudio* of(const engine::World& world);

    // Draws character n's icon into its sprite unless it shows the current colour already.
    void PaintIcon(int number);
    // The saved colour changed: dresses the recolourable models again and repaints their icons.
    void RefreshColour();
    // Character n turned by `degrees`, into `target`.
    void DrawModel(int number, float degrees, engine::Texture& target, int supersample = 1);
    // The model of character n (built on first use; never active).
    engine::SceneObject& Model(int number);
    // The colour character n is dressed in: the saved colour, or -1 for a fixed look.
    int DressColour(int number) const;

private:
    std::array<int, 10> iconColour_{-2, -2, -2, -2, -2, -2, -2, -2, -2, -2};  // -2: not painted here
    std::array<int, 10> modelColour_{-2, -2, -2, -2, -2, -2, -2, -2, -2, -2};
    std::array<engine::Handle<engine::SceneObject>, 10> built_;
};

// On the shop's preview circle: the selected character (the active ShopPreviews object),
// turning slowly, in its current colour, redrawn as it turns.
class ShopModelView : public engine::Component {
public:
    static constexpr int kSize = 192;
    engine::TexturePtr texture;  // the sprite "shop_model"

protected:
    void onEnabled() override;
    void onFrame() override;

private:
    int shown_ = -1;
    int colour_ = -3;
    float drawnAt_ = -1000.0f;
};

}  // namespace zavtik
