#pragma once
// The two GL dialects the renderer speaks: OpenGL 3.3 core (the desktop) and OpenGL ES 3.0
// (WebGL 2 in the browser, `--gles` on the desktop). The shaders are written once for 3.3
// core; their first line is swapped for the ES version line and default precisions when the
// context is ES. The backend sets the dialect when it makes the context.
#include <string>

namespace engine::gl {

enum class Dialect { Core33, Es30 };

void setDialect(Dialect dialect);
Dialect dialect();
const char* dialectName(Dialect dialect);

// The shader text for `dialect`: a leading "#version 330 core" line becomes
// "#version 300 es" and the precision statements ES needs. Other text is left as it is.
std::string shaderSource(const char* source, Dialect dialect);

}  // namespace engine::gl
