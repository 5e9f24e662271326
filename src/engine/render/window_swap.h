#pragma once
// What is left of a window's pixels after a swap, so that a frame can be drawn in place over
// the one before. Asked of the current GL context's window system (EGL or GLX) once it exists.

namespace engine {

enum class WindowSwap {
    Lost,    // nothing is known: every frame is drawn whole
    Kept,    // the buffer keeps its pixels (an EGL pbuffer, which is never swapped, or a preserved surface)
    EglAge,  // EGL reports the buffer's age
    GlxAge,  // GLX reports the buffer's age
};

// `driver` is the windowing driver's name (SDL's: "x11", "wayland", "offscreen", ...).
WindowSwap learnWindowSwap(const char* driver);
// How many presents ago the buffer now drawn into was drawn; 0 when unknown.
int windowBufferAge(WindowSwap swap);

}  // namespace engine
