#include "engine/render/window_swap.h"

#ifndef __EMSCRIPTEN__
// Kept apart from the engine's headers: the X11 headers define words such as None and Bool.
#include <epoxy/egl.h>
#include <epoxy/glx.h>
#endif

#include <algorithm>
#include <string_view>

namespace engine {

WindowSwap learnWindowSwap(const char* driver) {
#ifndef __EMSCRIPTEN__
    const std::string_view name = driver ? driver : "";
    if (name == "offscreen" || name == "wayland" || name == "kmsdrm") {
        if (!epoxy_has_egl()) return WindowSwap::Lost;
        EGLDisplay dpy = eglGetCurrentDisplay();
        EGLSurface surface = eglGetCurrentSurface(EGL_DRAW);
        if (dpy == EGL_NO_DISPLAY || surface == EGL_NO_SURFACE) return WindowSwap::Lost;
        if (epoxy_has_egl_extension(dpy, "EGL_EXT_buffer_age")) return WindowSwap::EglAge;
        // Only a pbuffer answers this query (swapping one does nothing); a window surface
        // leaves the value as it was.
        EGLint largest = -1, behaviour = 0;
        eglQuerySurface(dpy, surface, EGL_LARGEST_PBUFFER, &largest);
        const bool kept = largest != -1 || (eglQuerySurface(dpy, surface, EGL_SWAP_BEHAVIOR, &behaviour) &&
                                            behaviour == EGL_BUFFER_PRESERVED);
        eglGetError();  // leave no error behind
        return kept ? WindowSwap::Kept : WindowSwap::Lost;
    }
    if (name == "x11") {
        Display* dpy = glXGetCurrentDisplay();
        if (!dpy || !glXGetCurrentDrawable()) return WindowSwap::Lost;
        if (epoxy_has_glx_extension(dpy, DefaultScreen(dpy), "GLX_EXT_buffer_age")) return WindowSwap::GlxAge;
        // On a software rasterizer a swap is itself a copy of the whole image to the X server
        // (there is no flip and no vertical sync to lose), so copying only what was drawn
        // shows the same frames for less. A GPU's swap is kept.
        const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
        const std::string_view r = renderer ? renderer : "";
        const bool software = r.find("llvmpipe") != r.npos || r.find("softpipe") != r.npos || r.find("swrast") != r.npos;
        if (software && epoxy_has_glx_extension(dpy, DefaultScreen(dpy), "GLX_MESA_copy_sub_buffer"))
            return WindowSwap::GlxCopy;
    }
#else
    (void)driver;
#endif
    return WindowSwap::Lost;
}

int windowBufferAge(WindowSwap swap) {
#ifndef __EMSCRIPTEN__
    switch (swap) {
        case WindowSwap::Kept:
        case WindowSwap::GlxCopy: return 1;
        case WindowSwap::EglAge: {
            EGLint age = 0;
            if (!eglQuerySurface(eglGetCurrentDisplay(), eglGetCurrentSurface(EGL_DRAW), EGL_BUFFER_AGE_EXT, &age))
                return 0;
            return std::clamp(static_cast<int>(age), 0, 16);
        }
        case WindowSwap::GlxAge: {
            unsigned age = 0;
            glXQueryDrawable(glXGetCurrentDisplay(), glXGetCurrentDrawable(), GLX_BACK_BUFFER_AGE_EXT, &age);
            return static_cast<int>(std::min(age, 16u));
        }
        case WindowSwap::Lost: break;
    }
#else
    (void)swap;
#endif
    return 0;
}

bool copyToWindow(int x, int y, int width, int height) {
#ifndef __EMSCRIPTEN__
    Display* dpy = glXGetCurrentDisplay();
    const GLXDrawable drawable = glXGetCurrentDrawable();
    if (!dpy || !drawable) return false;
    // Nothing drawn, nothing to show; a swap instead would lose the pixels the back buffer keeps.
    if (width > 0 && height > 0) glXCopySubBufferMESA(dpy, drawable, x, y, width, height);  // flushes first
    return true;
#else
    (void)x, (void)y, (void)width, (void)height;
    return false;
#endif
}

}  // namespace engine
