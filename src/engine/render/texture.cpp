#include "engine/render/texture.h"

#include <atomic>
#include <stdexcept>

namespace engine {
namespace {
std::atomic<std::uint64_t> g_nextTextureId{1};

std::uint8_t toByte(float v) { return static_cast<std::uint8_t>(glm::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); }
}  // namespace

Texture::Texture(int width, int height, Format format)
    : width_(width), height_(height), format_(format), id_(g_nextTextureId++) {
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384)
        throw std::invalid_argument("texture size " + std::to_string(width) + "x" + std::to_string(height));
    pixels_.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) *
                       static_cast<std::size_t>(channels()),
                   0);
}

glm::u8vec4 Texture::pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) throw std::out_of_range("texture pixel out of range");
    std::size_t i = (static_cast<std::size_t>(y) * width_ + x) * channels();
    if (format_ == Format::R8) return {pixels_[i], pixels_[i], pixels_[i], 255};
    return {pixels_[i], pixels_[i + 1], pixels_[i + 2], pixels_[i + 3]};
}

void Texture::setPixel(int x, int y, glm::u8vec4 rgba) {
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

TexturePtr makeTexture(int width, int height, Texture::Format format) {
    return std::make_shared<Texture>(width, height, format);
}

TexturePtr solidTexture(glm::vec4 c) {
    auto t = makeTexture(1, 1);
    t->setPixel(0, 0, {toByte(c.r), toByte(c.g), toByte(c.b), toByte(c.a)});
    t->linearFilter = false;
    return t;
}

}  // namespace engine
