// One renderer, two dialects: the same scene drawn through an OpenGL 3.3 core context and an
// OpenGL ES 3.0 one (the browser's WebGL 2 dialect, here on Mesa through EGL) must give the
// same picture, region by region. The scene uses every shader and texture path: lit and
// fogged meshes, blob shadows and particles (the sprite stream), text (coverage masks, which
// ES gets as RGBA), a rounded outlined box and a sprite image (the UI stream).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "engine/core/random.h"
#include "engine/render/camera.h"
#include "engine/render/gl_dialect.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particle_system.h"
#include "engine/render/renderer.h"
#include "engine/ui/ui_rect.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/widgets.h"
#include "render_fixture.h"

using namespace engine;

namespace {

void buildScene(World& w) {
    auto& cam = w.create("Camera");
    cam.setTag("MainCamera");
    cam.add<Camera>().clearColor = {0.55f, 0.8f, 0.96f, 1};
    cam.setPosition({0, 4, -8});
    cam.lookAt({0, 0.5f, 6});
    auto& ground = w.create("Ground");
    ground.add<MeshRenderer>(Primitive::Plane, makeMaterial({0.35f, 0.75f, 0.35f, 1}));
    ground.setLocalScale({12, 1, 60});
    const Primitive prims[] = {Primitive::Box, Primitive::Sphere, Primitive::Capsule, Primitive::Cylinder};
    for (int i = 0; i < 4; ++i) {
        auto& o = w.create("Prim" + std::to_string(i));
        o.setPosition({-3.0f + 2.0f * static_cast<float>(i), 0.8f, 2.0f + 6.0f * static_cast<float>(i)});
        o.add<MeshRenderer>(prims[i], makeMaterial({0.9f, 0.3f + 0.2f * static_cast<float>(i), 0.2f, 1})).castShadow = true;
    }
    auto& fx = w.create("Burst");
    fx.setPosition({0, 3, 4});
    auto& ps = fx.add<ParticleSystem>();
    ps.bursts = {{0.0f, 40}};
    ps.startColor = ps.startColorAlt = {1, 1, 1, 1};
    ps.startSpeed = {1.0f, 2.0f};
    ps.startSize = {0.5f, 0.6f};
    ps.lifetime = {3, 3};

    auto& canvas = w.create("Canvas");
    canvas.add<Canvas>();
    auto widget = [&](const char* name, glm::vec2 anchor, glm::vec2 size) -> SceneObject& {
        auto& o = w.create(name, &canvas);
        o.add<UiRect>().anchor(anchor).size(size);
        return o;
    };
    auto& t = widget("Title", {0.5f, 0.92f}, {1000, 160}).add<Text>();
    t.text = "Level <color=red>12</color>";
    t.fontSize = 120;
    t.bold = true;
    auto& small = widget("Small", {0.5f, 0.8f}, {1000, 80}).add<Text>();
    small.text = "swipe . dodge . collect";
    small.fontSize = 48;
    auto& play = widget("Play", {0.5f, 0.2f}, {500, 200});
    auto& img = play.add<Image>();
    img.color = {0.3f, 0.75f, 0.3f, 1};
    img.cornerRadius = 40;
    auto& ol = play.add<Outline>();
    ol.color = {1, 1, 0, 1};
    ol.width = 12;
    widget("Coin", {0.15f, 0.2f}, {160, 160}).add<Image>().sprite = "coin";
}

// The scene's frame through one dialect, with the same seed for the particles.
Pixels draw(bool gles, const char* png) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    World world;
    world.addSubsystem<UiSystem>(world);
    std::string error;
    auto backend = DesktopBackend::create(world, {540, 960}, true, &error, gles);
    if (!backend) {
        ADD_FAILURE() << (gles ? "no GLES 3.0 context: " : "no GL 3.3 core context: ") << error;
        return {};
    }
    EXPECT_EQ(gl::dialect(), gles ? gl::Dialect::Es30 : gl::Dialect::Core33);
    world.random().seed(5);
    buildScene(world);
    for (int i = 0; i < 3; ++i) {
        backend->pumpEvents(world);
        world.frame(1.0f / 60.0f);
        backend->present();
    }
    backend->screenshot((std::filesystem::path(ZV_TEST_BIN_DIR) / png).string());
    Pixels p{540, 960, backend->readPixels()};
    return p;
}

}  // namespace

TEST(GlDialects, ShadersTakeTheEsPrologueOnlyOnEs) {
    const char* src = "#version 330 core\nin vec2 v;\n";
    EXPECT_EQ(gl::shaderSource(src, gl::Dialect::Core33), src);
    const std::string es = gl::shaderSource(src, gl::Dialect::Es30);
    EXPECT_EQ(es.rfind("#version 300 es\nprecision highp float;", 0), 0u) << es;
    EXPECT_NE(es.find("\nin vec2 v;\n"), std::string::npos);
    EXPECT_EQ(es.find("330"), std::string::npos);
}

TEST(GlDialects, TheSameSceneLooksTheSameThroughGl33AndGles3) {
    Pixels core = draw(false, "dialect_gl33.png");
    Pixels es = draw(true, "dialect_gles3.png");
    ASSERT_EQ(core.rgba.size(), 540u * 960u * 4u);
    ASSERT_EQ(es.rgba.size(), core.rgba.size());

    std::set<std::uint32_t> colors;  // not blank, not uniform
    for (std::size_t i = 0; i < es.rgba.size(); i += 4 * 97)
        colors.insert(es.rgba[i] | es.rgba[i + 1] << 8 | es.rgba[i + 2] << 16);
    EXPECT_GT(colors.size(), 50u);

    // 12 x 20 regions of 45 x 48 pixels: each region's mean colour within 3 levels, and
    // almost no pixel far off (edges may round differently).
    int far = 0;
    for (int ry = 0; ry < 20; ++ry)
        for (int rx = 0; rx < 12; ++rx) {
            double sum[2][3] = {};
            for (int y = ry * 48; y < ry * 48 + 48; ++y)
                for (int x = rx * 45; x < rx * 45 + 45; ++x) {
                    glm::u8vec4 a = core.at(x, y), b = es.at(x, y);
                    for (int c = 0; c < 3; ++c) {
                        sum[0][c] += a[c];
                        sum[1][c] += b[c];
                        if (std::abs(int(a[c]) - int(b[c])) > 32) ++far;
                    }
                }
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(sum[0][c] / (45 * 48), sum[1][c] / (45 * 48), 3.0)
                    << "region (" << rx << ", " << ry << ") channel " << c;
        }
    EXPECT_LT(far, 540 * 960 * 3 / 1000) << "channel values more than 32 apart";
}

// Every GL function and constant the renderer names must exist in GLES 3.0 (WebGL 2 is that
// set, minus swizzles), or the browser build breaks. The one desktop-only name is the
// whole-swizzle call, which the renderer uses only on a core context; the X window system's
// glX calls (asked how a window's pixels survive a swap) are not built for the browser.
TEST(GlDialects, TheRendererUsesOnlyGles3Names) {
    const std::filesystem::path header = "/usr/include/GLES3/gl3.h";  // libgles-dev
    if (!std::filesystem::exists(header)) GTEST_SKIP() << header << " is not installed";
    auto read = [](const std::filesystem::path& p) {
        std::ifstream in(p);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    };
    std::set<std::string> es;
    const std::string h = read(header);
    static const std::regex word(R"(\b(gl[A-Z]\w*|GL_[A-Z0-9_]+)\b)");
    for (std::sregex_iterator it(h.begin(), h.end(), word), end; it != end; ++it) es.insert((*it)[1]);
    const std::set<std::string> coreOnly = {"GL_TEXTURE_SWIZZLE_RGBA"};
    int names = 0;
    for (const auto& f : std::filesystem::directory_iterator(std::filesystem::path(ZV_SOURCE_DIR) / "src/engine/render")) {
        const std::string text = read(f.path());
        for (std::sregex_iterator it(text.begin(), text.end(), word), end; it != end; ++it) {
            const std::string name = (*it)[1];
            if (name.rfind("glX", 0) == 0) continue;  // the X window system's calls, desktop only
            ++names;
            if (!es.count(name) && !coreOnly.count(name))
                ADD_FAILURE() << f.path().filename().string() << " uses " << name << ", which GLES 3.0 does not have";
        }
    }
    EXPECT_GT(names, 100);  // the scan saw the renderer's GL code
}
