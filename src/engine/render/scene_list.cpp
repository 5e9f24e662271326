#include "engine/render/scene_list.h"

#include <algorithm>
#include <limits>

#include "engine/core/object.h"
#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particle_system.h"
#include "engine/render/render_world.h"

namespace engine {
namespace {
bool asleepInHierarchy(const SceneObject& o) {
    for (const SceneObject* p = &o; p; p = p->parent())
        if (p->asleep()) return true;
    return false;
}
}  // namespace

void SceneList::Frustum::set(const glm::mat4& m) {
    glm::mat4 t = glm::transpose(m);
    const glm::vec4 p[6] = {t[3] + t[0], t[3] - t[0], t[3] + t[1], t[3] - t[1], t[3] + t[2], t[3] - t[2]};
    for (int i = 0; i < 6; ++i) planes[i] = p[i] / glm::length(glm::vec3(p[i]));
}

bool SceneList::Frustum::sees(glm::vec3 c, float r) const {
    for (const auto& p : planes)
        if (glm::dot(glm::vec3(p), c) + p.w < -r) return false;
    return true;
}

int SceneList::list(RenderWorld& renderWorld, const Setting& setting, glm::ivec2 size) {
    view = {};
    view.size = size;
    view.clear = setting.camera ? setting.camera->clearColor : setting.background;
    opaque.clear();
    transparent.clear();
    shadows.clear();
    runs.clear();
    int culled = 0;
    if (Camera* camera = setting.camera) {
        setView(*camera, setting.lighting, size);
        // Only the renderers that may be near: those the render world has filed in cells wholly
        // beyond the fog's end would all be culled below (see mesh_index.h). They count as culled.
        const float farDistance = fogHidesFar_ ? setting.lighting.fogEnd : std::numeric_limits<float>::infinity();
        near_.reserve(renderWorld.meshRenderers().size());
        culled += renderWorld.meshRenderersNear(view.cameraPos, farDistance, near_);
        // Renderers come in the order their objects were made, so siblings are neighbours: the
        // walk up to the root is done once per parent, not once per renderer.
        const SceneObject* walkedParent = nullptr;
        bool parentAsleep = false;
        for (MeshRenderer* r : near_) {
            if (!r->mesh || !r->material || r->mesh->indices().empty()) continue;
            // A sleeping motion sleeps only where the camera cannot see it; reading its pose
            // would wake it.
            const SceneObject& o = r->object();
            if (o.asleep()) continue;
            if (const SceneObject* parent = o.parent()) {
                if (parent != walkedParent) {
                    walkedParent = parent;
                    parentAsleep = asleepInHierarchy(*parent);
                }
                if (parentAsleep) continue;
            }
            if (!listRenderer(*r, setting)) ++culled;
        }
        sortAndGroup();
    }
    for (ParticleSystem* ps : renderWorld.particleSystems())
        if (!ps->particles().empty()) view.particles = true;
    return culled;
}

void SceneList::setView(const Camera& camera, const Lighting& lighting, glm::ivec2 size) {
    const float aspect = static_cast<float>(size.x) / static_cast<float>(size.y);
    const glm::mat4 viewProj = camera.projectionMatrix(aspect) * camera.viewMatrix();
    const SceneObject& camObj = camera.object();
    const glm::vec3 fogColor = lighting.fogFollowsClearColor ? glm::vec3(camera.clearColor) : lighting.fogColor;
    view.camera = true;
    view.viewProj = viewProj;
    view.cameraPos = camObj.position();
    view.cameraRight = camObj.right();
    view.cameraUp = camObj.up();
    view.fogColor = fogColor;
    view.lighting = lighting;
    camFwd_ = camObj.forward();
    frustum_.set(viewProj);
    fogHidesFar_ = lighting.fog && lighting.fogEnd > lighting.fogStart && fogColor == glm::vec3(camera.clearColor);
}

bool SceneList::listRenderer(MeshRenderer& r, const Setting& setting) {
    const Lighting& lighting = setting.lighting;
    glm::mat4 model = r.object().worldMatrix();
    glm::vec3 center{model[3]};
    float scale = std::max({glm::length(glm::vec3(model[0])), glm::length(glm::vec3(model[1])),
                            glm::length(glm::vec3(model[2]))});
    float radius = r.mesh->boundingRadius() * scale;
    // Wholly beyond the fog's end it would come out in the fog colour, which is the clear
    // colour: nothing to draw (its blob shadow fades out there too).
    if (fogHidesFar_ && r.material->fog && glm::distance(center, view.cameraPos) - radius > lighting.fogEnd)
        return false;
    if (r.castShadow) listShadow(r, model, setting);
    if (!frustum_.sees(center, radius)) return false;
    float depth = glm::dot(center - view.cameraPos, camFwd_);
    Item item{&r, model, depth, depth - radius, {center, radius}};
    (r.material->transparent ? transparent : opaque).push_back(item);
    return true;
}

void SceneList::listShadow(const MeshRenderer& r, const glm::mat4& model, const Setting& setting) {
    const Lighting& lighting = setting.lighting;
    const glm::vec3 center{model[3]};
    float ground = setting.groundHeight && *setting.groundHeight ? (*setting.groundHeight)(center) : 0.0f;
    float h = std::max(0.0f, center.y - ground);
    float fade = lighting.shadowFadeHeight > 0 ? 1.0f - h / lighting.shadowFadeHeight : 1.0f;
    float sr = r.shadowRadius > 0
                   ? r.shadowRadius
                   : r.mesh->boundingRadius() * std::max(glm::length(glm::vec3(model[0])), glm::length(glm::vec3(model[2]))) *
                         0.9f;
    if (!(fade > 0 && sr > 0 && frustum_.sees({center.x, ground, center.z}, sr))) return;
    Shadow sh{&r, {center.x, ground + 0.02f, center.z}, sr * (1.0f + 0.15f * (1.0f - fade)),
              lighting.shadowOpacity * fade * r.material->color.a, {}};
    sh.bounds = {sh.position, sh.radius * 1.5f};  // the quad's corners lie at radius * sqrt(2)
    shadows.push_back(sh);
}

void SceneList::sortAndGroup() {
    std::sort(opaque.begin(), opaque.end(), [](const Item& a, const Item& b) {
        if (a.renderer->drawGroup != b.renderer->drawGroup) return a.renderer->drawGroup < b.renderer->drawGroup;
        if (a.renderer->mesh != b.renderer->mesh) return a.renderer->mesh->id() < b.renderer->mesh->id();
        if (a.renderer->material != b.renderer->material) return a.renderer->material.get() < b.renderer->material.get();
        return a.depth < b.depth;
    });
    // Far to near, equal depths in the order found; in place (a library stable sort takes a heap buffer).
    auto farther = [](const Item& a, const Item& b) { return a.depth > b.depth; };
    for (auto it = transparent.begin(); it != transparent.end(); ++it)
        std::rotate(std::upper_bound(transparent.begin(), it, *it, farther), it, it + 1);

    // Runs go out group by group (MeshRenderer::drawGroup), each front to back by its nearest
    // item, so that what stands in front is shaded first and what it hides fails the depth
    // test instead of being shaded and covered.
    for (std::size_t i = 0; i < opaque.size();) {
        std::size_t j = i + 1;
        float nearest = opaque[i].nearest;
        while (j < opaque.size() && opaque[j].renderer->mesh == opaque[i].renderer->mesh &&
               opaque[j].renderer->material == opaque[i].renderer->material &&
               opaque[j].renderer->drawGroup == opaque[i].renderer->drawGroup)
            nearest = std::min(nearest, opaque[j++].nearest);
        runs.push_back({i, j - i, nearest, opaque[i].renderer->drawGroup});
        i = j;
    }
    std::sort(runs.begin(), runs.end(), [](const Run& a, const Run& b) {
        if (a.group != b.group) return a.group < b.group;
        return a.nearest != b.nearest ? a.nearest < b.nearest : a.first < b.first;
    });
}

}  // namespace engine
