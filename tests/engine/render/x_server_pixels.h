#pragma once
// The current GL window's pixels as its X server holds them (kept apart from the engine's
// headers: the X11 headers define words such as None and Bool).
#include "render_fixture.h"

// Top row first, RGBA; empty when the current window is not an X11 one.
Pixels serverPixels();
