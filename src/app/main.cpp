// The game binary: checks that a windowed run has a display to open, gives the window the
// game's icon, and hands over to the runtime.
#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "setup/game_setup.h"
#include "content/sound_effects.h"
#include "devtools/dev_commands.h"
#include "engine/runtime/runtime.h"

namespace {

bool hasArg(int argc, char** argv, const char* name) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], name) == 0) return true;
    return false;
}

bool envSet(const char* name) {
    const char* v = std::getenv(name);
    return v && *v;
}

// Without a display SDL quietly falls back to an offscreen driver and the game would run
// unseen; a windowed run says so and stops instead.
bool displayMissing(int argc, char** argv) {
    if (hasArg(argc, argv, "--headless") || hasArg(argc, argv, "--help")) return false;
    return !envSet("DISPLAY") && !envSet("WAYLAND_DISPLAY") && !envSet("SDL_VIDEODRIVER");
}

float smoothEdge(float d) { return std::clamp(0.5f - d, 0.0f, 1.0f); }  // d in pixels, negative inside

float segmentDistance(float px, float py, float ax, float ay, float bx, float by) {
    const float vx = bx - ax, vy = by - ay, wx = px - ax, wy = py - ay;
    const float t = std::clamp((wx * vx + wy * vy) / (vx * vx + vy * vy), 0.0f, 1.0f);
    return std::hypot(wx - t * vx, wy - t * vy);
}

// The window icon, painted here: a sky-blue tile with a golden coin marked by a dark Z.
void setWindowIcon(SDL_Window* window) {
    constexpr int n = 64;
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, n, n, 32, SDL_PIXELFORMAT_RGBA32);
    if (!s) return;
    auto* px = static_cast<Uint8*>(s->pixels);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const float fx = static_cast<float>(x) + 0.5f, fy = static_cast<float>(y) + 0.5f;
            // Rounded tile.
            const float qx = std::max(std::abs(fx - 32.0f) - 20.0f, 0.0f);
            const float qy = std::max(std::abs(fy - 32.0f) - 20.0f, 0.0f);
            const float tile = smoothEdge(std::hypot(qx, qy) - 11.0f);
            const float shade = fy / n;
            float r = 0.28f + 0.1f * shade, g = 0.62f - 0.12f * shade, b = 0.98f - 0.1f * shade;
            // Coin.
            const float coin = smoothEdge(std::hypot(fx - 32.0f, fy - 33.0f) - 19.0f);
            r += (1.0f - r) * coin, g += (0.78f - g) * coin, b += (0.18f - b) * coin;
            // The Z on it.
            const float z = std::min({segmentDistance(fx, fy, 24, 24, 40, 24), segmentDistance(fx, fy, 40, 24, 24, 42),
                                      segmentDistance(fx, fy, 24, 42, 40, 42)}) - 2.6f;
            const float ink = smoothEdge(z) * coin;
            r += (0.13f - r) * ink, g += (0.15f - g) * ink, b += (0.24f - b) * ink;
            Uint8* p = px + y * s->pitch + x * 4;
            p[0] = static_cast<Uint8>(r * 255.0f), p[1] = static_cast<Uint8>(g * 255.0f);
            p[2] = static_cast<Uint8>(b * 255.0f), p[3] = static_cast<Uint8>(tile * 255.0f);
        }
    SDL_SetWindowIcon(window, s);
    SDL_FreeSurface(s);
}

}  // namespace

int main(int argc, char** argv) {
    // The developer's commands (level checks, reports) need no window.
    if (auto code = zavtik::devtools::runDevCommand(argc, argv)) return *code;
    if (displayMissing(argc, argv)) {
        std::fprintf(stderr,
                     "zavtik: no display found (DISPLAY and WAYLAND_DISPLAY are unset); to run without a window use "
                     "--headless with --frames N or a script, e.g. zavtik --headless --frames 600\n");
        return 1;
    }
    // The sound clips are made while the window opens; the set-up hands them to the world,
    // whose scene picks them up when it loads.
    auto sounds = std::make_unique<zavtik::SoundBank>();
    if (!hasArg(argc, argv, "--help")) sounds->start();
    auto hooks = engine::defaultRuntimeHooks();
    if (auto makeWindow = hooks.makeDesktopBackend) {
        hooks.makeDesktopBackend = [makeWindow](engine::World& world, const engine::BackendRequest& request) {
            auto backend = makeWindow(world, request);
            if (backend && !request.offscreen)
                if (SDL_Window* window = SDL_GL_GetCurrentWindow()) setWindowIcon(window);
            return backend;
        };
    }
    return engine::runMain(argc, argv,
                           [&sounds](engine::Runtime& runtime) { zavtik::setupGame(runtime, std::move(sounds)); },
                           std::move(hooks));
}
