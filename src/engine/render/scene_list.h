#pragma once
// The scene as one frame draws it, listed before anything is drawn (no GL calls): the view, the
// opaque meshes grouped into runs of one instanced draw each, the transparent meshes back to
// front, and the blob shadows. Internal to the renderer, which draws the list (renderer.cpp)
// and compares it with the last frame's (frame_damage.h).
#include <functional>
#include <glm/glm.hpp>
#include <vector>

#include "engine/render/lighting.h"

namespace engine {

class Camera;
class MeshRenderer;
class RenderWorld;

// A sphere holding what a draw may cover.
struct DrawBounds {
    glm::vec3 center;
    float radius;
};

// Everything of the frame that does not belong to one draw.
struct SceneView {
    bool camera = false;
    glm::ivec2 size{0};
    glm::mat4 viewProj{1.0f};
    glm::vec3 cameraPos{0.0f}, cameraRight{0.0f}, cameraUp{0.0f};
    glm::vec4 clear{0.0f};
    glm::vec3 fogColor{0.0f};
    Lighting lighting;
    bool particles = false;
    bool operator==(const SceneView&) const = default;
};

class SceneList {
public:
    struct Item {
        MeshRenderer* renderer;
        glm::mat4 model;
        float depth;
        float nearest;  // depth of its bounding sphere's nearest point
        DrawBounds bounds;
    };
    // A run of opaque items with one mesh and material: one instanced draw.
    struct Run {
        std::size_t first, count;
        float nearest;
        int group;
    };
    struct Shadow {
        const MeshRenderer* caster;
        glm::vec3 position;
        float radius;
        float alpha;
        DrawBounds bounds;
    };
    // What the scene's look depends on besides its draws.
    struct Setting {
        Camera* camera = nullptr;  // none: the background colour alone
        Lighting lighting;
        const std::function<float(glm::vec3)>* groundHeight = nullptr;  // unset: y = 0
        glm::vec4 background{0.0f};
    };

    // Lists the frame at `size`; returns how many mesh renderers it left out for being beyond
    // the fog's end or outside the view.
    int list(RenderWorld& renderWorld, const Setting& setting, glm::ivec2 size);

    SceneView view;
    std::vector<Item> opaque;       // by draw group, mesh, material, then front to back
    std::vector<Run> runs;          // of `opaque`: by draw group, then front to back by their nearest item
    std::vector<Item> transparent;  // back to front, equal depths in the order found
    std::vector<Shadow> shadows;

private:
    void setView(const Camera& camera, const Lighting& lighting, glm::ivec2 size);
    // One renderer: its shadow, then the mesh itself; false when the mesh is culled.
    bool listRenderer(MeshRenderer& r, const Setting& setting);
    void listShadow(const MeshRenderer& r, const glm::mat4& model, const Setting& setting);
    void sortAndGroup();

    std::vector<MeshRenderer*> near_;  // the renderers this frame looks at
    // Worked out once per frame for listRenderer.
    glm::vec3 camFwd_{0.0f};
    bool fogHidesFar_ = false;
    struct Frustum {
        glm::vec4 planes[6];
        void set(const glm::mat4& viewProj);
        bool sees(glm::vec3 center, float radius) const;
    } frustum_;
};

}  // namespace engine
