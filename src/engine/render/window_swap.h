#pragma once
// What is left of a window's pixels after a swap, so that a frame can be drawn in place over
// the one before. Asked of the current GL context's window system (EGL or GLX) once it exists.

namespace engine {

enum class WindowSwap {
    Lost,    // nothing is known: every frame is drawn whole
    Kept,    // the buffer keeps its pixels (an EGL pbuffer, which is never swapped, or a preserved surface)
    EglAge,  // EGL reports the buffer's age
    GlxAge,  // GLX reports the buffer's age
    // Software GL under an X server that reports no age: the window is never swapped; each
    // frame's drawn rectangle is copied from the back buffer to the window instead
    // (GLX_MESA_copy_sub_buffer), so the back buffer keeps every pixel drawn into it.
    GlxCopy,
};

// `driver` is the windowing driver's name (SDL's: "x11", "wayland", "offscreen", ...).
WindowSwap learnWindowSwap(const char* driver);
// How many presents ago the buffer now drawn into was drawn; 0 when unknown.
int windowBufferAge(WindowSwap swap);
// Shows a rectangle of the back buffer (pixels from the bottom left) in the window, for
// GlxCopy (an empty one shows nothing); false when there is no current GLX drawable to copy from.
bool copyToWindow(int x, int y, int width, int height);

}  // namespace engine
