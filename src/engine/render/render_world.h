#pragma once
// What there is to draw: the running cameras, mesh renderers and particle systems, kept
// in lists as they are enabled and disabled (so no frame walks the whole tree), the mesh
// renderers also filed by where they are (MeshIndex: a frame looks only at those that may be
// near), and the particle simulation in the animation phase. It touches no GPU, so headless runs can add
// it too and see the same particle state as a windowed run.
#include <glm/glm.hpp>
#include <vector>

#include "engine/core/world.h"
#include "engine/render/mesh_index.h"

namespace engine {

class Camera;
class MeshRenderer;
class ParticleSystem;

class RenderWorld : public Subsystem {
public:
    const char* name() const override { return "render world"; }
    // Picks up the components already running in the world.
    explicit RenderWorld(World& world);

    void animate(const Time& time) override;

    const std::vector<MeshRenderer*>& meshRenderers() const { return meshes_; }
    // Into `out`, in the order of meshRenderers(): every running mesh renderer but those the
    // filing can tell lie wholly farther than `farDistance` from `eye` (an infinite distance
    // leaves none out) and those it need not look at (asleep, no mesh or no material). Returns
    // how many it left out for their distance. Call it once a frame: it brings the filing up to
    // date with what moved or changed since.
    int meshRenderersNear(glm::vec3 eye, float farDistance, std::vector<MeshRenderer*>& out) {
        return index_.gather(meshes_, eye, farDistance, out);
    }
    const MeshIndex& meshIndex() const { return index_; }
    const std::vector<ParticleSystem*>& particleSystems() const { return particles_; }
    const std::vector<Camera*>& cameras() const { return cameras_; }
    // The running camera on the object tagged "MainCamera", or else the first running camera.
    Camera* mainCamera() const;

    // Called by the components as they start and stop running.
    void add(MeshRenderer& c);
    void remove(MeshRenderer& c);
    void partSet(MeshRenderer& c);  // its mesh or material was set
    void add(ParticleSystem& c);
    void remove(ParticleSystem& c);
    void add(Camera& c);
    void remove(Camera& c);

private:
    World& world_;
    std::vector<MeshRenderer*> meshes_;
    MeshIndex index_;
    std::vector<ParticleSystem*> particles_;
    std::vector<Camera*> cameras_;
};

// The world's RenderWorld, added when missing. Call it outside the frame (at set-up).
RenderWorld& ensureRenderWorld(World& world);

}  // namespace engine
