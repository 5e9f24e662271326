#include "engine/render/gl_device.h"

#include <string>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <stdexcept>
#include <utility>
#include <vector>

#include "engine/core/log.h"
#include "engine/render/gl_dialect.h"

namespace engine::gl {
namespace {
// Uploads an RGBA texture with its whole mipmap chain, each level the 2 x 2 box average of
// the one above (what glGenerateMipmap does). Made here rather than by the driver: software GL
// builds its mipmaps with blit shaders that it compiles on first use, which cost the first
// frame about 110 ms; these textures are small, so the CPU chain takes microseconds.
void uploadWithMipmaps(const Texture& t) {
    int w = t.width(), h = t.height();
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, t.pixels().data());
    std::vector<std::uint8_t> above(t.pixels()), below;
    for (int level = 1; w > 1 || h > 1; ++level) {
        const int nw = std::max(1, w / 2), nh = std::max(1, h / 2);
        below.assign(static_cast<std::size_t>(nw) * static_cast<std::size_t>(nh) * 4, 0);
        for (int y = 0; y < nh; ++y) {
            const int y0 = std::min(2 * y, h - 1), y1 = std::min(2 * y + 1, h - 1);
            for (int x = 0; x < nw; ++x) {
                const int x0 = std::min(2 * x, w - 1), x1 = std::min(2 * x + 1, w - 1);
                for (int c = 0; c < 4; ++c) {
                    auto at = [&](int px, int py) {
                        return static_cast<unsigned>(above[(static_cast<std::size_t>(py) * w + px) * 4 + c]);
                    };
                    unsigned sum = at(x0, y0) + at(x1, y0) + at(x0, y1) + at(x1, y1);
                    below[(static_cast<std::size_t>(y) * nw + x) * 4 + c] = static_cast<std::uint8_t>((sum + 2) / 4);
                }
            }
        }
        glTexImage2D(GL_TEXTURE_2D, level, GL_RGBA8, nw, nh, 0, GL_RGBA, GL_UNSIGNED_BYTE, below.data());
        above.swap(below);
        w = nw;
        h = nh;
    }
}

void attrib(GLuint index, GLint size, GLsizei stride, std::size_t offset) {
    glEnableVertexAttribArray(index);
    glVertexAttribPointer(index, size, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(offset));
}

// First sizes of the streams' stores: a few frames of a busy scene each (1000 instances are
// about 100 KB), so a store is orphaned every few frames rather than every draw.
constexpr std::size_t kInstanceStreamBytes = std::size_t{1} << 20;
constexpr std::size_t kSpriteStreamBytes = std::size_t{512} << 10;
constexpr std::size_t kUiStreamBytes = std::size_t{512} << 10;

// Points a mesh's instance attributes (3..9, enabled when the mesh was uploaded) at the
// instances from byte `base` of the bound instance stream.
void pointInstances(std::size_t base) {
    constexpr auto is = static_cast<GLsizei>(sizeof(MeshInstance));
    auto at = [base](std::size_t offset) { return reinterpret_cast<const void*>(base + offset); };
    for (GLuint c = 0; c < 4; ++c)
        glVertexAttribPointer(3 + c, 4, GL_FLOAT, GL_FALSE, is, at(offsetof(MeshInstance, model) + c * sizeof(glm::vec4)));
    for (GLuint c = 0; c < 3; ++c)
        glVertexAttribPointer(7 + c, 3, GL_FLOAT, GL_FALSE, is, at(offsetof(MeshInstance, normal) + c * sizeof(glm::vec3)));
}
}  // namespace

const Programs& Device::programs() const {
    if (pending_.valid()) {
        std::shared_future<Programs> pending = std::move(pending_);
        pending_ = {};
        try {
            programs_ = pending.get();
        } catch (const std::exception& e) {
            logInfo(std::string("render: programs from the helper context: ") + e.what() + "; linking them here");
            programs_ = linkPrograms();
        }
    }
    return programs_;
}

Device::Device() {
    pending_ = takeHandedOverPrograms();
    if (!pending_.valid()) programs_ = linkPrograms();

    for (auto [stream, bytes] : {std::pair{&instances_, kInstanceStreamBytes}, std::pair{&sprites_, kSpriteStreamBytes},
                                 std::pair{&uiStream_, kUiStreamBytes}}) {
        glGenBuffers(1, &stream->vbo);
        glBindBuffer(GL_ARRAY_BUFFER, stream->vbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(bytes), nullptr, GL_STREAM_DRAW);
        stream->size = bytes;
    }

    glGenVertexArrays(1, &spriteVao_);
    glBindVertexArray(spriteVao_);
    glBindBuffer(GL_ARRAY_BUFFER, sprites_.vbo);
    constexpr auto ss = static_cast<GLsizei>(sizeof(SpriteVertex));
    attrib(0, 3, ss, offsetof(SpriteVertex, position));
    attrib(1, 2, ss, offsetof(SpriteVertex, uv));
    attrib(2, 4, ss, offsetof(SpriteVertex, color));

    glGenVertexArrays(1, &uiVao_);
    glBindVertexArray(uiVao_);
    glBindBuffer(GL_ARRAY_BUFFER, uiStream_.vbo);
    constexpr auto us = static_cast<GLsizei>(sizeof(UiVertex));
    attrib(0, 2, us, offsetof(UiVertex, position));
    attrib(1, 2, us, offsetof(UiVertex, uv));
    attrib(2, 4, us, offsetof(UiVertex, color));
    attrib(3, 4, us, offsetof(UiVertex, shape));
    attrib(4, 4, us, offsetof(UiVertex, local));
    glBindVertexArray(0);
}

Device::~Device() {
    for (auto& [id, e] : textures_) glDeleteTextures(1, &e.id);
    for (auto& [id, e] : meshes_) {
        glDeleteVertexArrays(1, &e.buffers.vao);
        glDeleteBuffers(1, &e.buffers.vbo);
        glDeleteBuffers(1, &e.buffers.ibo);
    }
    for (Stream* stream : {&instances_, &sprites_, &uiStream_}) glDeleteBuffers(1, &stream->vbo);
    glDeleteVertexArrays(1, &spriteVao_);
    glDeleteVertexArrays(1, &uiVao_);
    if (pending_.valid()) {
        try {
            programs_ = pending_.get();
        } catch (const std::exception&) {  // never linked: nothing to delete
        }
    }
    deletePrograms(programs_);
}

// The pixels of a mask as GLES gets them: white, the mask in alpha.
const std::uint8_t* expandedMask(const std::uint8_t* mask, std::size_t count, std::vector<std::uint8_t>& out) {
    out.assign(count * 4, 255);
    for (std::size_t i = 0; i < count; ++i) out[i * 4 + 3] = mask[i];
    return out.data();
}

GLuint Device::texture(const TexturePtr& t) {
    auto& e = textures_[t->id()];
    if (e.id && e.version == t->version()) return e.id;
    bool fresh = !e.id;
    if (fresh) glGenTextures(1, &e.id);
    glBindTexture(GL_TEXTURE_2D, e.id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    const bool mask = t->format() == Texture::Format::R8;
    const bool gpuOnly = t->storage() == Texture::Storage::GpuOnly;
    const bool mips = t->linearFilter && !mask && !gpuOnly;
    // GLES 3 has no whole-swizzle call and WebGL 2 no swizzles at all: there a mask is sent
    // as the white-with-alpha texture the desktop's swizzle makes of it.
    const bool expandMask = mask && dialect() == Dialect::Es30;
    if (gpuOnly) {
        // Zeroed when it is made and when it was cleared; then what was written since, as sub-images.
        const GLenum format = expandMask || !mask ? GL_RGBA : GL_RED;
        const GLint internal = expandMask || !mask ? GL_RGBA8 : GL_R8;
        const std::size_t pixels = static_cast<std::size_t>(t->width()) * static_cast<std::size_t>(t->height());
        if (fresh || t->clearPending() || e.width != t->width() || e.height != t->height()) {
            std::vector<std::uint8_t> zero(pixels * (format == GL_RGBA ? 4 : 1), 0);
            if (expandMask)
                for (std::size_t i = 0; i < pixels; ++i) zero[i * 4] = zero[i * 4 + 1] = zero[i * 4 + 2] = 255;
            glTexImage2D(GL_TEXTURE_2D, 0, internal, t->width(), t->height(), 0, format, GL_UNSIGNED_BYTE, zero.data());
        }
        for (const Texture::Patch& p : t->patches()) {
            const std::size_t count = static_cast<std::size_t>(p.width) * static_cast<std::size_t>(p.height);
            const std::uint8_t* data = expandMask ? expandedMask(p.pixels.data(), count, expanded_) : p.pixels.data();
            glTexSubImage2D(GL_TEXTURE_2D, 0, p.x, p.y, p.width, p.height, format, GL_UNSIGNED_BYTE, data);
        }
        t->takePatches();
    } else if (expandMask) {
        const std::uint8_t* rgba = expandedMask(t->pixels().data(), t->pixels().size(), expanded_);
        if (fresh || e.width != t->width() || e.height != t->height())
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t->width(), t->height(), 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        else
            glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, t->width(), t->height(), GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    } else if (mips) {
        uploadWithMipmaps(*t);
    } else if (fresh || e.width != t->width() || e.height != t->height()) {
        glTexImage2D(GL_TEXTURE_2D, 0, mask ? GL_R8 : GL_RGBA8, t->width(), t->height(), 0, mask ? GL_RED : GL_RGBA,
                     GL_UNSIGNED_BYTE, t->pixels().data());
    } else {
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, t->width(), t->height(), mask ? GL_RED : GL_RGBA, GL_UNSIGNED_BYTE,
                        t->pixels().data());
    }
    GLint mag = t->linearFilter ? GL_LINEAR : GL_NEAREST;
    GLint min = mips ? GL_LINEAR_MIPMAP_LINEAR : mag;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, min);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, mag);
    GLint wrap = t->repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    if (mask && !expandMask) {
        // A single-channel texture is a coverage mask: white with that alpha.
        const GLint swz[4] = {GL_ONE, GL_ONE, GL_ONE, GL_RED};
        glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, swz);
    }
    e.source = t;
    e.version = t->version();
    e.width = t->width();
    e.height = t->height();
    return e.id;
}

const MeshBuffers& Device::mesh(const MeshPtr& m) {
    auto& e = meshes_[m->id()];
    if (e.buffers.vao && e.version == m->version()) return e.buffers;
    if (!e.buffers.vao) {
        glGenVertexArrays(1, &e.buffers.vao);
        glGenBuffers(1, &e.buffers.vbo);
        glGenBuffers(1, &e.buffers.ibo);
    }
    glBindVertexArray(e.buffers.vao);
    glBindBuffer(GL_ARRAY_BUFFER, e.buffers.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m->vertices().size() * sizeof(Vertex)), m->vertices().data(),
                 GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, e.buffers.ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(m->indices().size() * sizeof(std::uint32_t)),
                 m->indices().data(), GL_STATIC_DRAW);
    constexpr auto vs = static_cast<GLsizei>(sizeof(Vertex));
    attrib(0, 3, vs, offsetof(Vertex, position));
    attrib(1, 3, vs, offsetof(Vertex, normal));
    attrib(2, 2, vs, offsetof(Vertex, uv));
    // Per-instance pose from the shared instance stream (each draw points these at its batch).
    glBindBuffer(GL_ARRAY_BUFFER, instances_.vbo);
    pointInstances(0);
    for (GLuint c = 3; c < 10; ++c) {
        glEnableVertexAttribArray(c);
        glVertexAttribDivisor(c, 1);
    }
    glBindVertexArray(0);
    e.buffers.count = static_cast<GLsizei>(m->indices().size());
    e.source = m;
    e.version = m->version();
    return e.buffers;
}

void Device::collectGarbage() {
    for (auto it = textures_.begin(); it != textures_.end();) {
        if (it->second.source.expired()) {
            glDeleteTextures(1, &it->second.id);
            it = textures_.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = meshes_.begin(); it != meshes_.end();) {
        if (it->second.source.expired()) {
            glDeleteVertexArrays(1, &it->second.buffers.vao);
            glDeleteBuffers(1, &it->second.buffers.vbo);
            glDeleteBuffers(1, &it->second.buffers.ibo);
            it = meshes_.erase(it);
        } else {
            ++it;
        }
    }
}

std::size_t Device::write(Stream& s, const void* data, std::size_t bytes, std::size_t align) {
    glBindBuffer(GL_ARRAY_BUFFER, s.vbo);
    std::size_t at = (s.head + align - 1) / align * align;
    if (at + bytes > s.size) {
        // Orphaning: the driver keeps the old store for the draws still reading it.
        while (s.size < bytes) s.size *= 2;
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(s.size), nullptr, GL_STREAM_DRAW);
        at = 0;
    }
#ifdef __EMSCRIPTEN__
    // WebGL 2 has no buffer mapping: a sub-range copy (never of a range a queued draw reads).
    glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(at), static_cast<GLsizeiptr>(bytes), data);
#else
    // Unsynchronised: this range has not been written since the store was taken, so no queued
    // draw reads it.
    void* p = glMapBufferRange(GL_ARRAY_BUFFER, static_cast<GLintptr>(at), static_cast<GLsizeiptr>(bytes),
                               GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_RANGE_BIT | GL_MAP_UNSYNCHRONIZED_BIT);
    // A failed map, or an unmap that reports the contents lost (a display mode change): copy instead.
    if (!p || (std::memcpy(p, data, bytes), glUnmapBuffer(GL_ARRAY_BUFFER) != GL_TRUE))
        glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(at), static_cast<GLsizeiptr>(bytes), data);
#endif
    s.head = at + bytes;
    return at;
}

void Device::drawInstances(const MeshBuffers& mesh, const MeshInstance* instances, std::size_t count) {
    if (!count) return;
    // GL 3.3 and GLES 3.0 have no base instance: the batch's offset goes into the mesh's
    // instance attributes instead.
    const std::size_t at = write(instances_, instances, count * sizeof(MeshInstance), 16);
    glBindVertexArray(mesh.vao);
    pointInstances(at);
    glDrawElementsInstanced(GL_TRIANGLES, mesh.count, GL_UNSIGNED_INT, nullptr, static_cast<GLsizei>(count));
}

void Device::drawSprites(const SpriteVertex* v, std::size_t count) {
    if (!count) return;
    const std::size_t at = write(sprites_, v, count * sizeof(SpriteVertex), sizeof(SpriteVertex));
    glBindVertexArray(spriteVao_);
    glDrawArrays(GL_TRIANGLES, static_cast<GLint>(at / sizeof(SpriteVertex)), static_cast<GLsizei>(count));
}

void Device::drawUi(const UiVertex* v, std::size_t count) {
    if (!count) return;
    const std::size_t at = write(uiStream_, v, count * sizeof(UiVertex), sizeof(UiVertex));
    glBindVertexArray(uiVao_);
    glDrawArrays(GL_TRIANGLES, static_cast<GLint>(at / sizeof(UiVertex)), static_cast<GLsizei>(count));
}

}  // namespace engine::gl
