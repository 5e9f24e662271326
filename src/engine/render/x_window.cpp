#include "engine/render/x_window.h"

#include <SDL_video.h>

#if !defined(__EMSCRIPTEN__)
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#endif

namespace engine {

#if !defined(__EMSCRIPTEN__)
namespace {

struct XWindow {
    Display* display = nullptr;
    Window window = 0;
};

std::optional<XWindow> xWindowOf(SDL_Window* window) {
    if (!window) return std::nullopt;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return std::nullopt;
    return XWindow{info.info.x11.display, info.info.x11.window};
}

// The window a root window property names; 0 when it is not set.
Window windowProperty(Display* dpy, Window of, Atom property) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, left = 0;
    unsigned char* data = nullptr;
    Window named = 0;
    if (XGetWindowProperty(dpy, of, property, 0, 1, False, XA_WINDOW, &type, &format, &count, &left, &data) ==
            Success &&
        type == XA_WINDOW && format == 32 && count == 1 && data)
        named = static_cast<Window>(*reinterpret_cast<unsigned long*>(data));
    if (data) XFree(data);
    return named;
}

}  // namespace

std::optional<glm::ivec2> xWindowSize(SDL_Window* window) {
    const std::optional<XWindow> x = xWindowOf(window);
    XWindowAttributes attrs;
    if (!x || !XGetWindowAttributes(x->display, x->window, &attrs)) return std::nullopt;
    return glm::ivec2(attrs.width, attrs.height);
}

bool xWindowManagerRuns(SDL_Window* window) {
    const std::optional<XWindow> x = xWindowOf(window);
    if (!x) return false;
    // A running manager names a window of its own on the root; one that has quit may leave the
    // name behind, so the window must still be there (looked for among the root's children,
    // which asks nothing of a window that may be gone).
    const Atom check = XInternAtom(x->display, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == 0) return false;
    const Window root = DefaultRootWindow(x->display);
    const Window named = windowProperty(x->display, root, check);
    if (named == 0) return false;
    Window rootOut = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    bool found = false;
    if (XQueryTree(x->display, root, &rootOut, &parent, &children, &count))
        for (unsigned i = 0; i < count && !found; ++i) found = children[i] == named;
    if (children) XFree(children);
    return found;
}

void watchXEvents() { SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE); }

bool isXConfigure(const SDL_Event& event, SDL_Window* window) {
    if (event.type != SDL_SYSWMEVENT || !event.syswm.msg || event.syswm.msg->subsystem != SDL_SYSWM_X11) return false;
    const XEvent& x = event.syswm.msg->msg.x11.event;
    if (x.type != ConfigureNotify) return false;
    const std::optional<XWindow> ours = xWindowOf(window);
    return ours && x.xconfigure.window == ours->window;
}

#else  // the browser has no X server

std::optional<glm::ivec2> xWindowSize(SDL_Window*) { return std::nullopt; }
bool xWindowManagerRuns(SDL_Window*) { return false; }
void watchXEvents() {}
bool isXConfigure(const SDL_Event&, SDL_Window*) { return false; }

#endif

}  // namespace engine
