// What the runner wears: the shop's character, its colour and splash; the ad mediator kept
// across reloads.
#include <gtest/gtest.h>

#include "engine/render/mesh_renderer.h"
#include <set>

#include "engine/core/random.h"
#include "engine/render/sprites.h"
#include "runner/player_animator.h"
#include "runner/splash_effect.h"
#include "runner/runner_fixture.h"

using test::RunnerWorld;

TEST(RunnerLook, TheSelectedCharacterIsWornWithTheSavedColour) {
    RunnerWorld r;
    auto& p = r.player();
    // The character must exist before the checks below dereference it, so a dead handle ends the
    // test here.
    ASSERT_TRUE(p.curentPlayerPrefab.alive());
    EXPECT_EQ(p.curentPlayerPrefab->parent(), &r.runnerObj());
    EXPECT_EQ(zavtik::ShopManager::I(*r.world)->player.get(), &p);
    EXPECT_EQ(p.aim.get(), p.curentPlayerPrefab->get<engine::Animator>());
    ASSERT_TRUE(zavtik::characterRecolourable(0));
    // The second child's mesh is the part that takes the colour. Its material is compared with the
    // palette entry itself, so an equal-looking copy would fail.
    EXPECT_EQ(p.curentPlayerPrefab->child(1).require<engine::MeshRenderer>().material, p.playerColors.at(0));
    EXPECT_EQ(p.splashEffectPrefab.name, p.splashPrefab.at(0).name);

    // Each press is compared only with the colour just before it, so a colour from two presses
    // back may return. Material and splash must both follow the same index.
    std::int32_t last = p.CurentColor();
    for (int i = 0; i < 3; ++i) {
        zavtik::UIManager::I(*r.world)->ColorButton();
        EXPECT_NE(p.CurentColor(), last);
        last = p.CurentColor();
        EXPECT_EQ(p.curentPlayerPrefab->child(1).require<engine::MeshRenderer>().material,
                  p.playerColors.at(static_cast<std::size_t>(last)));
        EXPECT_EQ(p.splashEffectPrefab.name, p.splashPrefab.at(static_cast<std::size_t>(last)).name);
    }
    // The fallback of -1 can't match an index that passed the lookups above, so a colour that was
    // never saved fails here.
    EXPECT_EQ(r.store->getInt("CurentColor", -1), last);
}

TEST(RunnerLook, AFixedLookCharacterIgnoresTheColourButton) {
    RunnerWorld r(true, false);
    ASSERT_FALSE(zavtik::characterRecolourable(1));
    // The choice is stored before the scene loads and the player is fetched after it, so the
    // runner under test is the one built with character 1.
    r.store->setInt("CurentPlayer", 1);
    r.world->loadSceneNow(0);
    auto& p = r.player();
    auto& look = p.curentPlayerAnimator.deref();
    EXPECT_EQ(p.splashEffectPrefab.name, look.splashPrefab.name);
    auto before = p.curentPlayerPrefab->child(1).require<engine::MeshRenderer>().material;
    zavtik::UIManager::I(*r.world)->ColorButton();
    EXPECT_EQ(p.curentPlayerPrefab->child(1).require<engine::MeshRenderer>().material, before);
    // The press must leave no trace in the store either, not only on the mesh.
    EXPECT_FALSE(r.store->hasKey("CurentColor"));
}

TEST(RunnerLook, EveryCharacterBuildsWithItsAnimatorAndSixParts) {
    RunnerWorld r;
    auto templates = zavtik::characterTemplates();
    ASSERT_EQ(templates.size(), 10u);
    for (std::size_t i = 0; i < templates.size(); ++i) {
        auto& m = r.world->instantiate(templates[i], &r.runnerObj());
        EXPECT_NE(m.get<engine::Animator>(), nullptr) << i;
        EXPECT_NE(m.get<zavtik::PlayerAnimator>(), nullptr) << i;
        EXPECT_GE(m.childCount(), 6u) << i;
        EXPECT_NE(m.child(1).get<engine::MeshRenderer>(), nullptr) << i;
        // Each model goes before the next is built, so the runner doesn't collect all ten as
        // children.
        r.world->destroyNow(m);
    }
}

TEST(RunnerAds, TheMediatorOutlivesReloadsAndCountsOccasions) {
    RunnerWorld r;
    auto ads = zavtik::ADSManager::I(*r.world);
    int shown = 0;
    ads->SetSourceActions(zavtik::Task([&] { ++shown; }), {});
    ads->adFrequency = 3;
    for (int i = 0; i < 6; ++i) ads->IntertitialShow();
    EXPECT_EQ(shown, 2);  // the 3rd and the 6th
    // The counter has to survive this reload: the six calls before it are what make the next two
    // the 7th and 8th.
    r.world->loadScene(0);
    r.frames(1);
    EXPECT_EQ(zavtik::ADSManager::I(*r.world).get(), ads.get());  // the copy destroyed itself
    EXPECT_EQ(r.world->findComponents<zavtik::ADSManager>().size(), 1u);
    // The sign of the frequency is ignored: the 7th call shows nothing, the 8th divides by 2 and
    // brings the total to 3.
    ads->adFrequency = -2;  // like 2
    ads->IntertitialShow();  // the 7th
    ads->IntertitialShow();  // the 8th
    EXPECT_EQ(shown, 3);
    ads->adFrequency = 0;
    ads->IntertitialShow();
    // A frequency of zero shows nothing, but the call still counts. Nine calls give 10, as the
    // counter runs one ahead of the calls made.
    EXPECT_EQ(ads->Counter(), 10);
    EXPECT_EQ(shown, 3);
}

TEST(RunnerLook, EachSplashDrawsItsOwnShapeIntoItsOwnMaterial) {
    RunnerWorld r;
    // A fixed seed makes the drawn shapes repeatable, which the last check relies on.
    r.world->random().seed(7);
    auto t = zavtik::colorSplashes().at(1);
    std::set<std::string> shapes;
    engine::MaterialPtr first;
    for (int i = 0; i < 12; ++i) {
        auto& s = r.world->instantiate(t);
        auto& fx = s.require<zavtik::SplashEffect>();
        EXPECT_EQ(fx.material->texture(), engine::Sprites::texture(fx.CurrentSprite()));
        EXPECT_EQ(fx.material, s.require<engine::MeshRenderer>().material);
        if (!first)
            first = fx.material;
        else
            EXPECT_NE(fx.material, first);
        // The set drops repeats, so its size is the number of different shapes among the twelve
        // splashes.
        shapes.insert(fx.CurrentSprite());
    }
    EXPECT_GT(shapes.size(), 1u);
}
