#include "content/character_studio.h"

#include <cmath>
#include <stdexcept>
#include <string>

#include "content/characters.h"
#include "content/shop_ui.h"
#include "core/saved_keys.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/snapshot.h"
#include "engine/render/sprites.h"
#include "progression/shop_manager.h"
#include "runner/player_animator.h"

namespace zavtik {
namespace {

// The figures stand about 2.4 high with their feet at the origin, facing -z (towards the
// runner's camera): the studio looks at them from the front, a little from above.
engine::SnapshotView studioView(float degrees) {
    engine::SnapshotView v;
    v.eye = {0.0f, 2.0f, -5.6f};
    v.target = {0.0f, 1.15f, 0.0f};
    v.fovDegrees = 27.0f;
    v.turnDegrees = degrees;
    v.pivot = {0.0f, 0.0f, 0.0f};
    v.ambient = {0.5f, 0.52f, 0.6f};
    return v;
}

}  // namespace

CharacterStudio* CharacterStudio::of(const engine::World& world) { return world.findComponent<CharacterStudio>(); }

int CharacterStudio::DressColour(int number) const {
    return characterRecolourable(number) ? Saved::CurentColor.get(world()) : -1;
}

engine::SceneObject& CharacterStudio::Model(int number) {
    const auto n = static_cast<std::size_t>(number);
    if (auto* m = built_.at(n).get()) {
        if (modelColour_.at(n) != DressColour(number)) {
            const int c = DressColour(number);
            const auto colours = characterColors();
            if (c >= 0) m->child(1).require<engine::MeshRenderer>().material = colours.at(static_cast<std::size_t>(c));
            modelColour_.at(n) = c;
        }
        return *m;
    }
    engine::SceneObject& preview = *previews.at(n);
    // An inactive holder: the model's components are never enabled (its look would otherwise
    // hand its animator to the runner) and the world's camera never draws it.
    auto& holder = world().create("model", &preview);
    holder.setActive(false);
    engine::SceneObject& model = world().instantiate(models.at(n), &holder);
    if (auto* look = model.get<PlayerAnimator>()) world().destroyComponent(*look);
    built_.at(n) = model.handle();
    modelColour_.at(n) = -2;
    return Model(number);  // dresses it
}

void CharacterStudio::DrawModel(int number, float degrees, engine::Texture& target, int supersample) {
    engine::SceneObject& m = Model(number);
    engine::SnapshotView v = studioView(degrees);
    v.supersample = supersample;
    // The model's own pose offsets are kept; the studio frames its origin.
    const glm::vec3 at = m.position();
    v.eye += at;
    v.target += at;
    v.pivot = at;
    engine::drawSnapshot(m, v, target);
}

void CharacterStudio::PaintIcon(int number) {
    const auto n = static_cast<std::size_t>(number);
    const int colour = DressColour(number);
    const std::string name = characterIconName(number);
    const engine::Sprite* sprite = engine::Sprites::find(name);
    if (sprite && iconColour_.at(n) == colour) return;
    engine::TexturePtr t = sprite ? sprite->texture : nullptr;
    if (!t || t->width() != kIconSize || t->height() != kIconSize) {
        t = engine::makeTexture(kIconSize, kIconSize);
        t->name = name;
        engine::Sprites::add(name, t);
    }
    DrawModel(number, 20.0f, *t, 2);  // a quarter turn towards the light reads best
    iconColour_.at(n) = colour;
}

void CharacterStudio::RefreshColour() {
    for (int i = 0; i < kCharacterCount; ++i)
        if (characterRecolourable(i) && iconColour_.at(static_cast<std::size_t>(i)) != -2) PaintIcon(i);
}

void ShopModelView::onEnabled() {
    if (!engine::Sprites::find("shop_model")) {
        auto t = engine::makeTexture(kSize, kSize);
        t->name = "shop_model";
        engine::Sprites::add("shop_model", t);
    }
    texture = engine::Sprites::get("shop_model").texture;
    drawnAt_ = -1000.0f;
    onFrame();
}

void ShopModelView::onFrame() {
    auto* studio = CharacterStudio::of(world());
    if (!studio || !texture) return;
    int number = -1;
    for (std::size_t i = 0; i < studio->previews.size(); ++i)
        if (auto* p = studio->previews[i].get(); p && p->activeSelf()) number = static_cast<int>(i);
    if (number < 0) return;
    const float degrees = std::fmod(static_cast<float>(world().time().realTime) * CharacterStudio::kTurnDegreesPerSecond, 360.0f);
    const int colour = studio->DressColour(number);
    // Redrawn at about 30 steps a second of turning, and at once on a new character or colour.
    if (number == shown_ && colour == colour_ && std::abs(degrees - drawnAt_) < 1.3f) return;
    studio->DrawModel(number, degrees, *texture);
    shown_ = number;
    colour_ = colour;
    drawnAt_ = degrees;
}

}  // namespace zavtik
