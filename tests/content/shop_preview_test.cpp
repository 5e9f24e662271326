// The shop shows the characters' own models: the turning preview and the grid icons are drawn
// from the models in their current colour; the palette control looks off for fixed looks.
#include <gtest/gtest.h>

#include "content/character_studio.h"
#include "content/characters.h"
#include "content/shop_ui.h"
#include "core/saved_keys.h"
#include "engine/render/snapshot.h"
#include "engine/render/sprites.h"
#include "game_fixture.h"
#include "runner/player.h"
#include "runner/player_animator.h"

using test::GameFixture;

namespace {

// The colour of the picture's most common opaque pixel that is not the skin or the limbs:
// the middle of the body, sampled in a small window around the centre.
glm::vec3 bodyColour(const engine::Texture& t) {
    glm::vec3 sum(0);
    int n = 0;
    for (int y = t.height() * 45 / 100; y < t.height() * 55 / 100; ++y)
        for (int x = t.width() * 45 / 100; x < t.width() * 55 / 100; ++x) {
            const glm::u8vec4 p = t.pixel(x, y);
            if (p.a < 250) continue;
            sum += glm::vec3(p) / 255.0f;
            ++n;
        }
    return n ? sum / float(n) : glm::vec3(-1);
}

// Which of the recolourable colours a picture's body is closest to, by hue direction.
int nearestColour(glm::vec3 c) {
    const auto colours = zavtik::characterColors();
    int best = -1;
    float bestD = 1e9f;
    for (std::size_t i = 0; i < colours.size(); ++i) {
        const glm::vec3 k = glm::normalize(glm::vec3(colours[i]->color) + 1e-3f);
        const float d = glm::length(glm::normalize(c + 1e-3f) - k);
        if (d < bestD) bestD = d, best = int(i);
    }
    return best;
}

const engine::Texture& sprite(const std::string& name) { return *engine::Sprites::get(name).texture; }

}  // namespace

TEST(ShopPreview, ThePreviewAndTheIconShowTheModelInItsColourAndFollowARecolour) {
    GameFixture g;
    ASSERT_TRUE(g.click("ShopButton"));
    g.frames(2);
    const auto& model = sprite("shop_model");
    const auto& icon = sprite(zavtik::characterIconName(0));
    EXPECT_EQ(icon.width(), zavtik::CharacterStudio::kIconSize);
    EXPECT_EQ(model.pixel(1, 1).a, 0);                     // the circle shows through the corners
    EXPECT_EQ(nearestColour(bodyColour(model)), 0);        // colour 0 of a fresh start
    EXPECT_EQ(nearestColour(bodyColour(icon)), 0);
    const auto iconVersion = icon.version();

    ASSERT_TRUE(g.click("BackButton"));
    ASSERT_TRUE(g.click("ColorButton"));
    const int colour = zavtik::Saved::CurentColor.get(*g.world);
    ASSERT_NE(colour, 0);
    EXPECT_GT(icon.version(), iconVersion);  // repainted at once
    EXPECT_EQ(nearestColour(bodyColour(icon)), colour);
    ASSERT_TRUE(g.click("ShopButton"));
    g.frames(2);
    EXPECT_EQ(nearestColour(bodyColour(model)), colour);

    // It turns: a second later the picture has been redrawn and differs.
    const auto before = model.pixels();
    const auto version = model.version();
    g.seconds(1.0);
    EXPECT_GT(model.version(), version + 10);
    EXPECT_NE(model.pixels(), before);
}

TEST(ShopPreview, TheStudioModelsStayOutOfTheWorldAndLeaveTheRunnerItsOwnModel) {
    GameFixture g;
    auto& runner = g.obj("Player").require<zavtik::Player>();
    const auto aim = runner.aim;
    ASSERT_TRUE(g.click("ShopButton"));
    g.frames(2);
    auto* studio = zavtik::CharacterStudio::of(*g.world);
    ASSERT_NE(studio, nullptr);
    engine::SceneObject& m = studio->Model(0);
    EXPECT_FALSE(m.activeInHierarchy());
    EXPECT_EQ(m.get<zavtik::PlayerAnimator>(), nullptr);
    EXPECT_EQ(runner.aim.get(), aim.get());
    // Built once: asking again gives the same model.
    EXPECT_EQ(&studio->Model(0), &m);
}

TEST(ShopPreview, ThePaletteLooksOffWhileTheSelectedCharacterHasAFixedLook) {
    GameFixture g;
    auto& look = g.obj("ColorButton").require<zavtik::PaletteLook>();
    struct Case {
        int character;
        bool off;
    };
    for (Case c : {Case{0, false}, Case{1, true}, Case{3, false}, Case{2, true}}) {
        zavtik::Saved::CurentPlayer.set(*g.world, c.character);
        g.frames(1);
        EXPECT_EQ(look.lookingOff(), c.off) << c.character;
        EXPECT_EQ(zavtik::characterRecolourable(c.character), !c.off);
        EXPECT_TRUE(g.get<engine::Button>("ColorButton").interactable);  // still takes the click
    }
}

TEST(ShopPreview, ASnapshotOfNothingIsTheClearColourAndNeedsAColourTexture) {
    engine::World w;
    auto& empty = w.create("empty");
    auto t = engine::makeTexture(8, 8);
    engine::SnapshotView v;
    v.clear = {0, 0, 1, 1};
    EXPECT_EQ(engine::drawSnapshot(empty, v, *t).triangles, 0);
    EXPECT_EQ(t->pixel(3, 3), glm::u8vec4(0, 0, 255, 255));
    auto mono = engine::makeTexture(8, 8, engine::Texture::Format::R8);
    EXPECT_THROW(engine::drawSnapshot(empty, v, *mono), std::invalid_argument);
}
