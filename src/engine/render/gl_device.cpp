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

// Light and fog are worked out per vertex wherever that is exact. The light is one
// directional light without highlights, so on a flat face (every face of the boxes, planes and
// quads, and the flat caps of the round primitives) the colour is the same at each vertex and
// interpolates to itself; round sides blend their vertices' light, which on 16-sided primitives
// differs from per-pixel light by a few hundredths at most. The fog needs the distance from the
// camera, which does not interpolate, but the camera-relative position does (it is linear in
// the world position): each pixel takes the length of that, already scaled by the fog range,
// so the fog is the same as per-pixel fog. Fog off scales it by zero.
const char* kMeshVs = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in mat4 aModel;      // per instance (3..6)
layout(location = 7) in mat3 aNormalMat;  // per instance (7..9)
uniform mat4 uViewProj;
uniform vec4 uUvTransform;
uniform bool uLit;
uniform bool uTwoSided;
uniform vec3 uLightDir;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
uniform vec3 uFogRange;  // start, end, on
uniform vec3 uCameraPos;
out vec3 vShade;
out vec3 vFogRel;
flat out float vFogStart;
out vec2 vUv;
void main() {
    vec4 w = aModel * vec4(aPos, 1.0);
    vec3 rel = w.xyz - uCameraPos;
    vShade = vec3(1.0);
    if (uLit) {
        vec3 n = normalize(aNormalMat * aNormal);
        // A two-sided face seen from behind is lit as its back. The faces of two-sided
        // materials are flat, so the side the camera is on is the same at every vertex.
        if (uTwoSided && dot(n, rel) > 0.0) n = -n;
        vShade = uAmbient + uLightColor * max(dot(n, -uLightDir), 0.0);
    }
    float k = uFogRange.z > 0.5 ? 1.0 / max(uFogRange.y - uFogRange.x, 0.001) : 0.0;
    vFogRel = rel * k;
    vFogStart = uFogRange.x * k;
    vUv = aUv * uUvTransform.xy + uUvTransform.zw;
    gl_Position = uViewProj * w;
}
)";

const char* kMeshFs = R"(#version 330 core
in vec3 vShade;
in vec3 vFogRel;
flat in float vFogStart;
in vec2 vUv;
uniform vec4 uColor;
uniform sampler2D uTex;
uniform vec3 uFogColor;
out vec4 fragColor;
void main() {
    vec4 base = uColor * texture(uTex, vUv);
    float f = clamp(length(vFogRel) - vFogStart, 0.0, 1.0);
    fragColor = vec4(mix(base.rgb * vShade, uFogColor, f), base.a);
}
)";

const char* kSpriteVs = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform mat4 uViewProj;
uniform vec3 uFogRange;
uniform vec3 uCameraPos;
out vec2 vUv;
out vec4 vColor;
out vec3 vFogRel;
flat out float vFogStart;
void main() {
    vUv = aUv;
    vColor = aColor;
    float k = uFogRange.z > 0.5 ? 1.0 / max(uFogRange.y - uFogRange.x, 0.001) : 0.0;
    vFogRel = (aPos - uCameraPos) * k;
    vFogStart = uFogRange.x * k;
    gl_Position = uViewProj * vec4(aPos, 1.0);
}
)";

const char* kSpriteFs = R"(#version 330 core
in vec2 vUv;
in vec4 vColor;
in vec3 vFogRel;
flat in float vFogStart;
uniform sampler2D uTex;
out vec4 fragColor;
void main() {
    vec4 c = vColor * texture(uTex, vUv);
    c.a *= 1.0 - clamp(length(vFogRel) - vFogStart, 0.0, 1.0);
    fragColor = c;
}
)";

const char* kUiVs = R"(#version 330 core
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec4 aShape;
layout(location = 4) in vec4 aLocal;
uniform vec2 uScreen;
out vec2 vUv;
out vec4 vColor;
out vec4 vShape;
out vec4 vLocal;
void main() {
    vUv = aUv;
    vColor = aColor;
    vShape = aShape;
    vLocal = aLocal;
    gl_Position = vec4(aPos / uScreen * 2.0 - 1.0, 0.0, 1.0);
}
)";

// The UI draws three kinds of quads, each with its own program so that a fragment pays only
// for its kind (a software rasterizer runs both sides of a branch): plain and rounded boxes on
// the white texture (no texture fetch: white multiplies by exactly one), sprite images, and
// distance-field text.
#define ZV_UI_ROUNDED                                                                    \
    "float roundedCover() {\n"                                                           \
    "    vec2 q = abs(vLocal.xy) - vShape.yz + vec2(vShape.w);\n"                        \
    "    float dist = length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - vShape.w;\n"       \
    "    if (vLocal.z > 0.0) dist = abs(dist + vLocal.z * 0.5) - vLocal.z * 0.5;\n"      \
    "    return vShape.x > 1.5 ? clamp(0.5 - dist, 0.0, 1.0) : 1.0;\n"                   \
    "}\n"

const char* kUiSolidFs = "#version 330 core\n"
                         "in vec4 vColor;\n"
                         "in vec4 vShape;\n"
                         "in vec4 vLocal;\n"
                         "out vec4 fragColor;\n" ZV_UI_ROUNDED
                         "void main() { fragColor = vec4(vColor.rgb, vColor.a * roundedCover()); }\n";

const char* kUiImageFs = "#version 330 core\n"
                         "in vec2 vUv;\n"
                         "in vec4 vColor;\n"
                         "in vec4 vShape;\n"
                         "in vec4 vLocal;\n"
                         "uniform sampler2D uTex;\n"
                         "out vec4 fragColor;\n" ZV_UI_ROUNDED
                         "void main() {\n"
                         "    vec4 c = vColor * texture(uTex, vUv);\n"
                         "    fragColor = vec4(c.rgb, c.a * roundedCover());\n"
                         "}\n";
#undef ZV_UI_ROUNDED

// Opaque widgets written into the depth buffer at the near plane before the scene, so that the
// scene's fragments under them fail the depth test (see Renderer::drawFrame); no colour.
const char* kUiDepthVs = R"(#version 330 core
layout(location = 0) in vec2 aPos;
uniform vec2 uScreen;
void main() {
    gl_Position = vec4(aPos / uScreen * 2.0 - 1.0, -1.0, 1.0);
}
)";

const char* kUiDepthFs = R"(#version 330 core
out vec4 fragColor;
void main() {
    fragColor = vec4(0.0);
}
)";

// Signed-distance text: 0.5 is the glyph's edge.
const char* kUiTextFs = R"(#version 330 core
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTex;
out vec4 fragColor;
void main() {
    float d = texture(uTex, vUv).a;
    float w = max(fwidth(d), 1e-4) * 0.7;
    fragColor = vec4(vColor.rgb, vColor.a * smoothstep(0.5 - w, 0.5 + w, d));
}
)";

GLuint compile(GLenum type, const char* src) {
    GLuint s = glCreateShader(type);
    const std::string text = shaderSource(src, dialect());
    const char* lines = text.c_str();
    glShaderSource(s, 1, &lines, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048];
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        glDeleteShader(s);
        throw std::runtime_error(std::string("shader does not compile: ") + log);
    }
    return s;
}

GLuint link(const char* vs, const char* fs) {
    GLuint v = compile(GL_VERTEX_SHADER, vs);
    GLuint f = 0;
    try {
        f = compile(GL_FRAGMENT_SHADER, fs);
    } catch (...) {
        glDeleteShader(v);
        throw;
    }
    GLuint p = glCreateProgram();
    glAttachShader(p, v);
    glAttachShader(p, f);
    glLinkProgram(p);
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048];
        glGetProgramInfoLog(p, sizeof log, nullptr, log);
        glDeleteProgram(p);
        throw std::runtime_error(std::string("shader program does not link: ") + log);
    }
    return p;
}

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

namespace {
// Deletes those of the programs that were made.
void deletePrograms(const Programs& p) {
    for (GLuint id : {p.mesh.id, p.meshPlain.id, p.sprite.id, p.ui.id, p.uiSolid.id, p.uiText.id, p.uiDepth.id})
        if (id) glDeleteProgram(id);
}
}  // namespace

Programs linkPrograms() {
    auto locate = [](MeshProgram& m) {
        m.viewProj = glGetUniformLocation(m.id, "uViewProj");
        m.color = glGetUniformLocation(m.id, "uColor");
        m.tex = glGetUniformLocation(m.id, "uTex");
        m.uvTransform = glGetUniformLocation(m.id, "uUvTransform");
        m.lit = glGetUniformLocation(m.id, "uLit");
        m.lightDir = glGetUniformLocation(m.id, "uLightDir");
        m.lightColor = glGetUniformLocation(m.id, "uLightColor");
        m.ambient = glGetUniformLocation(m.id, "uAmbient");
        m.fogColor = glGetUniformLocation(m.id, "uFogColor");
        m.fogRange = glGetUniformLocation(m.id, "uFogRange");
        m.cameraPos = glGetUniformLocation(m.id, "uCameraPos");
        m.twoSided = glGetUniformLocation(m.id, "uTwoSided");
    };
    Programs p;
    // Programs already made are deleted when a later one does not build.
    struct Undo {
        Programs& p;
        bool done = false;
        ~Undo() {
            if (!done) deletePrograms(p);
        }
    } undo{p};
    p.mesh.id = link(kMeshVs, kMeshFs);
    locate(p.mesh);
    std::string plain = kMeshFs;
    const std::string fetch = "uColor * texture(uTex, vUv)";
    if (auto at = plain.find(fetch); at != std::string::npos) plain.replace(at, fetch.size(), "uColor");
    p.meshPlain.id = link(kMeshVs, plain.c_str());
    locate(p.meshPlain);

    p.sprite.id = link(kSpriteVs, kSpriteFs);
    p.sprite.viewProj = glGetUniformLocation(p.sprite.id, "uViewProj");
    p.sprite.tex = glGetUniformLocation(p.sprite.id, "uTex");
    p.sprite.fogColor = glGetUniformLocation(p.sprite.id, "uFogColor");
    p.sprite.fogRange = glGetUniformLocation(p.sprite.id, "uFogRange");
    p.sprite.cameraPos = glGetUniformLocation(p.sprite.id, "uCameraPos");

    auto uiProgram = [](UiProgram& u, const char* fs) {
        u.id = link(kUiVs, fs);
        u.screen = glGetUniformLocation(u.id, "uScreen");
        u.tex = glGetUniformLocation(u.id, "uTex");
    };
    uiProgram(p.ui, kUiImageFs);
    uiProgram(p.uiSolid, kUiSolidFs);
    uiProgram(p.uiText, kUiTextFs);
    p.uiDepth.id = link(kUiDepthVs, kUiDepthFs);
    p.uiDepth.screen = glGetUniformLocation(p.uiDepth.id, "uScreen");
    undo.done = true;
    return p;
}

namespace {
// The hand-over for the next Device made on this thread.
thread_local std::shared_future<Programs> handedOver;
}  // namespace

void handOverPrograms(std::shared_future<Programs> programs) { handedOver = std::move(programs); }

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
    pending_ = std::exchange(handedOver, {});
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
