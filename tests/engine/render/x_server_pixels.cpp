/*
 * Finds the X11 display and window behind the current GL window through SDL, asks the X server for
 * the window's image and unpacks it into RGBA bytes. A failed image request gives an empty result
 * too.
 */
#include "x_server_pixels.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <X11/Xutil.h>

Pixels serverPixels() {
    Pixels p;
    SDL_Window* window = SDL_GL_GetCurrentWindow();
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return p;
    Display* dpy = info.info.x11.display;
    // Waits until the server has handled the requests already sent on this connection, so the
    // image includes their effect.
    XSync(dpy, False);
    XWindowAttributes attrs;
    XGetWindowAttributes(dpy, info.info.x11.window, &attrs);
    XImage* image = XGetImage(dpy, info.info.x11.window, 0, 0, static_cast<unsigned>(attrs.width),
                              static_cast<unsigned>(attrs.height), AllPlanes, ZPixmap);
    if (!image) return p;
    // Moves a channel down to bit 0: mask 0xff0000 gives shift 16, so pixel 0x336699 yields 0x33.
    // A zero mask must return first, since the loop would find no set bit.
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

