/*
 * Gives the splash a material of its own on creation, then draws a new sprite for it at every
 * enable.
 */
#include "runner/splash_effect.h"

#include "engine/core/random.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/sprites.h"

namespace zavtik {

void SplashEffect::onCreated() {
    engine::MeshRenderer& r = object().require<engine::MeshRenderer>();
    // Comes before the pointer is kept, so later texture changes stay on this splash.
    r.instanceMaterial();
    material = r.material;
}

void SplashEffect::onEnabled() {
    if (splashSprites.empty()) throw std::out_of_range("splash " + object().path() + " has no sprites");
    const int i = world().random().range(0, static_cast<int>(splashSprites.size()));
    current_ = splashSprites.at(static_cast<std::size_t>(i));
    material->setTexture(engine::Material::kMainTexture, engine::Sprites::texture(current_));
}

}  // namespace zavtik
