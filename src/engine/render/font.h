#pragma once
// TrueType fonts (stb_truetype) and the glyph atlas the renderer draws text from. Metrics
// need no GPU, so text layout is testable on its own. Sizes are in whatever unit the caller
// lays out in (canvas units for widgets): a size is the font's em height.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/render/texture.h"

namespace engine {

class Font {
public:
    // Throws std::runtime_error when the file is missing or not a font.
    static std::shared_ptr<Font> load(const std::string& path);
    // The system fonts (DejaVu Sans and DejaVu Sans Bold), loaded on first use.
    static const Font& regular();
    static const Font& bold();
    static constexpr const char* kRegularPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    static constexpr const char* kBoldPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    std::uint32_t id() const { return id_; }
    float advance(char32_t cp, float size) const;
    float kerning(char32_t a, char32_t b, float size) const;
    float ascent(float size) const { return ascent_ * size; }    // above the baseline, > 0
    float lineHeight(float size) const { return (ascent_ - descent_ + lineGap_) * size; }

    // A signed-distance bitmap of one glyph at `pixelSize` (em), 0.5 on its edge, with `padding`
    // pixels of margin; offsets are from the pen position, y growing downwards (stb's convention).
    struct Bitmap {
        int width = 0, height = 0, xoff = 0, yoff = 0;
        std::vector<std::uint8_t> pixels;  // rows top down
    };
    Bitmap distanceField(char32_t cp, float pixelSize, int padding) const;
    // Makes the distance fields of these code points ahead of time (any thread); the next
    // distanceField call with the same size and padding takes its bitmap from there.
    void prebake(std::u32string_view codepoints, float pixelSize, int padding) const;

private:
    Font();
    Bitmap makeDistanceField(char32_t cp, float pixelSize, int padding) const;
    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::uint32_t id_;
    float ascent_ = 0, descent_ = 0, lineGap_ = 0;  // per unit of size
};

// Glyphs of any font, baked on demand as distance fields into one single-channel texture. The
// GPU holds the atlas alone: each new glyph goes to it as a sub-image (Texture::Storage::GpuOnly).
class GlyphAtlas {
public:
    static constexpr float kBakeSize = 32.0f;
    static constexpr int kPadding = 4;

    struct Glyph {
        glm::vec4 uv{0.0f};     // min u, min v, max u, max v
        glm::vec2 offset{0.0f};  // bottom-left corner from the pen, in units of the bake size, y up
        glm::vec2 size{0.0f};    // in units of the bake size
        bool empty = true;       // space and the like: nothing to draw
    };

    explicit GlyphAtlas(int size = 1024);
    // Bakes the glyph if it is new. The reference lives until the atlas is reset.
    const Glyph& glyph(const Font& font, char32_t cp);
    const TexturePtr& texture() const { return texture_; }
    // How many times the atlas filled up and started over.
    int resets() const { return resets_; }

private:
    void reset();
    TexturePtr texture_;
    std::unordered_map<std::uint64_t, Glyph> glyphs_;
    int penX_ = 1, penY_ = 1, rowHeight_ = 0;
    int resets_ = 0;
};

// UTF-8 to code points; invalid bytes read as U+FFFD.
std::u32string decodeUtf8(std::string_view text);

}  // namespace engine
