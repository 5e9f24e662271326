#include "engine/render/camera.h"

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/object.h"
#include "engine/core/world.h"
#include "engine/render/render_world.h"

namespace engine {

glm::mat4 Camera::viewMatrix() const {
    const SceneObject& o = object();
    glm::quat q = o.rotation();
    glm::vec3 right = q * glm::vec3(1, 0, 0), up = q * glm::vec3(0, 1, 0), fwd = q * glm::vec3(0, 0, 1);
    // Eye space looks down -z; keeping +x on the right of the screen mirrors the frame, which
    // the renderer accounts for in its front-face winding.
    glm::mat4 m(glm::vec4(right, 0), glm::vec4(up, 0), glm::vec4(-fwd, 0), glm::vec4(o.position(), 1));
    return glm::inverse(m);
}

glm::mat4 Camera::projectionMatrix(float aspect) const {
    float a = aspect > 0 ? aspect : 1.0f;
    return glm::perspective(glm::radians(fieldOfView), a, nearClip, farClip);
}

glm::vec3 Camera::worldToScreen(glm::vec3 world, glm::vec2 screen) const {
    glm::vec4 eye = viewMatrix() * glm::vec4(world, 1.0f);
    glm::vec4 clip = projectionMatrix(screen.y > 0 ? screen.x / screen.y : 1.0f) * eye;
    float w = std::abs(clip.w) > 1e-6f ? clip.w : 1e-6f;
    glm::vec2 ndc{clip.x / w, clip.y / w};
    return {(ndc.x * 0.5f + 0.5f) * screen.x, (ndc.y * 0.5f + 0.5f) * screen.y, -eye.z};
}

void Camera::onEnabled() {
    if (auto* rw = world().subsystem<RenderWorld>()) rw->add(*this);
}
void Camera::onDisabled() {
    if (auto* rw = world().subsystem<RenderWorld>()) rw->remove(*this);
}

}  // namespace engine
