/*
 * Goes straight to the X server with Xlib for the window whose GL context is current on the
 * calling thread. The window is looked up afresh on every call, so nothing is kept between calls,
 * and without an X11 window each one returns false or an empty picture. XSync makes the server
 * handle the queued requests before a function goes on.
 */
#include "x_server_pixels.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <X11/Xutil.h>

namespace {
struct XWindow {
    Display* display = nullptr;
    Window window = 0;
};

XWindow currentWindow() {
    SDL_Window* window = SDL_GL_GetCurrentWindow();
    SDL_SysWMinfo info;
    // SDL reads this version to know which layout of the struct the caller has; left unset, the
    // query below fails.
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return {};
    return {info.info.x11.display, info.info.x11.window};
}
}  // namespace

bool sendKey(const char* name, bool down) {
    const XWindow w = currentWindow();
    if (!w.display) return false;
    XEvent e{};
    e.xkey.type = down ? KeyPress : KeyRelease;
    e.xkey.display = w.display;
    e.xkey.window = w.window;
    e.xkey.root = DefaultRootWindow(w.display);
    e.xkey.time = CurrentTime;
    e.xkey.same_screen = True;
    e.xkey.keycode = XKeysymToKeycode(w.display, XStringToKeysym(name));
    // A name X doesn't know and a key missing from the keyboard map both end as keycode 0, so
    // nothing is sent.
    if (e.xkey.keycode == 0) return false;
    XSendEvent(w.display, w.window, True, down ? KeyPressMask : KeyReleaseMask, &e);
    XSync(w.display, False);
    return true;
}

bool resizeWindow(int width, int height) {
    const XWindow w = currentWindow();
    if (!w.display) return false;
    XResizeWindow(w.display, w.window, static_cast<unsigned>(width), static_cast<unsigned>(height));
    XSync(w.display, False);
    return true;
}

Pixels serverPixels() {
    Pixels p;
    const XWindow w = currentWindow();
    if (!w.display) return p;
    Display* dpy = w.display;
    XSync(dpy, False);
    XWindowAttributes attrs;
    XGetWindowAttributes(dpy, w.window, &attrs);
    XImage* image = XGetImage(dpy, w.window, 0, 0, static_cast<unsigned>(attrs.width),
                              static_cast<unsigned>(attrs.height), AllPlanes, ZPixmap);
    if (!image) return p;
    // Moves a masked channel down to bit 0: mask 0xff00 gives shift 8, and pixel 0x123456 yields
    // 0x34. A zero mask has no set bit to stop the loop, hence the early return.
    auto channel = [](unsigned long pixel, unsigned long mask) {
        if (!mask) return std::uint8_t{0};
        int shift = 0;
        while (!((mask >> shift) & 1)) ++shift;
        return static_cast<std::uint8_t>((pixel & mask) >> shift);
    };
    p.width = attrs.width;
    p.height = attrs.height;
    p.rgba.resize(static_cast<std::size_t>(p.width) * p.height * 4);
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            const unsigned long px = XGetPixel(image, x, y);
            std::uint8_t* out = &p.rgba[(static_cast<std::size_t>(y) * p.width + x) * 4];
            out[0] = channel(px, image->red_mask);
            out[1] = channel(px, image->green_mask);
            out[2] = channel(px, image->blue_mask);
            out[3] = 255;
        }
    XDestroyImage(image);
    return p;
}

