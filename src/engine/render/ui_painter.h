#pragma once
// Draws the widgets of every canvas (internal to the renderer): images with their sprite,
// colour, rounded corners and fill, buttons tinted while pressed, outlines, scrollbars and
// text, in UiSystem's drawing order (canvas sort order, then tree order).
#include <glm/glm.hpp>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/world.h"
#include "engine/render/font.h"
#include "engine/render/gl_device.h"
#include "engine/render/renderer.h"
#include "engine/render/text_layout.h"
#include "engine/ui/ui_rect.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/widgets.h"

namespace engine {

// The part of a unit square an image fill covers, as triangles (three points each) in
// [0, 1] x [0, 1]. Radial origins: 0 top, 1 right, 2 bottom, 3 left.
void appendFillTriangles(FillMethod method, float amount, int origin, bool clockwise, std::vector<glm::vec2>& out);

class UiPainter {
public:
    UiPainter(World& world, gl::Device& device);
    ~UiPainter();
    // Lists the frame's triangles (no GL calls but glyphs added to the atlas).
    void collect(glm::ivec2 screen);
    // Where the listed frame differs from the one kept by keepFrame: what lies between the
    // triangles both frames start with and those both end with, in either frame.
    PixelBox changedBox() const;
    void keepFrame();
    // Draws the last listed frame (the kept one, after keepFrame).
    void draw(glm::ivec2 screen, Renderer::Stats& stats);
    // Writes the kept frame's opaque boxes into the depth buffer at the near plane, no colour:
    // the scene drawn next is not shaded where they will cover it. Leaves the depth test on.
    void drawOccluders(glm::ivec2 screen, Renderer::Stats& stats);
    GlyphAtlas& atlas() { return atlas_; }

private:
    void drawImage(const Rect& r, const Image& img, glm::vec4 color, float radiusPx);
    void drawScrollbar(const Rect& r, const Scrollbar& sb, bool hasTrack);
    void drawOutline(const Rect& r, const Outline& o, float radiusPx, float scale);
    void drawText(const Rect& r, const Text& t, float scale);
    void box(const Rect& r, glm::vec4 color, float radiusPx, float ring = 0.0f);
    void addOccluder(const Rect& r, float radiusPx, glm::ivec2 screen);
    void use(const TexturePtr& t);
    void flush();

    // A run of triangles with one texture: one draw.
    struct Batch {
        TexturePtr texture;
        std::size_t first = 0, count = 0;  // vertices
    };
    struct TextureKey {
        std::uint64_t id = 0, version = 0;
        bool operator==(const TextureKey&) const = default;
    };

    World& world_;
    gl::Device& device_;
    std::vector<Batch> batches_, prevBatches_;
    std::vector<TextureKey> triKeys_, prevTriKeys_;  // each triangle's texture as it was listed
    std::vector<gl::UiVertex> prevVerts_;
    // Whole pixels that an opaque box of the frame covers with its full colour.
    std::vector<gl::UiVertex> occluders_, prevOccluders_;
    int occludedPixels_ = 0, prevOccludedPixels_ = 0;
    std::vector<SceneObject*> drawList_;  // the frame's draw order, storage kept
    GlyphAtlas atlas_;
    TexturePtr white_;
    TexturePtr current_;
    std::vector<gl::UiVertex> verts_;
    std::vector<glm::vec2> tris_;
    std::set<std::string, std::less<>> missingSprites_;

    struct CachedText {
        std::string text;
        TextStyle style;
        glm::vec2 box{0.0f};
        bool bold = false;
        TextLayout layout;
        std::uint64_t usedFrame = 0;
    };
    std::unordered_map<const Text*, CachedText> texts_;
    std::uint64_t frame_ = 0;
};

}  // namespace engine
