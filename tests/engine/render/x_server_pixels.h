#pragma once
// The current GL window as its X server has it: its pixels, and what a keyboard or another
// client does to it (kept apart from the engine's headers: the X11 headers define words such
// as None and Bool).
#include "render_fixture.h"

// Top row first, RGBA; empty when the current window is not an X11 one.
Pixels serverPixels();
// A key going down or up in the window, sent through the X server as a keyboard's would be
// (X's key names: "F11", "Return", "Alt_L", "KP_Enter"); false when it is no X11 window.
bool sendKey(const char* name, bool down);
// The window resized by the X server at once, as another client (a window manager) would; the
// window's owner hears of it with its next events.
bool resizeWindow(int width, int height);
