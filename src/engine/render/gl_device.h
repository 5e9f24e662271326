#pragma once
// The GPU side of the renderer (internal): its shader programs (gl_programs.h), meshes and
// textures uploaded from their CPU copies (and again when their version changes; a texture
// without a CPU copy gets its new patches as sub-images), and streaming buffers for instances,
// sprites and the UI. Everything here needs the GL context to be current.
#include <epoxy/gl.h>

#include <cstdint>
#include <future>
#include <glm/glm.hpp>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/render/gl_programs.h"
#include "engine/render/mesh.h"
#include "engine/render/texture.h"

namespace engine::gl {

struct MeshBuffers {
    GLuint vao = 0, vbo = 0, ibo = 0;
    GLsizei count = 0;
};

// One drawn copy of a mesh: its world matrix and the matrix for its normals.
struct MeshInstance {
    glm::mat4 model;
    glm::mat3 normal;
};

// A vertex of the sprite stream.
struct SpriteVertex {
    glm::vec3 position;
    glm::vec2 uv;
    glm::vec4 color;
};

// A vertex of the UI stream. `shape`: x = mode (0 textured, 1 text mask, 2 rounded box),
// yz = half size of the box in pixels, w = corner radius in pixels; `local`: xy = position
// from the box centre in pixels, z = ring thickness in pixels (0: filled).
struct UiVertex {
    glm::vec2 position;
    glm::vec2 uv;
    glm::vec4 color;
    glm::vec4 shape;
    glm::vec4 local;
};

class Device {
public:
    Device();  // throws std::runtime_error when a shader does not build (when linked here)
    ~Device();
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    GLuint texture(const TexturePtr& t);
    const MeshBuffers& mesh(const MeshPtr& m);
    // Forgets GPU copies whose CPU source is gone. Cheap; run once in a while.
    void collectGarbage();

    const MeshProgram& meshProgram() const { return programs().mesh; }
    // The same shading for materials without a texture: no texture fetch (the white texture
    // would multiply by exactly one).
    const MeshProgram& plainMeshProgram() const { return programs().meshPlain; }
    const SpriteProgram& spriteProgram() const { return programs().sprite; }
    // The UI's programs, one per kind of quad (see UiVertex): sprite images, boxes on the
    // white texture (the same pixels without its fetch) and distance-field text.
    const UiProgram& uiProgram() const { return programs().ui; }
    const UiProgram& uiSolidProgram() const { return programs().uiSolid; }
    const UiProgram& uiTextProgram() const { return programs().uiText; }
    const UiProgram& uiDepthProgram() const { return programs().uiDepth; }

    // Draws copies of a mesh (the mesh program must be in use).
    void drawInstances(const MeshBuffers& mesh, const MeshInstance* instances, std::size_t count);
    // Uploads and draws a batch of triangles from the streams.
    void drawSprites(const SpriteVertex* v, std::size_t count);
    void drawUi(const UiVertex* v, std::size_t count);

private:
    struct TextureEntry {
        std::weak_ptr<Texture> source;
        std::uint64_t version = 0;
        GLuint id = 0;
        int width = 0, height = 0;
    };
    struct MeshEntry {
        std::weak_ptr<const Mesh> source;
        std::uint64_t version = 0;
        MeshBuffers buffers;
    };
    std::unordered_map<std::uint64_t, TextureEntry> textures_;
    std::unordered_map<std::uint64_t, MeshEntry> meshes_;
    // The programs, once the hand-over (if any) has arrived.
    const Programs& programs() const;
    mutable Programs programs_;
    mutable std::shared_future<Programs> pending_;
    // A stream of per-draw data: one buffer store written at advancing offsets, each range once,
    // so a write never waits for a draw still reading an earlier range. When a batch does not fit
    // in what is left the store is orphaned (a fresh one, larger if the batch needs it) and
    // writing starts again at its beginning.
    struct Stream {
        GLuint vbo = 0;
        std::size_t size = 0;  // bytes of the current store
        std::size_t head = 0;  // the first byte not yet written in it
    };
    // Writes `bytes` of `data` at the next offset that is a multiple of `align` and returns
    // that offset; leaves the stream's buffer bound to GL_ARRAY_BUFFER.
    std::size_t write(Stream& s, const void* data, std::size_t bytes, std::size_t align);

    std::vector<std::uint8_t> expanded_;  // scratch: a mask's patch as RGBA for GLES
    GLuint spriteVao_ = 0, uiVao_ = 0;
    Stream instances_, sprites_, uiStream_;
};

}  // namespace engine::gl
