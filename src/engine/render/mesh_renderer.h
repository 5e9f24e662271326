#pragma once
// Draws a mesh with a material at its object's pose. The material is a shared value: set
// another one at any time, or ask for this renderer's own instance to change it alone.
#include <cstddef>
#include <memory>

#include "engine/core/component.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"

namespace engine {

class MeshRenderer;

// A renderer's mesh or its material: a shared pointer that tells its renderer when it is set
// (the render world files renderers by where they are and how big, see mesh_index.h). It reads
// like the pointer it holds; a copy of it is a plain holder that tells no one.
template <class P>
class RendererPart {
public:
    using element_type = typename P::element_type;
    RendererPart(const RendererPart& o) : p_(o.p_) {}
    RendererPart& operator=(const RendererPart& o) { return *this = o.p_; }
    RendererPart& operator=(P p);
    RendererPart& operator=(std::nullptr_t) { return *this = P(); }
    void reset() { *this = P(); }

    const P& ptr() const { return p_; }
    operator const P&() const { return p_; }
    element_type* get() const { return p_.get(); }
    element_type* operator->() const { return p_.get(); }
    element_type& operator*() const { return *p_; }
    explicit operator bool() const { return p_ != nullptr; }
    friend bool operator==(const RendererPart& a, const RendererPart& b) { return a.p_ == b.p_; }
    friend bool operator==(const RendererPart& a, const P& b) { return a.p_ == b; }
    friend bool operator==(const RendererPart& a, std::nullptr_t) { return a.p_ == nullptr; }

private:
    friend class MeshRenderer;
    RendererPart(MeshRenderer* owner, P p) : p_(std::move(p)), owner_(owner) {}
    P p_;
    MeshRenderer* owner_ = nullptr;
};

class MeshRenderer : public Component {
public:
    MeshRenderer() = default;
    MeshRenderer(Primitive p, MaterialPtr m) : mesh(this, Mesh::primitive(p)), material(this, std::move(m)) {}
    MeshRenderer(MeshPtr m, MaterialPtr mat) : mesh(this, std::move(m)), material(this, std::move(mat)) {}

    RendererPart<MeshPtr> mesh{this, nullptr};
    RendererPart<MaterialPtr> material{this, nullptr};  // none draws nothing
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
    friend class MeshIndex;
    template <class P>
    friend class RendererPart;
    void partSet();  // the mesh or the material was set
    std::size_t slot_ = static_cast<std::size_t>(-1);
    std::weak_ptr<Material> instance_;
};

template <class P>
RendererPart<P>& RendererPart<P>::operator=(P p) {
    p_ = std::move(p);
    if (owner_) owner_->partSet();
    return *this;
}

}  // namespace engine
