#pragma once
// Boxes on the screen in pixels, from the bottom left: the parts of a frame that changed and
// are drawn (PixelBox, in fractional pixels), and the whole pixels that covers (PixelRect).
#include <glm/glm.hpp>

namespace engine {

// Empty while x0 >= x1.
struct PixelBox {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool empty() const { return x0 >= x1 || y0 >= y1; }
    void add(const PixelBox& b);
    void add(glm::vec2 p);
    bool meets(const PixelBox& b) const { return !empty() && !b.empty() && x0 < b.x1 && b.x0 < x1 && y0 < b.y1 && b.y0 < y1; }
    float area() const { return empty() ? 0.0f : (x1 - x0) * (y1 - y0); }
    static PixelBox none() { return {1, 1, 0, 0}; }
    static PixelBox whole(glm::ivec2 screen) { return {0, 0, static_cast<float>(screen.x), static_cast<float>(screen.y)}; }
};

struct PixelRect {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const PixelRect&) const = default;
};

// The whole pixels a box touches.
PixelRect pixelsOf(const PixelBox& b);

// What a sphere may cover on a screen of `size` seen through `viewProj`: the corners of its
// bounding cube projected, widened by two pixels for edge smoothing and rounding. The whole
// screen when any corner is not in front of the camera.
PixelBox sphereOnScreen(const glm::mat4& viewProj, glm::vec3 center, float radius, glm::ivec2 size);

}  // namespace engine
