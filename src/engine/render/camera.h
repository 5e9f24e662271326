#pragma once
// The camera: a perspective view along the object's +z, +y up, +x to the right of the screen.
// The renderer draws through the camera on the object tagged "MainCamera", or the first
// running camera when none is tagged.
#include <glm/glm.hpp>

#include "engine/core/component.h"

namespace engine {

class Camera : public Component {
public:
    float fieldOfView = 60.0f;  // vertical, degrees
    float nearClip = 0.1f;
    float farClip = 500.0f;
    glm::vec4 clearColor{0.55f, 0.80f, 0.96f, 1.0f};

    glm::mat4 viewMatrix() const;
    glm::mat4 projectionMatrix(float aspect) const;
    // A world point in screen pixels (y up) for a screen of this size; z is the distance in
    // front of the camera (negative behind it).
    glm::vec3 worldToScreen(glm::vec3 world, glm::vec2 screenSize) const;

protected:
    void onEnabled() override;
    void onDisabled() override;

private:
    friend class RenderWorld;
    std::size_t slot_ = static_cast<std::size_t>(-1);
};

}  // namespace engine
