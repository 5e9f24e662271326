#pragma once
// What the X server knows of the game's window and SDL may not tell. Asked for fullscreen, SDL
// reports the screen's size at once, whether or not a window manager carries the request out
// (with none running, nothing does and the window keeps its size), and when the window does
// change to that size it drops the server's report as a repeat. The desktop backend sizes its
// frames, and its copies into the window, by what the server says here.
// Kept apart from the engine's headers: the X11 headers define words such as None and Bool.
#include <SDL_events.h>

#include <glm/glm.hpp>
#include <optional>

struct SDL_Window;

namespace engine {

// The window's size in pixels as its X server has it; nullopt when it is no X11 window.
std::optional<glm::ivec2> xWindowSize(SDL_Window* window);
// Whether a window manager (one that carries out fullscreen requests) runs on the window's X
// display; false when it is no X11 window.
bool xWindowManagerRuns(SDL_Window* window);
// Has SDL pass on the X server's own events (SDL_SYSWMEVENT), for isXConfigure.
void watchXEvents();
// Whether the event is the X server's report that the window was moved or resized.
bool isXConfigure(const SDL_Event& event, SDL_Window* window);

}  // namespace engine
