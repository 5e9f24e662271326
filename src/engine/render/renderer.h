#pragma once
// The renderer: a world subsystem that draws, in the render phase, the scene through the
// main camera (lit meshes, blob shadows, transparent meshes back to front, particles) and
// then every canvas's widgets. It draws into its own frame buffer of the screen's size
// (Input::screenSize), which the backend shows and reads for screenshots.
//
// It needs a current OpenGL 3.3 core context while it lives; the desktop backend makes one
// and adds the renderer (see desktop_backend.h).
#include <cstdint>
#include <functional>
#include <glm/glm.hpp>
#include <memory>
#include <vector>

#include "engine/core/world.h"

namespace engine {

class Camera;
class MeshRenderer;
class RenderWorld;
class UiPainter;
namespace gl {
class Device;
struct SpriteVertex;
struct MeshInstance;
}  // namespace gl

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
};

class Renderer : public Subsystem {
public:
    const char* name() const override { return "renderer"; }
    explicit Renderer(World& world);  // throws std::runtime_error if the GPU side cannot be set up
    ~Renderer() override;
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    Lighting lighting;
    // Height of the ground below a world point, for blob shadows; unset, the ground is y = 0.
    std::function<float(glm::vec3)> groundHeight;
    // The clear colour when no camera is running.
    glm::vec4 backgroundColor{0.1f, 0.1f, 0.12f, 1.0f};

    void render() override;

    struct Stats {
        int drawCalls = 0;
        int meshesDrawn = 0;
        int meshesCulled = 0;
        int particles = 0;
        int shadows = 0;
        int uiVertices = 0;

    };
    const Stats& stats() const { return stats_; }


    glm::ivec2 frameSize() const { return frameSize_; }
    // The offscreen frame buffer holding the last drawn frame (0 before the first, and while
    // drawing into the window).
    unsigned frameBuffer() const { return drawIntoWindow_ ? 0 : fbo_; }
    // On: frames are drawn straight into the window's own frame buffer (the context's
    // default one, which then needs a depth buffer), so presenting is a bare swap and no
    // copy. Software GL spends about half a core copying a 540 x 960 frame at 60 fps.
    void setDrawIntoWindow(bool on) { drawIntoWindow_ = on; }
    bool drawsIntoWindow() const { return drawIntoWindow_; }
    // The last frame's pixels, RGBA, rows from the top down; empty before the first frame.
    // While drawing into the window (whose pixels are gone after the swap), the current state
    // is drawn once more into an offscreen frame buffer and read from there.
    std::vector<std::uint8_t> readPixels();

    // Frees every GPU object now (before the context goes away); render() does nothing after.
    void releaseGpu();
    bool hasGpu() const { return device_ != nullptr; }
    // Reads empty once the renderer is gone.
    std::weak_ptr<bool> aliveToken() const { return alive_; }

private:
    void ensureFrame(glm::ivec2 size);
    void drawFrame(glm::ivec2 size);
    void drawScene(Camera& camera, glm::ivec2 size);
    void drawParticles(glm::vec3 right, glm::vec3 up);
    void drawShadows(const glm::mat4& viewProj);

    World& world_;
    RenderWorld& renderWorld_;
    std::unique_ptr<gl::Device> device_;
    std::unique_ptr<UiPainter> ui_;
    unsigned fbo_ = 0, colorRb_ = 0, depthRb_ = 0;
    glm::ivec2 frameSize_{0}, fboSize_{0};
    bool drawIntoWindow_ = false;
    bool drawn_ = false;

    Stats stats_;
    std::uint64_t frames_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

    struct Item {
        MeshRenderer* renderer;
        glm::mat4 model;
        float depth;
        float nearest;  // depth of its bounding sphere's nearest point
    };
    // A run of opaque items with one mesh and material: one instanced draw.
    struct Run {
        std::size_t first, count;
        float nearest;
    };
    std::vector<Run> runs_;
    struct Shadow {
        glm::vec3 position;
        float radius;
        float alpha;
    };
    std::vector<Item> opaque_, transparent_;
    std::vector<Shadow> shadows_;
    std::vector<gl::SpriteVertex> sprites_;
    std::vector<gl::MeshInstance> instances_;
};

}  // namespace engine
