#pragma once
// Sprites by name: simple vector shapes rasterized into RGBA textures the first time the
// registry is used, so the game needs no art files. Icons are white (a widget's colour tints
// them); the coin, the star and the palette carry their own colours.
//
// Built-in names: white, circle, ring, rounded_rect, coin, star, sound_on, sound_off,
// vibration_on, vibration_off, settings, shop, lock, play, back, palette, particle (a soft
// dot), spark, shadow (a soft dark disc), splash_0, splash_1, splash_2 (paint blots).
#include <functional>
#include <glm/glm.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "engine/render/texture.h"

namespace engine {

struct Sprite {
    std::string name;
    TexturePtr texture;
    glm::vec4 uv{0.0f, 0.0f, 1.0f, 1.0f};  // min u, min v, max u, max v
};

class Sprites {
public:
    // nullptr for an unknown name.
    static const Sprite* find(std::string_view name);
    // Throws std::out_of_range for an unknown name.
    static const Sprite& get(std::string_view name);
    static TexturePtr texture(std::string_view name) { return get(name).texture; }
    // Adds or replaces a sprite.
    static void add(std::string name, TexturePtr texture);
    static std::vector<std::string> names();
};

// A signed distance in shape units: negative inside. Shapes are drawn in [-1, 1] squared,
// y up.
using ShapeFn = std::function<float(glm::vec2)>;
// Paints a shape over the texture with antialiased edges (straight alpha, "over").
void paintShape(Texture& target, const ShapeFn& shape, glm::vec4 color);
// Paints with a colour that depends on the position (for gradients and shading).
void paintShape(Texture& target, const ShapeFn& shape, const std::function<glm::vec4(glm::vec2)>& color);

// Distance helpers for shapes.
namespace sdf {
float circle(glm::vec2 p, float r);
float box(glm::vec2 p, glm::vec2 halfSize, float radius = 0.0f);
float segment(glm::vec2 p, glm::vec2 a, glm::vec2 b, float thickness);
float triangle(glm::vec2 p, glm::vec2 a, glm::vec2 b, glm::vec2 c);
float star(glm::vec2 p, float outer, float inner, int points);
inline float unite(float a, float b) { return a < b ? a : b; }
inline float subtract(float a, float b) { return a > -b ? a : -b; }
inline float intersect(float a, float b) { return a > b ? a : b; }
}  // namespace sdf

}  // namespace engine
