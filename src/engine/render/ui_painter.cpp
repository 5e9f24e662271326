#include "engine/render/ui_painter.h"

namespace engine {

UiPainter::UiPainter(World& world, gl::Device& device) : world_(world), device_(device) {}
UiPainter::~UiPainter() = default;

void UiPainter::draw(glm::ivec2, Renderer::Stats&) {}

}  // namespace engine
