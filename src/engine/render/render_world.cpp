/*
 * Keeps the running cameras, mesh renderers and particle systems in flat lists, with each
 * component holding its own list index in slot_, so that leaving a list needs no search. Mesh
 * renderers are also filed in index_ under their positions in meshes_, so the list and the index
 * must change together. The constructor gathers what is already running, and later changes come
 * through add, remove and partSet.
 */
#include "engine/render/render_world.h"

#include "engine/render/camera.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particle_system.h"

namespace engine {
namespace {
constexpr std::size_t kNone = static_cast<std::size_t>(-1);

// `slot` names the component's own index member (reachable here through RenderWorld's friendship).
template <class T>
void addTo(std::vector<T*>& list, T& c, std::size_t T::*slot) {
    if (c.*slot != kNone) return;
    c.*slot = list.size();
    list.push_back(&c);
}

template <class T>
void swapRemove(std::vector<T*>& list, T& c, std::size_t T::*slot) {
    std::size_t i = c.*slot;
    c.*slot = kNone;
    if (i >= list.size() || list[i] != &c) return;
    list[i] = list.back();
    list[i]->*slot = i;
    list.pop_back();
}

// Keeps the order of the others (the first camera stays first).
template <class T>
void orderedRemove(std::vector<T*>& list, T& c, std::size_t T::*slot) {
    std::size_t i = c.*slot;
    c.*slot = kNone;
    if (i >= list.size() || list[i] != &c) return;
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
    // Those behind the gap moved down one, so their slots are rewritten; taking slot 0 out of
    // three rewrites two.
    for (std::size_t k = i; k < list.size(); ++k) list[k]->*slot = k;
}
}  // namespace

RenderWorld::RenderWorld(World& world) : world_(world), index_(world) {
    // A component enabled before this subsystem existed found no RenderWorld to join (see
    // ParticleSystem::onEnabled), so it is collected here.
    for (auto* c : world.findComponents<MeshRenderer>())
        if (c->activeAndEnabled()) add(*c);
    for (auto* c : world.findComponents<ParticleSystem>())
        if (c->activeAndEnabled()) add(*c);
    for (auto* c : world.findComponents<Camera>())
        if (c->activeAndEnabled()) add(*c);
}

void RenderWorld::animate(const Time& time) {
    for (std::size_t i = 0; i < particles_.size(); ++i) particles_[i]->simulate(time.deltaTime);
}

Camera* RenderWorld::mainCamera() const {
    if (SceneObject* o = world_.mainCamera())
        if (auto* c = o->get<Camera>(); c && c->activeAndEnabled()) return c;
    return cameras_.empty() ? nullptr : cameras_.front();
}

void RenderWorld::add(MeshRenderer& c) {
    if (c.slot_ != kNone) return;
    addTo(meshes_, c, &MeshRenderer::slot_);
    index_.added(static_cast<std::uint32_t>(c.slot_));
}
void RenderWorld::remove(MeshRenderer& c) {
    const std::size_t i = c.slot_;
    // The index is told before the list changes, while the size still gives the last renderer's
    // number, the one that moves into slot i.
    if (i < meshes_.size() && meshes_[i] == &c)
        index_.removed(static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(meshes_.size() - 1));
    swapRemove(meshes_, c, &MeshRenderer::slot_);
}
void RenderWorld::partSet(MeshRenderer& c) {
    // A part may be set on a renderer that is not listed, and then there is nothing to refile.
    if (c.slot_ < meshes_.size() && meshes_[c.slot_] == &c) index_.partSet(static_cast<std::uint32_t>(c.slot_));
}
void RenderWorld::add(ParticleSystem& c) { addTo(particles_, c, &ParticleSystem::slot_); }
void RenderWorld::remove(ParticleSystem& c) { swapRemove(particles_, c, &ParticleSystem::slot_); }
void RenderWorld::add(Camera& c) { addTo(cameras_, c, &Camera::slot_); }
void RenderWorld::remove(Camera& c) { orderedRemove(cameras_, c, &Camera::slot_); }

RenderWorld& ensureRenderWorld(World& world) {
    if (auto* rw = world.subsystem<RenderWorld>()) return *rw;
    return world.addSubsystem<RenderWorld>(world);
}

}  // namespace engine
