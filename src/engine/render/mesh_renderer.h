#pragma once
// Draws a mesh with a material at its object's pose. The material is a shared value: set
// another one at any time, or ask for this renderer's own instance to change it alone.
#include <memory>

#include "engine/core/component.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"

namespace engine {

class MeshRenderer : public Component {
public:
    MeshRenderer() = default;
    MeshRenderer(Primitive p, MaterialPtr m) : mesh(Mesh::primitive(p)), material(std::move(m)) {}
    MeshRenderer(MeshPtr m, MaterialPtr mat) : mesh(std::move(m)), material(std::move(mat)) {}

    MeshPtr mesh;
    MaterialPtr material;  // none draws nothing
    bool castShadow = false;   // a soft blob on the ground below
    float shadowRadius = 0.0f;  // world units; 0 takes it from the mesh's size and the scale
    // Opaque meshes are drawn group by group, lowest first, each group front to back. The
    // ground goes after what stands on it (kGroundGroup), so that what those things hide of it
    // fails the depth test instead of being shaded and then covered; marks lying flat on the
    // ground go after it (kGroundMarkGroup), so that they win where the depth cannot tell them
    // from the ground far away. The picture is the same in any order but for such ties.
    static constexpr int kGroundGroup = 1, kGroundMarkGroup = 2;
    int drawGroup = 0;

    MeshRenderer& setPrimitive(Primitive p) {
        mesh = Mesh::primitive(p);
        return *this;
    }
    MeshRenderer& setMaterial(MaterialPtr m) {
        material = std::move(m);
        return *this;
    }
    // This renderer's own copy of its material, made on first use (and again after another
    // material was set); editing it changes no other renderer.
    Material& instanceMaterial();

protected:
    void onEnabled() override;
    void onDisabled() override;

private:
    friend class RenderWorld;
    std::size_t slot_ = static_cast<std::size_t>(-1);
    std::weak_ptr<Material> instance_;
};

}  // namespace engine
