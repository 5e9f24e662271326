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
    // Keep: a CPU copy of every pixel (uploaded whole). GpuOnly: no CPU copy; what is written
    // goes out as patches that the renderer uploads as sub-images the next time it draws the
    // texture, and then drops (so one renderer draws such a texture: the glyph atlas of a UI
    // painter). pixels() is empty then, and pixel() and setPixel() throw std::logic_error.
    enum class Storage { Keep, GpuOnly };
    // A rectangle written to a GpuOnly texture, rows bottom to top, channels() bytes a pixel.
    struct Patch {
        int x = 0, y = 0, width = 0, height = 0;
        std::vector<std::uint8_t> pixels;
    };

    // Throws std::invalid_argument.
    Texture(int width, int height, Format format = Format::Rgba8, Storage storage = Storage::Keep);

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
    Storage storage() const { return storage_; }
    // Writes a rectangle (rows bottom to top, channels() bytes a pixel): into the CPU copy,
    // or as a patch. Throws std::out_of_range when it is not inside the texture.
    void write(int x, int y, int width, int height, const std::uint8_t* rows);
    // Every pixel zero again (a GpuOnly texture drops its patches and is zeroed on the GPU).
    void clear();
    // GpuOnly: what the renderer has not uploaded yet, and whether its copy must be zeroed
    // first; takePatches() is the renderer saying it has.
    const std::vector<Patch>& patches() const { return patches_; }
    bool clearPending() const { return clearPending_; }
    void takePatches() {
        patches_.clear();
        clearPending_ = false;
    }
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
    Storage storage_;
    std::vector<std::uint8_t> pixels_;
    std::vector<Patch> patches_;
    bool clearPending_ = false;
};

using TexturePtr = std::shared_ptr<Texture>;

TexturePtr makeTexture(int width, int height, Texture::Format format = Texture::Format::Rgba8,
                       Texture::Storage storage = Texture::Storage::Keep);
// A 1 x 1 texture of one colour.
TexturePtr solidTexture(glm::vec4 color);

}  // namespace engine
