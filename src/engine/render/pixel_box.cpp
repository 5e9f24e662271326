/*
 * Grows boxes by boxes or points and rounds them outwards to whole pixels. sphereOnScreen starts
 * from an empty box, adds projected corners to it and clips the result to the screen.
 */
#include "engine/render/pixel_box.h"

#include <algorithm>
#include <cmath>

namespace engine {

void PixelBox::add(const PixelBox& b) {
    if (b.empty()) return;
    if (empty()) {
        *this = b;
        return;
    }
    x0 = std::min(x0, b.x0);
    y0 = std::min(y0, b.y0);
    x1 = std::max(x1, b.x1);
    y1 = std::max(y1, b.y1);
}

void PixelBox::add(glm::vec2 p) {
    if (empty()) {
        *this = {p.x, p.y, p.x, p.y};
        // A lone point has no width and would count as empty, so the next add would replace it;
        // the smallest float step prevents that.
        x1 = std::nextafter(x1, x1 + 1.0f);
        y1 = std::nextafter(y1, y1 + 1.0f);
        return;
    }
    x0 = std::min(x0, p.x);
    y0 = std::min(y0, p.y);
    x1 = std::max(x1, p.x);
    y1 = std::max(y1, p.y);
}

PixelRect pixelsOf(const PixelBox& b) {
    if (b.empty()) return {};
    // Rounds outwards: x from 1.2 to 3.5 gives x = 1, width 3.
    int x0 = static_cast<int>(std::floor(b.x0)), y0 = static_cast<int>(std::floor(b.y0));
    int x1 = static_cast<int>(std::ceil(b.x1)), y1 = static_cast<int>(std::ceil(b.y1));
    return {x0, y0, x1 - x0, y1 - y0};
}

PixelBox sphereOnScreen(const glm::mat4& viewProj, glm::vec3 c, float r, glm::ivec2 size) {
    PixelBox b = PixelBox::none();
    const glm::vec2 half = glm::vec2(size) * 0.5f;
    for (int i = 0; i < 8; ++i) {
        glm::vec3 p = c + glm::vec3(i & 1 ? r : -r, i & 2 ? r : -r, i & 4 ? r : -r);
        glm::vec4 clip = viewProj * glm::vec4(p, 1.0f);
        // The negated test also catches a NaN w.
        if (!(clip.w > 1e-3f)) return PixelBox::whole(size);
        b.add((glm::vec2(clip) / clip.w + 1.0f) * half);
    }
    // A sphere wholly off the screen ends with its edges crossed, which counts as empty.
    b.x0 = std::max(b.x0 - 2.0f, 0.0f);
    b.y0 = std::max(b.y0 - 2.0f, 0.0f);
    b.x1 = std::min(b.x1 + 2.0f, static_cast<float>(size.x));
    b.y1 = std::min(b.y1 + 2.0f, static_cast<float>(size.y));
    return b;
}

}  // namespace engine
