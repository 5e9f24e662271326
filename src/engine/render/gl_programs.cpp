// The renderer's shader programs: their sources (one set, turned into the context's dialect
// by gl_dialect), compiling and linking, and the hand-over of programs linked on a helper thread.
#include "engine/render/gl_programs.h"

#include <stdexcept>
#include <string>
#include <utility>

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
}  // namespace

void deletePrograms(const Programs& p) {
    for (GLuint id : {p.mesh.id, p.meshPlain.id, p.sprite.id, p.ui.id, p.uiSolid.id, p.uiText.id, p.uiDepth.id})
        if (id) glDeleteProgram(id);
}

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
std::shared_future<Programs> takeHandedOverPrograms() { return std::exchange(handedOver, {}); }

}  // namespace engine::gl
