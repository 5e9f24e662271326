#pragma once
// What there is to draw: the running cameras, mesh renderers and particle systems, kept
// in lists as they are enabled and disabled (so no frame walks the whole tree), and the
// particle simulation in the animation phase. It touches no GPU, so headless runs can add
// it too and see the same particle state as a windowed run.
#include <vector>

#include "engine/core/world.h"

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
    const std::vector<ParticleSystem*>& particleSystems() const { return particles_; }
    const std::vector<Camera*>& cameras() const { return cameras_; }
    // The running camera on the object tagged "MainCamera", or else the first running camera.
    Camera* mainCamera() const;

    // Called by the components as they start and stop running.
    void add(MeshRenderer& c);
    void remove(MeshRenderer& c);
    void add(ParticleSystem& c);
    void remove(ParticleSystem& c);
    void add(Camera& c);
    void remove(Camera& c);

private:
    World& world_;
    std::vector<MeshRenderer*> meshes_;
    std::vector<ParticleSystem*> particles_;
    std::vector<Camera*> cameras_;
};

// The world's RenderWorld, added when missing. Call it outside the frame (at set-up).
RenderWorld& ensureRenderWorld(World& world);

}  // namespace engine
