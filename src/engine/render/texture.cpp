/*
 * Holds texture contents on the CPU, either as a full pixel array or, for GpuOnly storage, as a
 * queue of written rectangles plus a pending clear. Changes to the contents raise version_, so a
 * holder of an older number can tell that its copy is stale. Single pixels can be read or set only
 * when the full array is kept.
 */
#include "engine/render/texture.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <stdexcept>

namespace engine {
namespace {
std::atomic<std::uint64_t> g_nextTextureId{1};

// Adding 0.5 rounds to the nearest byte instead of truncating: 0.5 becomes 128, not 127.
std::uint8_t toByte(float v) { return static_cast<std::uint8_t>(glm::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); }
}  // namespace

Texture::Texture(int width, int height, Format format, Storage storage)
    : width_(width), height_(height), format_(format), id_(g_nextTextureId++), storage_(storage) {
    // The upper limit also keeps the byte count computed below small: four channels at full size
    // take 2^30 bytes.
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384)
        throw std::invalid_argument("texture size " + std::to_string(width) + "x" + std::to_string(height));
    if (storage == Storage::GpuOnly) return;
    pixels_.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) *
                       static_cast<std::size_t>(channels()),
                   0);
}

void Texture::write(int x, int y, int width, int height, const std::uint8_t* rows) {
    // Subtracting x from width_ instead of adding it to width avoids integer overflow with huge
    // arguments.
    if (x < 0 || y < 0 || width < 0 || height < 0 || width > width_ - x || height > height_ - y)
        throw std::out_of_range("texture rectangle out of range");
    if (width == 0 || height == 0) return;
    ++version_;
    const auto c = static_cast<std::size_t>(channels());
    const std::size_t row = static_cast<std::size_t>(width) * c;
    if (storage_ == Storage::GpuOnly) {
        // The rows, tightly packed, are copied, so the caller may reuse its buffer at once.
        Patch& p = patches_.emplace_back();
        p.x = x;
        p.y = y;
        p.width = width;
        p.height = height;
        p.pixels.assign(rows, rows + row * static_cast<std::size_t>(height));
        return;
    }
    for (int r = 0; r < height; ++r)
        std::memcpy(&pixels_[(static_cast<std::size_t>(y + r) * width_ + x) * c], rows + row * static_cast<std::size_t>(r),
                    row);
}

void Texture::clear() {
    ++version_;
    if (storage_ == Storage::GpuOnly) {
        // Earlier patches would be wiped by the clear anyway. Those queued afterwards belong on
        // top of it.
        patches_.clear();
        clearPending_ = true;
        return;
    }
    std::fill(pixels_.begin(), pixels_.end(), std::uint8_t{0});
}

glm::u8vec4 Texture::pixel(int x, int y) const {
    if (storage_ == Storage::GpuOnly) throw std::logic_error("texture " + name + " keeps no pixels on the CPU");
    if (x < 0 || y < 0 || x >= width_ || y >= height_) throw std::out_of_range("texture pixel out of range");
    std::size_t i = (static_cast<std::size_t>(y) * width_ + x) * channels();
    // One channel reads back as opaque grey; setPixel keeps only red here, so writing {200, 10,
    // 20, 0} returns {200, 200, 200, 255}.
    if (format_ == Format::R8) return {pixels_[i], pixels_[i], pixels_[i], 255};
    return {pixels_[i], pixels_[i + 1], pixels_[i + 2], pixels_[i + 3]};
}

void Texture::setPixel(int x, int y, glm::u8vec4 rgba) {
    if (storage_ == Storage::GpuOnly) throw std::logic_error("texture " + name + " keeps no pixels on the CPU");
    if (x < 0 || y < 0 || x >= width_ || y >= height_) throw std::out_of_range("texture pixel out of range");
    std::size_t i = (static_cast<std::size_t>(y) * width_ + x) * channels();
    ++version_;
    if (format_ == Format::R8) {
        pixels_[i] = rgba.r;
        return;
    }
    pixels_[i] = rgba.r;
    pixels_[i + 1] = rgba.g;
    pixels_[i + 2] = rgba.b;
    pixels_[i + 3] = rgba.a;
}

TexturePtr makeTexture(int width, int height, Texture::Format format, Texture::Storage storage) {
    return std::make_shared<Texture>(width, height, format, storage);
}

TexturePtr solidTexture(glm::vec4 c) {
    auto t = makeTexture(1, 1);
    t->setPixel(0, 0, {toByte(c.r), toByte(c.g), toByte(c.b), toByte(c.a)});
    t->linearFilter = false;
    return t;
}

}  // namespace engine
