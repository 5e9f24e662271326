/*
 * Keeps a material's textures by slot name: the main texture's name leads to its public field,
 * other names to a map that holds no null textures, since setting null erases the slot.
 */
#include "engine/render/material.h"

namespace engine {

void Material::setTexture(std::string_view slot, TexturePtr texture) {
    if (slot == kMainTexture) {
        mainTexture = std::move(texture);
        return;
    }
    if (!texture) {
        if (auto it = slots_.find(slot); it != slots_.end()) slots_.erase(it);
        return;
    }
    slots_.insert_or_assign(std::string(slot), std::move(texture));
}

TexturePtr Material::texture(std::string_view slot) const {
    if (slot == kMainTexture) return mainTexture;
    auto it = slots_.find(slot);
    return it == slots_.end() ? nullptr : it->second;
}

}  // namespace engine
