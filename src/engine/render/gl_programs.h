#pragma once
// The renderer's shader programs and their uniform locations (internal). Linking them needs a
// current GL context, on any thread whose context shares objects with the renderer's.
#include <epoxy/gl.h>

#include <future>

namespace engine::gl {

struct MeshProgram {
    GLuint id = 0;
    GLint viewProj = -1, color = -1, tex = -1, uvTransform = -1, lit = -1,
          lightDir = -1, lightColor = -1, ambient = -1, fogColor = -1, fogRange = -1, cameraPos = -1,
          twoSided = -1;
};

struct SpriteProgram {  // world-space coloured textured quads: particles, blob shadows
    GLuint id = 0;
    GLint viewProj = -1, tex = -1, fogColor = -1, fogRange = -1, cameraPos = -1;
};

struct UiProgram {
    GLuint id = 0;
    GLint screen = -1, tex = -1;
};

// The renderer's programs with their uniform locations.
struct Programs {
    MeshProgram mesh, meshPlain;
    SpriteProgram sprite;
    UiProgram ui, uiSolid, uiText;  // images, boxes, text
    UiProgram uiDepth;              // opaque widgets into the depth buffer only
};

// Compiles and links the programs in the current context (or any context of its share group);
// throws std::runtime_error when a shader does not build.
Programs linkPrograms();
// Deletes those of the programs that were made.
void deletePrograms(const Programs& p);

// Programs being linked elsewhere, on a helper thread whose context shares objects with this
// thread's: the next Device made on this thread takes them instead of linking its own, and
// waits for them at the first use. A failed hand-over is linked again on the spot.
void handOverPrograms(std::shared_future<Programs> programs);

// What handOverPrograms left for this thread (empty when nothing), taken: the Device's side.
std::shared_future<Programs> takeHandedOverPrograms();

}  // namespace engine::gl
