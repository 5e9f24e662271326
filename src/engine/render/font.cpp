/*
 * Loads TrueType faces through stb_truetype, answers their metrics, and bakes glyphs as distance
 * fields that the atlas packs into one texture. Metrics are kept per em and multiplied by the
 * asked size, so a cached value serves every size. A glyph new to the atlas comes from
 * distanceField, which hands over a bitmap left by prebake or makes one; it is then flipped,
 * written at the pen and remembered. When the rows run out, the atlas empties itself and starts
 * again.
 */
#include "engine/render/font.h"

#include <stb_truetype.h>

#include <algorithm>
#include <cmath>
#include <atomic>
#include <limits>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <stdexcept>

#include "engine/core/log.h"

namespace engine {
namespace {
// Atomic, so fonts made on several threads still get distinct ids; the atlas keys its glyphs by
// them.
std::atomic<std::uint32_t> g_nextFontId{1};
}

struct Font::Impl {
    std::vector<unsigned char> data;
    // Holds a pointer into data, so those bytes must not move or go away while the face is in use.
    stbtt_fontinfo info{};
    float unitsPerEm = 1;  // scale from font units to one em
    mutable std::vector<float> asciiAdvance;  // per em, cp < 128, negative = not looked up
    mutable std::unordered_map<char32_t, float> advance;
    mutable std::vector<float> asciiKern;  // 128 x 128 pairs, NaN = not looked up
    mutable std::mutex bakedMutex;
    mutable std::unordered_map<std::uint64_t, Font::Bitmap> baked;  // prebaked distance fields
    // Sizes count in sixteenths of a pixel: size 32 with padding 4 gives 512 << 8 | 4 = 0x20004 in
    // the low half, below the code point in the high half.
    static std::uint64_t bakedKey(char32_t cp, float pixelSize, int padding) {
        return (static_cast<std::uint64_t>(cp) << 32) ^ (static_cast<std::uint64_t>(std::lround(pixelSize * 16.0f)) << 8) ^
               static_cast<std::uint64_t>(padding & 0xff);
    }
};

Font::Font() : impl_(std::make_unique<Impl>()), id_(g_nextFontId++) {}
Font::~Font() = default;

std::shared_ptr<Font> Font::load(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) throw std::runtime_error("font: cannot open " + path);
    // Read once at its size: the face keeps these bytes for the rest of the process.
    std::vector<unsigned char> data;
    long size = -1;
    if (std::fseek(f, 0, SEEK_END) == 0) size = std::ftell(f);
    if (size < 0 || std::fseek(f, 0, SEEK_SET) != 0) {
        std::fclose(f);
        throw std::runtime_error("font: cannot read " + path);
    }
    data.resize(static_cast<std::size_t>(size));
    const std::size_t got = data.empty() ? 0 : std::fread(data.data(), 1, data.size(), f);
    std::fclose(f);
    data.resize(got);
    std::shared_ptr<Font> font(new Font());
    auto& im = *font->impl_;
    im.data = std::move(data);
    // An empty file gets offset -1 here and so fails as not a font before stb reads a header that
    // is not there.
    int offset = im.data.empty() ? -1 : stbtt_GetFontOffsetForIndex(im.data.data(), 0);
    if (offset < 0 || !stbtt_InitFont(&im.info, im.data.data(), offset))
        throw std::runtime_error("font: not a TrueType font: " + path);
    // With 2048 units to the em this is 1/2048: an advance of 1024 units is kept as 0.5 and comes
    // out as 20 at size 40.
    im.unitsPerEm = stbtt_ScaleForMappingEmToPixels(&im.info, 1.0f);
    int asc = 0, desc = 0, gap = 0;
    stbtt_GetFontVMetrics(&im.info, &asc, &desc, &gap);
    font->ascent_ = static_cast<float>(asc) * im.unitsPerEm;
    font->descent_ = static_cast<float>(desc) * im.unitsPerEm;
    font->lineGap_ = static_cast<float>(gap) * im.unitsPerEm;
    im.asciiAdvance.assign(128, -1.0f);
    im.asciiKern.assign(128 * 128, std::numeric_limits<float>::quiet_NaN());
    return font;
}

const Font& Font::regular() {
    // Loaded once, even if several threads get here together; if load throws, the next call tries
    // again.
    static std::shared_ptr<Font> f = load(kRegularPath);
    return *f;
}

const Font& Font::bold() {
    static std::shared_ptr<Font> f = load(kBoldPath);
    return *f;
}

float Font::advance(char32_t cp, float size) const {
    auto& im = *impl_;
    float* slot = nullptr;
    if (cp < 128) {
        slot = &im.asciiAdvance[cp];
        if (*slot >= 0) return *slot * size;
    } else if (auto it = im.advance.find(cp); it != im.advance.end()) {
        return it->second * size;
    }
    int adv = 0, lsb = 0;
    stbtt_GetCodepointHMetrics(&im.info, static_cast<int>(cp), &adv, &lsb);
    float a = static_cast<float>(adv) * im.unitsPerEm;
    if (slot)
        *slot = a;
    else
        im.advance.emplace(cp, a);
    return a * size;
}

float Font::kerning(char32_t a, char32_t b, float size) const {
    auto& im = *impl_;
    if (a < 128 && b < 128) {
        float& k = im.asciiKern[a * 128 + b];
        // NaN is the one value unequal to itself; zero and negative kerning are real results, so
        // neither could mark an empty slot.
        if (k != k) k = static_cast<float>(stbtt_GetCodepointKernAdvance(&im.info, static_cast<int>(a), static_cast<int>(b))) * im.unitsPerEm;
        return k * size;
    }
    return static_cast<float>(stbtt_GetCodepointKernAdvance(&im.info, static_cast<int>(a), static_cast<int>(b))) *
           im.unitsPerEm * size;
}


Font::Bitmap Font::distanceField(char32_t cp, float pixelSize, int padding) const {
    {
        std::lock_guard lock(impl_->bakedMutex);
        if (auto it = impl_->baked.find(Impl::bakedKey(cp, pixelSize, padding)); it != impl_->baked.end()) {
            // Handing the bitmap over removes it, so a second call with the same key bakes again;
            // the atlas remembers the glyph and need not ask twice.
            Bitmap b = std::move(it->second);
            impl_->baked.erase(it);
            return b;
        }
    }
    return makeDistanceField(cp, pixelSize, padding);
}

void Font::prebake(std::u32string_view codepoints, float pixelSize, int padding) const {
    for (char32_t cp : codepoints) {
        // Baked before the lock is taken, so a distanceField call on another thread waits only for
        // the insertion.
        Bitmap b = makeDistanceField(cp, pixelSize, padding);
        std::lock_guard lock(impl_->bakedMutex);
        impl_->baked.emplace(Impl::bakedKey(cp, pixelSize, padding), std::move(b));
    }
}

Font::Bitmap Font::makeDistanceField(char32_t cp, float pixelSize, int padding) const {
    Bitmap b;
    float scale = stbtt_ScaleForMappingEmToPixels(&impl_->info, pixelSize);
    // The edge is 128 and the value falls to 0 at padding pixels outside it: with padding 4, each
    // pixel is worth 32. padding must not be 0, as it divides.
    unsigned char* px = stbtt_GetCodepointSDF(&impl_->info, scale, static_cast<int>(cp), padding, 128,
                                              128.0f / static_cast<float>(padding), &b.width, &b.height, &b.xoff, &b.yoff);
    if (!px) {
        b.width = b.height = 0;
        return b;
    }
    b.pixels.assign(px, px + static_cast<std::size_t>(b.width) * static_cast<std::size_t>(b.height));
    stbtt_FreeSDF(px, nullptr);
    return b;
}

// --- atlas

GlyphAtlas::GlyphAtlas(int size)
    : texture_(makeTexture(size, size, Texture::Format::R8, Texture::Storage::GpuOnly)) {
    texture_->name = "glyphs";
    texture_->linearFilter = true;
}

// Voids every Glyph reference and uv handed out so far, as their places in the texture will be
// reused.
void GlyphAtlas::reset() {
    glyphs_.clear();
    texture_->clear();
    penX_ = penY_ = 1;
    rowHeight_ = 0;
    ++resets_;
    logInfo("render: the glyph atlas was full and started over");
}

const GlyphAtlas::Glyph& GlyphAtlas::glyph(const Font& font, char32_t cp) {
    std::uint64_t key = (static_cast<std::uint64_t>(font.id()) << 32) | cp;
    if (auto it = glyphs_.find(key); it != glyphs_.end()) return it->second;
    Font::Bitmap bm = font.distanceField(cp, kBakeSize, kPadding);
    Glyph g;
    if (bm.width > 0 && bm.height > 0) {
        const int size = texture_->width();
        // Too big even for an empty atlas, so it is kept as an empty glyph. Without this, the
        // reset below would call back in here without end.
        if (bm.width + 2 > size || bm.height + 2 > size) return glyphs_[key] = g;
        // One texel stays free at the edge: in a 1024 texture with the pen at 1000, width 23 fits
        // and 24 starts a new row.
        if (penX_ + bm.width + 1 > size) {
            penX_ = 1;
            penY_ += rowHeight_ + 1;
            rowHeight_ = 0;
        }
        if (penY_ + bm.height + 1 > size) {
            reset();
            return glyph(font, cp);
        }
        // The texture's row 0 is its bottom; the bitmap's row 0 is its top.
        const auto row = static_cast<std::size_t>(bm.width);
        for (int top = 0, bottom = bm.height - 1; top < bottom; ++top, --bottom)
            std::swap_ranges(bm.pixels.begin() + static_cast<std::ptrdiff_t>(row * static_cast<std::size_t>(top)),
                             bm.pixels.begin() + static_cast<std::ptrdiff_t>(row * static_cast<std::size_t>(top + 1)),
                             bm.pixels.begin() + static_cast<std::ptrdiff_t>(row * static_cast<std::size_t>(bottom)));
        texture_->write(penX_, penY_, bm.width, bm.height, bm.pixels.data());
        float inv = 1.0f / static_cast<float>(size);
        g.uv = {penX_ * inv, penY_ * inv, (penX_ + bm.width) * inv, (penY_ + bm.height) * inv};
        // yoff counts down from the pen to the top row, so yoff + height is the bottom edge: -28 +
        // 36 = 8 below the pen becomes -8 / 32 = -0.25.
        g.offset = {static_cast<float>(bm.xoff) / kBakeSize, -static_cast<float>(bm.yoff + bm.height) / kBakeSize};
        g.size = {static_cast<float>(bm.width) / kBakeSize, static_cast<float>(bm.height) / kBakeSize};
        g.empty = false;
        // The spare texel between glyphs keeps linear filtering from mixing in the neighbour.
        penX_ += bm.width + 1;
        rowHeight_ = std::max(rowHeight_, bm.height);
    }
    return glyphs_[key] = g;
}

std::u32string decodeUtf8(std::string_view s) {
    std::u32string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        auto c = static_cast<unsigned char>(s[i]);
        int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        // Steps on by one byte only, so what follows is read afresh: a text cut off after E2 82
        // yields two U+FFFD.
        if (len == 0 || i + static_cast<std::size_t>(len) > s.size()) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        char32_t cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
        bool ok = true;
        for (int k = 1; k < len; ++k) {
            auto cc = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
            if ((cc & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
            cp = (cp << 6) | (cc & 0x3F);
        }
        if (!ok) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        out.push_back(cp);
        i += static_cast<std::size_t>(len);
    }
    return out;
}

}  // namespace engine
