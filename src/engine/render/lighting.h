#pragma once
// The scene's light: one directional light, ambient light, linear fog, and the blob shadows'
// darkness. Set on the renderer (Renderer::lighting).
#include <glm/glm.hpp>

namespace engine {

struct Lighting {
    glm::vec3 direction = glm::normalize(glm::vec3(-0.4f, -1.0f, 0.55f));  // the way the light travels
    glm::vec3 color{0.8f, 0.77f, 0.7f};
    glm::vec3 ambient{0.42f, 0.46f, 0.55f};
    bool fog = true;
    bool fogFollowsClearColor = true;  // fog in the camera's clear colour; else fogColor
    glm::vec3 fogColor{0.55f, 0.80f, 0.96f};
    float fogStart = 45.0f;
    float fogEnd = 150.0f;
    float shadowOpacity = 0.35f;     // blob shadow darkness right on the ground
    float shadowFadeHeight = 6.0f;   // the blob fades out as its object rises this far above the ground

    bool operator==(const Lighting&) const = default;
};

}  // namespace engine
