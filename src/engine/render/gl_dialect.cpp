#include "engine/render/gl_dialect.h"

#include <cstring>

namespace engine::gl {
namespace {
Dialect g_dialect = Dialect::Core33;
constexpr const char* kCoreLine = "#version 330 core";
// highp everywhere, as on the desktop: phones' GPUs have it in fragment shaders too.
constexpr const char* kEsPrologue =
    "#version 300 es\n"
    "precision highp float;\n"
    "precision highp int;\n"
    "precision highp sampler2D;";
}  // namespace

void setDialect(Dialect dialect) { g_dialect = dialect; }
Dialect dialect() { return g_dialect; }
const char* dialectName(Dialect dialect) { return dialect == Dialect::Es30 ? "GLES 3.0" : "GL 3.3 core"; }

std::string shaderSource(const char* source, Dialect d) {
    std::string text = source ? source : "";
    if (d == Dialect::Es30 && text.compare(0, std::strlen(kCoreLine), kCoreLine) == 0)
        text.replace(0, std::strlen(kCoreLine), kEsPrologue);
    return text;
}

}  // namespace engine::gl
