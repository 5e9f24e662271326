#pragma once
// Materials: how a mesh looks. They are shared values (several renderers may hold one), and
// can be swapped on a renderer at any time or edited in place; a renderer that needs its own
// copy asks for an instance.
#include <glm/glm.hpp>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "engine/render/texture.h"

namespace engine {

class Material {
public:
    // The slot name of the main texture; setTexture with it sets `mainTexture`.
    static constexpr std::string_view kMainTexture = "_MainTex";

    std::string name;
    glm::vec4 color{1.0f};
    TexturePtr mainTexture;  // multiplied with `color`; none draws the plain colour
    glm::vec2 textureScale{1.0f};
    glm::vec2 textureOffset{0.0f};
    bool lit = true;           // takes the directional and ambient light; off draws the flat colour
    bool transparent = false;  // blended, drawn after opaque objects from back to front
    bool additive = false;     // with transparent: adds light (glows, sparks)
    bool doubleSided = false;
    bool fog = true;

    Material() = default;
    explicit Material(glm::vec4 c, bool isLit = true) : color(c), lit(isLit) {}

    void setTexture(std::string_view slot, TexturePtr texture);
    // The texture in a slot; nullptr when empty.
    TexturePtr texture(std::string_view slot = kMainTexture) const;

    std::shared_ptr<Material> clone() const { return std::make_shared<Material>(*this); }

private:
    std::map<std::string, TexturePtr, std::less<>> slots_;  // other than the main texture
};

using MaterialPtr = std::shared_ptr<Material>;

inline MaterialPtr makeMaterial(glm::vec4 color, bool lit = true) { return std::make_shared<Material>(color, lit); }

}  // namespace engine
