#pragma once
// The renderer: a world subsystem that draws, in the render phase, the scene through the
// main camera (lit meshes, blob shadows, transparent meshes back to front, particles) and
// then every canvas's widgets. It draws into the window or into its own frame buffer of the
// screen's size (Input::screenSize), which the backend shows and reads for screenshots.
//
// Only what changed is drawn: each frame first lists what it would draw (every mesh with its
// pose and look, every blob shadow, every UI triangle) and compares that with the frame
// before. A frame that would look the same is not drawn at all (the backend does not present
// it); one that differs only in a small part of the screen is drawn there only, under a
// scissor, into the offscreen frame buffer that holds the whole picture. A moving camera, a
// light, a resize or any particle redraws the whole frame.
//
// It needs a current OpenGL 3.3 core context while it lives; the desktop backend makes one
// and adds the renderer (see desktop_backend.h).
#include <array>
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

    bool operator==(const Lighting&) const = default;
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
    // How many presents ago the window's buffer now drawn into was last drawn (1: it holds the
    // frame on screen; 2: the one before, as with two buffers taking turns), 0 when unknown.
    // Set by the backend; with a known age small changes are drawn into the window in place.
    std::function<int()> windowBufferAge;
    // Opaque boxes of the UI are written into the depth buffer before the scene, so that the
    // scene is not shaded where they will cover it. The picture is the same either way.
    bool occludeUnderWidgets = true;

    void render() override;

    // Where the last render() left its frame.
    enum class Output {
        None,       // nothing drawn yet
        Window,     // drawn whole into the window's own frame buffer
        Offscreen,  // drawn (whole or in part) into the offscreen frame buffer, which holds the whole picture
        Unchanged,  // the frame looks like the one before: nothing drawn, nothing to present
    };
    Output lastOutput() const { return output_; }
    // A rectangle of the frame in pixels, from the bottom left.
    struct PixelRect {
        int x = 0, y = 0, width = 0, height = 0;
        bool operator==(const PixelRect&) const = default;
    };
    // What the last drawn frame (not an unchanged one) drew: the whole frame or the changed part.
    PixelRect lastDrawnRect() const { return drawnRect_; }
    // On (the default): frames that did not change are skipped and small changes drawn alone,
    // see above. Off: every frame is drawn whole (benchmarks of the whole frame's cost).
    void setRedrawOnlyChanges(bool on) {
        onlyChanges_ = on;
        invalidate();
    }
    // The next frame is drawn whole (the window's pixels may have been lost, e.g. when it was
    // covered or resized).
    void invalidate() {
        havePrev_ = false;
        historyCount_ = 0;
    }

    struct Stats {
        int drawCalls = 0;
        int meshesDrawn = 0;
        int meshesCulled = 0;  // looked at and not drawn, or filed far beyond the fog's end
        int particles = 0;
        int shadows = 0;
        int uiVertices = 0;
        int occludedPixels = 0;  // depth-only pixels written for opaque widgets (a whole frame's worth)

    };
    const Stats& stats() const { return stats_; }


    glm::ivec2 frameSize() const { return frameSize_; }
    // The offscreen frame buffer holding the last drawn frame (0 before the first, and when
    // that frame went into the window).
    unsigned frameBuffer() const { return inFbo_ ? fbo_ : 0; }
    // On: frames are drawn straight into the window's own frame buffer (the context's
    // default one, which then needs a depth buffer), so presenting is a bare swap and no
    // copy. Software GL spends about half a core copying a 540 x 960 frame at 60 fps.
    void setDrawIntoWindow(bool on) { drawIntoWindow_ = on; }
    bool drawsIntoWindow() const { return drawIntoWindow_; }
    // The last frame's pixels, RGBA, rows from the top down; empty before the first frame.
    // When it went into the window (whose pixels are gone after the swap), the current state
    // is drawn once more into the offscreen frame buffer and read from there.
    std::vector<std::uint8_t> readPixels();

    // Frees every GPU object now (before the context goes away); render() does nothing after.
    void releaseGpu();
    bool hasGpu() const { return device_ != nullptr; }
    // Reads empty once the renderer is gone.
    std::weak_ptr<bool> aliveToken() const { return alive_; }

    // A box on the screen in pixels from the bottom left; empty while x0 >= x1.
    struct PixelBox {
        float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        bool empty() const { return x0 >= x1 || y0 >= y1; }
        void add(const PixelBox& b);
        void add(glm::vec2 p);
        bool meets(const PixelBox& b) const { return !empty() && !b.empty() && x0 < b.x1 && b.x0 < x1 && y0 < b.y1 && b.y0 < y1; }
        static PixelBox none() { return {1, 1, 0, 0}; }
    };

private:
    void ensureFrame(glm::ivec2 size);
    void collectScene(Camera& camera, glm::ivec2 size);
    PixelBox changedBox();
    void drawFrame(glm::ivec2 size, const PixelBox* only);
    void drawScene(const PixelBox* only);
    void drawParticles(glm::vec3 right, glm::vec3 up);
    void drawShadows(const PixelBox* only);

    World& world_;
    RenderWorld& renderWorld_;
    std::unique_ptr<gl::Device> device_;
    std::unique_ptr<UiPainter> ui_;
    unsigned fbo_ = 0, colorRb_ = 0, depthRb_ = 0;
    glm::ivec2 frameSize_{0}, fboSize_{0};
    bool drawIntoWindow_ = false;
    bool drawn_ = false;
    bool inFbo_ = false;      // the last drawn frame went into the offscreen frame buffer
    bool fboValid_ = false;   // the offscreen frame buffer holds the picture of prev* below
    bool onlyChanges_ = true;
    bool havePrev_ = false;
    Output output_ = Output::None;
    PixelRect drawnRect_;
    // Where each of the last presented frames differed from the one before it, newest first:
    // what a window buffer that old lacks.
    std::array<PixelBox, 3> history_{};
    int historyCount_ = 0;

    // Everything of the frame that does not belong to one draw.
    struct View {
        bool camera = false;
        glm::ivec2 size{0};
        glm::mat4 viewProj{1.0f};
        glm::vec3 cameraPos{0.0f}, cameraRight{0.0f}, cameraUp{0.0f};
        glm::vec4 clear{0.0f};
        glm::vec3 fogColor{0.0f};
        Lighting lighting;
        bool particles = false;
        bool operator==(const View&) const = default;
    };
    View view_, prevView_;
    // One draw of the frame as it shows: a mesh with its pose and look, or a blob shadow.
    struct Look {
        std::uint64_t mesh = 0, meshVersion = 0, texture = 0, textureVersion = 0;
        const void* material = nullptr;
        glm::vec4 color{0.0f}, uv{0.0f};
        glm::mat4 model{0.0f};
        unsigned flags = 0;
        bool operator==(const Look&) const = default;
    };
    // A sphere holding what a draw may cover. Its box on the screen is worked out only when
    // needed: for a draw that changed (frames are compared only under the same view) or to cut
    // a partial frame down.
    struct Bounds {
        glm::vec3 center;
        float radius;
    };
    struct Record {
        const void* key;
        int kind;  // 0 a mesh, 1 its blob shadow
        Look look;
        Bounds bounds;
    };
    static bool recordBefore(const Record& a, const Record& b);
    PixelBox onScreen(const Bounds& b) const;
    std::vector<Record> records_, prevRecords_;

    Stats stats_;
    std::uint64_t frames_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

    struct Item {
        MeshRenderer* renderer;
        glm::mat4 model;
        float depth;
        float nearest;  // depth of its bounding sphere's nearest point
        Bounds bounds;
    };
    // A run of opaque items with one mesh and material: one instanced draw.
    struct Run {
        std::size_t first, count;
        float nearest;
        int group;
    };
    std::vector<Run> runs_;
    struct Shadow {
        glm::vec3 position;
        float radius;
        float alpha;
        Bounds bounds;
    };
    std::vector<MeshRenderer*> near_;  // the renderers this frame looks at
    std::vector<Item> opaque_, transparent_;
    std::vector<Shadow> shadows_;
    std::vector<gl::SpriteVertex> sprites_;
    std::vector<gl::MeshInstance> instances_;
};

}  // namespace engine
