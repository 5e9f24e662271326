#pragma once
// The renderer: a world subsystem that draws, in the render phase, the scene through the
// main camera (lit meshes, blob shadows, transparent meshes back to front, particles) and
// then every canvas's widgets. It draws into the window or into its own frame buffer of the
// screen's size (Input::screenSize), which the backend shows and reads for screenshots.
//
// Only what changed is drawn: each frame first lists what it would draw (scene_list.h: every
// mesh with its pose and look, every blob shadow; and every UI triangle) and compares that with
// the frame before (frame_damage.h). A frame that would look the same is not drawn at all (the backend does not present
// it); one that differs only in a small part of the screen is drawn there only, under a
// scissor, into the offscreen frame buffer that holds the whole picture. A moving camera, a
// light, a resize or any particle redraws the whole frame.
//
// It needs a current OpenGL 3.3 core context while it lives; the desktop backend makes one
// and adds the renderer (see desktop_backend.h).
#include <cstdint>
#include <functional>
#include <glm/glm.hpp>
#include <memory>
#include <vector>

#include "engine/core/world.h"
#include "engine/render/frame_damage.h"
#include "engine/render/lighting.h"
#include "engine/render/pixel_box.h"
#include "engine/render/scene_list.h"

namespace engine {

class RenderWorld;
class UiPainter;
namespace gl {
class Device;
struct MeshProgram;
struct SpriteVertex;
struct MeshInstance;
}  // namespace gl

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
    void invalidate() { damage_.forget(); }

    struct Stats {
        int drawCalls = 0;
        int meshesDrawn = 0;
        int meshesCulled = 0;  // looked at and not drawn, or filed far beyond the fog's end
        int particles = 0;
        int shadows = 0;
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

private:
    struct MeshPass;
    // Binds the frame buffer this frame goes into; true when only `dirty` (widened by what that
    // buffer lacks) is drawn there, false when the whole frame is.
    bool bindTarget(glm::ivec2 size, PixelBox& dirty);
    void ensureFrame(glm::ivec2 size);
    void drawFrame(glm::ivec2 size, const PixelBox* only);
    void drawScene(const PixelBox* only);
    // Whether a draw within `b` may show in the part of the frame being drawn (all of it: only null).
    bool shows(const DrawBounds& b, const PixelBox* only) const {
        return !only || only->meets(sphereOnScreen(scene_.view.viewProj, b.center, b.radius, scene_.view.size));
    }
    void useMeshProgram(MeshPass& pass, const gl::MeshProgram& p);
    // Items with one mesh and material, as one instanced draw.
    void drawRun(MeshPass& pass, const SceneList::Item* first, std::size_t count, const PixelBox* only);
    void drawShadows(const PixelBox* only);
    void drawTransparent(MeshPass& pass, const PixelBox* only);
    void drawParticles();

    World& world_;
    RenderWorld& renderWorld_;
    std::unique_ptr<gl::Device> device_;
    std::unique_ptr<UiPainter> ui_;
    unsigned fbo_ = 0, colorRb_ = 0, depthRb_ = 0;
    glm::ivec2 frameSize_{0}, fboSize_{0};
    bool drawIntoWindow_ = false;
    bool drawn_ = false;
    bool inFbo_ = false;      // the last drawn frame went into the offscreen frame buffer
    bool fboValid_ = false;   // the offscreen frame buffer holds the picture of the frame last listed
    bool onlyChanges_ = true;
    Output output_ = Output::None;
    PixelRect drawnRect_;

    SceneList scene_;     // the frame listed
    FrameDamage damage_;  // what of it is drawn

    Stats stats_;
    std::uint64_t frames_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

    std::vector<gl::SpriteVertex> sprites_;
    std::vector<gl::MeshInstance> instances_;
};

}  // namespace engine
