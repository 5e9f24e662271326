#pragma once
// Textures kept on the CPU. The renderer uploads a texture the first time it is drawn and
// again whenever its version changes; nothing here touches the GPU, so textures can be built
// and inspected without a window.
#include <cstdint>
#include <glm/glm.hpp>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class Texture {
public:
    enum class Format { Rgba8, R8 };

    Texture(int width, int height, Format format = Format::Rgba8);  // throws std::invalid_argument

    int width() const { return width_; }
    int height() const { return height_; }
    Format format() const { return format_; }
    int channels() const { return format_ == Format::Rgba8 ? 4 : 1; }
    std::uint64_t id() const { return id_; }
    std::uint64_t version() const { return version_; }

    // Rows bottom to top (row 0 is the bottom, as texture coordinates have it).
    const std::vector<std::uint8_t>& pixels() const { return pixels_; }
    // For writing; marks the texture as changed.
    std::vector<std::uint8_t>& editPixels() {
        ++version_;
        return pixels_;
    }
    void touch() { ++version_; }
    // Checked access: throws std::out_of_range outside the texture.
    glm::u8vec4 pixel(int x, int y) const;
    void setPixel(int x, int y, glm::u8vec4 rgba);

    bool linearFilter = true;
    bool repeat = false;
    std::string name;

private:
    int width_, height_;
    Format format_;
    std::uint64_t id_;
    std::uint64_t version_ = 1;
    std::vector<std::uint8_t> pixels_;
};

using TexturePtr = std::shared_ptr<Texture>;

TexturePtr makeTexture(int width, int height, Texture::Format format = Texture::Format::Rgba8);
// A 1 x 1 texture of one colour.
TexturePtr solidTexture(glm::vec4 color);

}  // namespace engine
