#pragma once
// Draws the widgets of every canvas (internal to the renderer): images with their sprite,
// colour, rounded corners and fill, buttons tinted while pressed, outlines, scrollbars and
// text, in UiSystem's drawing order.
#include <glm/glm.hpp>
#include <memory>
#include <vector>

#include "engine/core/world.h"
#include "engine/render/gl_device.h"
#include "engine/render/renderer.h"
#include "engine/render/texture.h"

namespace engine {

class GlyphAtlas;

class UiPainter {
public:
    UiPainter(World& world, gl::Device& device);
    ~UiPainter();
    void draw(glm::ivec2 screen, Renderer::Stats& stats);

private:
    World& world_;
    gl::Device& device_;
};

}  // namespace engine
