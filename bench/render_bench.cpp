// Rendering: one whole frame (offscreen, 540 x 960, software GL on this machine) of a scene
// with 1,000 lit meshes and a full UI; and laying out a paragraph of text.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <string>

#include "engine/core/world.h"
#include "engine/render/camera.h"
#include "engine/render/desktop_backend.h"
#include "engine/render/font.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particle_system.h"
#include "engine/render/renderer.h"
#include "engine/render/text_layout.h"
#include "engine/ui/ui_rect.h"
#include "engine/ui/widgets.h"

namespace {
using namespace engine;

// Both frame benchmarks fill their world here before timing starts, so their figures describe the
// same content. Nothing in it is random: two calls build the same objects in the same order.
void buildBusyScene(World& w) {
    auto& cam = w.create("Camera");
    cam.setTag("MainCamera");
    cam.add<Camera>();
    cam.setPosition({0, 6, -8});
    cam.lookAt({0, 0, 12});
    auto& ground = w.create("Ground");
    ground.add<MeshRenderer>(Primitive::Plane, makeMaterial({0.4f, 0.75f, 0.4f, 1}));
    ground.setLocalScale({12, 1, 200});
    const Primitive kinds[] = {Primitive::Box, Primitive::Sphere, Primitive::Capsule, Primitive::Cylinder, Primitive::Cone};
    std::vector<MaterialPtr> mats;
    // Red climbs and green falls with i, and both stay between 0 and 1 over the eight steps: i = 7
    // gives red 0.86 and green 0.2.
    for (int i = 0; i < 8; ++i)
        mats.push_back(makeMaterial({0.3f + 0.08f * i, 0.9f - 0.1f * i, 0.5f, 1}));
    // Ten columns by 100 rows. The integer division i / 10 picks the row before the cast: i = 237
    // is column 7 and row 23, so x = 2.5 and z = 34.5. The last row lies at z = 148.5.
    for (int i = 0; i < 1000; ++i) {
        auto& o = w.create("Mesh" + std::to_string(i));
        o.setPosition({static_cast<float>(i % 10) - 4.5f, 0.5f, static_cast<float>(i / 10) * 1.5f});
        o.setLocalScale(glm::vec3(0.6f));
        // Five shapes and eight materials share no common factor, so the pairing repeats only
        // after 40 meshes and each of the 40 pairs occurs 25 times.
        auto& r = o.add<MeshRenderer>(kinds[i % 5], mats[static_cast<std::size_t>(i) % mats.size()]);
        // 250 of the 1,000 meshes cast a shadow.
        r.castShadow = i % 4 == 0;
    }
    auto& fx = w.create("Fx");
    fx.setPosition({0, 2, 5});
    auto& ps = fx.add<ParticleSystem>();
    // Looping keeps the emitter running however many frames the benchmark takes.
    ps.looping = true;
    ps.rateOverTime = 100;

    // A home screen's worth of widgets.
    auto& canvas = w.create("Canvas");
    canvas.add<Canvas>();
    // Creates a child of the canvas and returns it, so the caller can chain its components onto
    // the result.
    auto add = [&](const char* name, glm::vec2 anchor, glm::vec2 size) -> SceneObject& {
        auto& o = w.create(name, &canvas);
        o.add<UiRect>().anchor(anchor).size(size);
        return o;
    };
    add("Title", {0.5f, 0.9f}, {1000, 200}).add<Text>().text = "Level <color=yellow>12</color>";
    for (int i = 0; i < 4; ++i) {
        // The four buttons are anchored at x = 0.2, 0.4, 0.6 and 0.8.
        auto& b = add("Button", {0.2f + 0.2f * i, 0.1f}, {180, 180});
        auto& img = b.add<Image>();
        img.sprite = i % 2 ? "settings" : "shop";
        b.add<Button>();
    }
    auto& play = add("Play", {0.5f, 0.3f}, {600, 200});
    play.add<Image>().cornerRadius = 50;
    play.add<Button>();
    play.add<Outline>();
    // The label hangs under the Play button, not the canvas, so it can't come from the helper
    // above; it stretches over its parent and takes no size of its own.
    auto& label = w.create("Label", &play);
    label.add<UiRect>().stretch();
    label.add<Text>().text = "TAP TO PLAY";
    auto& bar = add("Progress", {0.5f, 0.8f}, {800, 40});
    auto& fill = bar.add<Image>();
    fill.fill = FillMethod::Horizontal;
    fill.fillAmount = 0.6f;
    auto& coins = add("Coins", {0.85f, 0.95f}, {300, 90});
    coins.add<Text>().text = "1234";
    add("CoinIcon", {0.65f, 0.95f}, {90, 90}).add<Image>().sprite = "coin";
}

void BM_Render_Frame1000Meshes(benchmark::State& state) {
    // The final 0 keeps a driver already set in the environment. The variable has to be in place
    // before the backend is created, since SDL reads it when video starts.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    // Declared before the backend that is created on it, so the backend is destroyed first.
    World w;
    std::string error;
    auto backend = DesktopBackend::create(w, {540, 960}, true, &error);
    // Without a backend the benchmark is reported as skipped with the reason, and must return
    // before it reaches the timing loop.
    if (!backend) {
        state.SkipWithError(error.c_str());
        return;
    }
    buildBusyScene(w);
    backend->renderer()->setRedrawOnlyChanges(false);  // the whole frame's cost
    // One untimed frame first, so work done only on the first frame stays out of the figure.
    w.frame(1.0f / 60.0f);
    backend->present();
    for (auto _ : state) {
        w.frame(1.0f / 60.0f);
        backend->present();
        // Wait for the GPU so the figure is the frame's real cost, not just its submission.
        benchmark::DoNotOptimize(backend->readPixels().size());
    }
    // Read once after the loop; these are plain counters, reported as set and not divided by the
    // number of iterations.
    const auto& s = backend->renderer()->stats();
    state.counters["draws"] = s.drawCalls;
    state.counters["meshes"] = s.meshesDrawn;
    state.counters["culled"] = s.meshesCulled;
}
BENCHMARK(BM_Render_Frame1000Meshes)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_Render_FrameSubmitOnly(benchmark::State& state) {
    // The CPU side of the same frame: glFinish-free, what the main thread pays before swapping.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    World w;
    std::string error;
    auto backend = DesktopBackend::create(w, {540, 960}, true, &error);
    if (!backend) {
        state.SkipWithError(error.c_str());
        return;
    }
    buildBusyScene(w);
    w.frame(1.0f / 60.0f);
    for (auto _ : state) w.frame(1.0f / 60.0f);
    // One read-back outside the timing waits for the work the loop has queued before the backend
    // and the world are destroyed.
    backend->readPixels();
}
BENCHMARK(BM_Render_FrameSubmitOnly)->Unit(benchmark::kMicrosecond);

// The color and size tags make markup part of the measured work, with one run at 64 inside text of
// size 48.
const char* kParagraph =
    "Run through the lanes, jump the gaps and slide under the gates. Every coin you pick up on the way "
    "counts towards a new character in the shop: <color=yellow>collect them all</color> and the castle "
    "at the end of the road opens its gates with <size=64>fireworks</size>. Mind the moving walls; they "
    "do not wait for anyone.";

void BM_Text_LayoutParagraph(benchmark::State& state) {
    const Font& font = Font::regular();
    TextStyle style;
    style.fontSize = 48;
    style.align = TextAlign::TopLeft;
    // layoutText writes its result here. It lives outside the loop, so its construction isn't
    // timed and the last result can supply the glyph count.
    TextLayout layout;
    for (auto _ : state) {
        layoutText(font, kParagraph, style, {900, 1200}, layout);
        benchmark::DoNotOptimize(layout.lines.size());
    }
    state.counters["glyphs"] = static_cast<double>(layout.glyphs.size());
}
BENCHMARK(BM_Text_LayoutParagraph)->Unit(benchmark::kMicrosecond);

void BM_Startup_WindowRendererAndSprites(benchmark::State& state) {
    // Window, context, shaders and the first frame of an empty world (sprites already rasterized
    // by the earlier benchmarks in the same process count once: see the note in PERFORMANCE.md).
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    // Nothing pauses the timer, so tearing down the backend and the world at the end of each round
    // counts too.
    for (auto _ : state) {
        World w;
        std::string error;
        auto backend = DesktopBackend::create(w, {540, 960}, true, &error);
        w.frame(1.0f / 60.0f);
        backend->present();
        benchmark::DoNotOptimize(backend->readPixels().size());
    }
}
// Five rounds exactly, in place of the library's own choice of count.
BENCHMARK(BM_Startup_WindowRendererAndSprites)->Unit(benchmark::kMillisecond)->Iterations(5);
}  // namespace
