#pragma once
// The browser build's stand-in for libepoxy: WebGL 2 is GLES 3.0, whose functions emscripten
// links directly. The renderer includes <epoxy/gl.h> on both builds; only the entry points the
// renderer needs beyond the GLES 3 header are given here.
#include <GLES3/gl3.h>

static inline int epoxy_gl_version(void) { return 30; }
static inline bool epoxy_is_desktop_gl(void) { return false; }

// Desktop GL's whole-swizzle name; the renderer never uses it on an ES context (it expands
// coverage masks to RGBA there instead: WebGL 2 has no swizzles).
#ifndef GL_TEXTURE_SWIZZLE_RGBA
#define GL_TEXTURE_SWIZZLE_RGBA 0x8E46
#endif
