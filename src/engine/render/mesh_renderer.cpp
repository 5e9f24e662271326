/*
 * Enters a mesh renderer in the render world while it is enabled, and gives it a material of its
 * own on request.
 */
#include "engine/render/mesh_renderer.h"

#include "engine/core/world.h"
#include "engine/render/render_world.h"

namespace engine {

Material& MeshRenderer::instanceMaterial() {
    // Repeated calls return the same copy; once another material has been assigned, the next call
    // clones that one.
    if (!material || instance_.lock() != material.ptr()) {
        material = material ? material->clone() : std::make_shared<Material>();
        instance_ = material.ptr();
    }
    return *material;
}

void MeshRenderer::onEnabled() {
    if (auto* rw = world().subsystem<RenderWorld>()) rw->add(*this);
}
void MeshRenderer::partSet() {
    if (slot_ == static_cast<std::size_t>(-1)) return;  // not running: filed afresh when it starts
    if (auto* rw = world().subsystem<RenderWorld>()) rw->partSet(*this);
}
void MeshRenderer::onDisabled() {
    if (auto* rw = world().subsystem<RenderWorld>()) rw->remove(*this);
}

}  // namespace engine
