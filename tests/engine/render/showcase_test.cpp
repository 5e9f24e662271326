// The whole look on one screen: lit primitives with blob shadows, a particle burst, and a
// canvas with text, a half-filled image and an outlined button. Saved as a PNG and checked
// region by region.
#include <gtest/gtest.h>
#include <stb_image.h>

#include <filesystem>
#include <set>

#include "engine/core/world.h"
#include "engine/render/camera.h"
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
    auto& c = cam.add<Camera>();
    c.clearColor = {0.55f, 0.8f, 0.96f, 1};
    cam.setPosition({0, 4, -8});
    cam.lookAt({0, 0.5f, 2});

    auto& ground = w.create("Ground");
    ground.add<MeshRenderer>(Primitive::Plane, makeMaterial({0.35f, 0.75f, 0.35f, 1}));
    ground.setLocalScale({12, 1, 40});

    struct P {
        const char* name;
        Primitive p;
        glm::vec3 at;
        glm::vec4 color;
    };
    const P prims[] = {{"Box", Primitive::Box, {-3, 0.5f, 2}, {0.95f, 0.25f, 0.2f, 1}},
                       {"Sphere", Primitive::Sphere, {-1.2f, 0.5f, 2}, {0.2f, 0.5f, 0.95f, 1}},
                       {"Capsule", Primitive::Capsule, {0.6f, 1.0f, 2}, {1.0f, 0.8f, 0.2f, 1}},
                       {"Cylinder", Primitive::Cylinder, {2.2f, 1.0f, 2}, {0.7f, 0.3f, 0.9f, 1}},
                       {"Cone", Primitive::Cone, {3.6f, 0.5f, 2}, {1.0f, 0.5f, 0.1f, 1}}};
    for (const auto& p : prims) {
        auto& o = w.create(p.name);
        o.setPosition(p.at);
        o.add<MeshRenderer>(p.p, makeMaterial(p.color)).castShadow = true;
    }
    auto& fx = w.create("Burst");
    fx.setPosition({0, 3, 4});
    auto& ps = fx.add<ParticleSystem>();
    ps.bursts = {{0.0f, 60}};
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
    auto& title = widget("Title", {0.5f, 0.95f}, {1000, 160});
    auto& t = title.add<Text>();
    t.text = "Score <color=red>42</color>";
    t.fontSize = 120;
    t.bold = true;

    auto& bar = widget("Bar", {0.5f, 0.85f}, {400, 200});
    auto& img = bar.add<Image>();
    img.color = {1, 0, 1, 1};
    img.fill = FillMethod::Horizontal;
    img.fillAmount = 0.5f;

    auto& play = widget("Play", {0.5f, 0.2f}, {500, 200});
    auto& bimg = play.add<Image>();
    bimg.color = {1, 0.5f, 0, 1};
    bimg.cornerRadius = 40;
    play.add<Button>();
    auto& ol = play.add<Outline>();
    ol.color = {1, 1, 0, 1};
    ol.width = 16;

    auto& icon = widget("Icon", {0.15f, 0.2f}, {160, 160});
    icon.add<Image>().sprite = "coin";
    auto& scroll = widget("Scroll", {0.5f, 0.07f}, {800, 40});
    auto& sb = scroll.add<Scrollbar>();
    sb.size = 0.25f;
    sb.setValueSilently(1.0f);
}

bool isRed(glm::u8vec4 p) { return p.r > 200 && p.g < 90 && p.b < 90; }
bool isWhite(glm::u8vec4 p) { return p.r > 225 && p.g > 225 && p.b > 225; }
bool isMagenta(glm::u8vec4 p) { return p.r > 240 && p.g < 20 && p.b > 240; }
}  // namespace

TEST(Showcase, RendersTheTestSceneToAPng) {
    RenderFixture f;
    f.world.addSubsystem<UiSystem>(f.world);
    buildScene(f.world);
    // Hold the pointer on the button so it draws pressed.
    f.world.input().feedPointerDown({270, 192});
    f.frame(3);
    auto path = std::filesystem::path(ZV_TEST_BIN_DIR) / "render_showcase.png";
    ASSERT_TRUE(f.backend->screenshot(path.string()));
    int w = 0, h = 0, n = 0;
    unsigned char* data = stbi_load(path.string().c_str(), &w, &h, &n, 4);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(w, 540);
    EXPECT_EQ(h, 960);
    Pixels png{w, h, std::vector<std::uint8_t>(data, data + w * h * 4)};
    stbi_image_free(data);

    // Neither blank nor uniform.
    std::set<std::uint32_t> colors;
    for (std::size_t i = 0; i < png.rgba.size(); i += 4 * 97)
        colors.insert(png.rgba[i] | png.rgba[i + 1] << 8 | png.rgba[i + 2] << 16);
    EXPECT_GT(colors.size(), 50u);

    // The sky in the clear colour; the lit red box on the left; the white burst above the middle.
    glm::u8vec4 sky = png.at(20, 700);
    EXPECT_NEAR(sky.r, 140, 3);
    EXPECT_NEAR(sky.b, 245, 3);
    glm::u8vec4 box = png.at(35, 470);
    EXPECT_GT(box.r, 150);
    EXPECT_LT(box.g, 90);
    EXPECT_TRUE(isWhite(png.at(270, 695)));
    // The shadow darkens the ground under the sphere.
    glm::u8vec4 shade = png.at(175, 437), open = png.at(175, 300);
    EXPECT_LT(shade.g + 15, open.g);

    // Text: white "Score" on the left, red "42" on its right, inside the title's rectangle
    // (1000 x 160 canvas units at half scale around (270, 912)).
    int whiteX = 0, whiteN = 0, redX = 0, redN = 0;
    for (int y = 872; y < 952; ++y)
        for (int x = 20; x < 520; ++x) {
            if (isWhite(png.at(x, y))) whiteX += x, ++whiteN;
            if (isRed(png.at(x, y))) redX += x, ++redN;
        }
    ASSERT_GT(whiteN, 300);
    ASSERT_GT(redN, 150);
    EXPECT_LT(whiteX / whiteN, redX / redN);

    // The half-filled image: 200 x 100 pixels around (270, 816), its left half magenta only.
    EXPECT_EQ(png.count(172, 768, 268, 864, isMagenta), 96 * 96);
    EXPECT_EQ(png.count(272, 768, 368, 864, isMagenta), 0);

    // The pressed button: orange times the pressed tint, inside a yellow outline.
    glm::u8vec4 face = png.at(270, 192);
    EXPECT_NEAR(face.r, 204, 2);
    EXPECT_NEAR(face.g, 102, 2);
    EXPECT_NEAR(face.b, 0, 2);
    glm::u8vec4 rim = png.at(270, 192 + 50 + 4);  // 4 px above the top edge, the outline is 8 px
    EXPECT_GT(rim.r, 240);
    EXPECT_GT(rim.g, 240);
    EXPECT_LT(rim.b, 30);
    // The coin sprite keeps its own gold.
    glm::u8vec4 coin = png.at(81, 192);
    EXPECT_GT(coin.r, 200);
    EXPECT_GT(coin.g, 120);
    EXPECT_LT(coin.b, 90);
}
