#pragma once
// A world with a hidden offscreen window and its renderer, and the drawn frame read back.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <cstdint>
#include <glm/glm.hpp>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/world.h"
#include "engine/render/desktop_backend.h"

struct Pixels {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgba;  // top row first
    // (x, y) with y up from the bottom, like screen coordinates
    glm::u8vec4 at(int x, int y) const {
        std::size_t i = (static_cast<std::size_t>(height - 1 - y) * width + x) * 4;
        return {rgba.at(i), rgba.at(i + 1), rgba.at(i + 2), rgba.at(i + 3)};
    }
    // Pixels in the rectangle [x0, x1) x [y0, y1) for which pred holds.
    template <class P>
    int count(int x0, int y0, int x1, int y1, P pred) const {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                if (pred(at(x, y))) ++n;
        return n;
    }
};

struct RenderFixture {
    engine::World world;
    std::unique_ptr<engine::DesktopBackend> backend;

    // hidden: false opens a shown window, which frames are drawn into directly.
    explicit RenderFixture(glm::ivec2 size = {540, 960}, bool hidden = true) {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        std::string error;
        backend = engine::DesktopBackend::create(world, size, hidden, &error);
        // A busy X server (a virtual one on a loaded machine) may not yet have accepted the
        // connections of the window just closed, and then refuses the next one while its
        // queue is full: these tests open and close windows quickly, so they try again.
        for (int attempt = 0; !backend && attempt < 20 && error.find("x11 not available") != std::string::npos; ++attempt) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            backend = engine::DesktopBackend::create(world, size, hidden, &error);
        }
        if (!backend) ADD_FAILURE() << "no backend: " << error;
    }
    ~RenderFixture() { backend.reset(); }

    void frame(int n = 1) {
        for (int i = 0; i < n; ++i) {
            backend->pumpEvents(world);
            world.frame(1.0f / 60.0f);
            backend->present();
        }
    }
    Pixels pixels() const {
        Pixels p;
        glm::ivec2 s = backend->screenSize();
        p.width = s.x;
        p.height = s.y;
        p.rgba = backend->readPixels();
        return p;
    }
};
