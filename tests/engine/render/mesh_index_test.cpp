// The render world's filing of mesh renderers by place: whatever happens to the renderers, the
// ones a frame looks at must hold every one a walk over them all would keep (not fogged out,
// not asleep), in the walk's order.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/world.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/render_world.h"

using namespace engine;

namespace {

// Holds the render world's near-renderer query to a plain model of the right answer. A Filing owns
// one world and an eye; its frame() advances the world, asks for the renderers near the eye, and
// compares those passing its own kept() test with the ones the same test keeps from the full list.
// The query may return too many renderers, but never too few or in another order. Each case
// changes the scene through the engine's public calls, and the change is compared only when
// frame() runs. The last test looks into the index itself, to see that still renderers end up in
// cells.
constexpr float kFogEnd = 150.0f;
// Taken from the index, so the balls placed at cell edges and the cell count expected at the end
// follow any change of cell size.
constexpr float kCell = MeshIndex::kCellSize;

// A motion that sleeps until something reads or sets its object's pose, then wakes (moving
// the object by `shift` as it catches up, when set).
struct TestSleeper final : PoseSleeper {
    glm::vec3 shift{0.0f};
    void catchUp(SceneObject& o) override {
        // Unhooks itself before touching the pose: the position calls below would otherwise count
        // as another read of a sleeping object.
        o.setSleeper(nullptr);
        if (shift != glm::vec3(0.0f)) o.setLocalPosition(o.localPosition() + shift);
    }
};

struct Filing {
    World world;
    // Built from `world`, so it must stay declared after it.
    RenderWorld& renderWorld = ensureRenderWorld(world);
    glm::vec3 eye{0, 6, 0};
    float farDistance = kFogEnd;
    // The answer to the latest frame(). These are plain pointers, so after a destroy they must not
    // be followed until the next frame() has run.
    std::vector<MeshRenderer*> listed;
    // One material shared by all the balls, so a single edit of its fog flag reaches every one of
    // them without touching a renderer.
    MaterialPtr fogged = makeMaterial({1, 1, 1, 1});

    // With a parent, `at` is a local position; without one it is a world position. The renderer is
    // added first, so the ball is moved once already before its first frame.
    SceneObject& ball(const std::string& name, glm::vec3 at, SceneObject* parent = nullptr) {
        SceneObject& o = world.create(name, parent);
        o.add<MeshRenderer>(Primitive::Sphere, fogged);
        if (parent)
            o.setLocalPosition(at);
        else
            o.setPosition(at);
        return o;
    }
    // Balls along the track every 8 m for 1.2 km in three lanes, and a pair on each side of
    // every cell edge across the track's first 600 m.
    void track() {
        // 450 balls, with z running from 0 to 8 * 149 = 1192.
        for (int i = 0; i < 150; ++i)
            for (float x : {-4.0f, 0.0f, 4.0f}) ball("Row", {x, 0.5f, 8.0f * static_cast<float>(i)});
        // Starts at the first inner edge and stops short of 600 m. Were a cell 50 m, k would run
        // from 1 to 11, for the edges at 50 to 550 m.
        for (int k = 1; k < 600 / static_cast<int>(kCell); ++k) {
            const float edge = kCell * static_cast<float>(k);
            // The largest float below the edge, so this ball belongs to the cell before it. The
            // next one sits exactly on the edge in z, and a hair below zero in x, where rounding
            // down and rounding towards zero give different cells.
            ball("Edge", {0.0f, 0.5f, std::nextafter(edge, 0.0f)});
            ball("Edge", {std::nextafter(-0.0f, -1.0f), 0.5f, edge});
        }
    }
    static MeshRenderer& renderer(SceneObject& o) { return o.require<MeshRenderer>(); }

    // What a walk over all would keep: the renderer's own tests before its frustum.
    bool kept(const MeshRenderer& r) const {
        // Comes first because the steps below follow both pointers.
        if (!r.mesh || !r.material || r.mesh->indices().empty()) return false;
        // A sleeping ancestor hides everything under it. This has to be settled before
        // worldMatrix() is called, since reading a pose wakes a sleeper and the check would change
        // what it checks.
        for (const SceneObject* p = &r.object(); p; p = p->parent())
            if (p->asleep()) return false;
        const glm::mat4 m = r.object().worldMatrix();
        // The longest matrix column is the largest scale on any axis, parents included, so the
        // sphere still covers a mesh stretched unevenly: a scale of {40, 1, 1300} counts as 1300.
        const float scale = std::max({glm::length(glm::vec3(m[0])), glm::length(glm::vec3(m[1])),
                                      glm::length(glm::vec3(m[2]))});
        const float radius = r.mesh->boundingRadius() * scale;
        // Measures to the nearest point of the bounding sphere, not its centre: a radius of 700 at
        // 800 m comes within 100 m and stays. As the test is a negated "greater than", an infinite
        // or NaN far distance keeps the renderer.
        return !(r.material->fog && glm::distance(glm::vec3(m[3]), eye) - radius > farDistance);
    }
    // A frame: what the filing lists against the walk over all.
    void frame(const std::string& when) {
        // Runs before the query, so destroys that wait for the frame are carried out before the
        // renderers are listed and their pointers followed.
        world.frame(1.0f / 60.0f);
        renderWorld.meshRenderersNear(eye, farDistance, listed);
        const auto& all = renderWorld.meshRenderers();
        std::vector<const MeshRenderer*> walked, fromListed;
        for (const MeshRenderer* r : all)
            if (kept(*r)) walked.push_back(r);
        // The same test is applied to the listed ones, so surplus entries drop out here and only a
        // lost, repeated or misplaced renderer makes the two differ.
        for (const MeshRenderer* r : listed)
            if (kept(*r)) fromListed.push_back(r);
        EXPECT_EQ(fromListed, walked) << when;
        // In the walk's order, each once.
        std::size_t k = 0;
        // One pass forward, matching the next listed entry. With a, b, c, d in the world, a
        // listing of a, c reaches 2 and passes; c, a stops at 1, and so does a, a. This also
        // covers the surplus entries that the comparison above drops.
        for (const MeshRenderer* r : all)
            if (k < listed.size() && listed[k] == r) ++k;
        EXPECT_EQ(k, listed.size()) << when << ": not in the render world's order";
    }
    // Counts in the latest listing but tests with the present eye and far distance, so call it
    // after a frame().
    std::size_t keptCount() const {
        return static_cast<std::size_t>(std::count_if(listed.begin(), listed.end(), [this](auto* r) { return kept(*r); }));
    }
};

struct Case {
    const char* name;
    std::function<void(Filing&)> run;
};

const Case kCases[] = {
    {"near, far and either side of cell edges, seen from along the track",
     [](Filing& f) {
         f.track();
         // Takes in a cell edge and the last float before it. From 1400 and -160 the nearest balls
         // are about 208 m and 160 m off, past the fog end at 150, so small balls all drop out.
         for (float z : {0.0f, kCell, std::nextafter(kCell, 0.0f), 150.0f, 500.0f, 1199.0f, 1400.0f, -160.0f}) {
             f.eye = {0, 6, z};
             f.frame("eye at z " + std::to_string(z));
         }
         f.eye = {0, 6, 0};
         f.frame("back at the start");
         // From the start, 19 rows of three, 57 balls, lie within 150 m. The limit leaves room for
         // edge pairs and for cells reaching past the fog, yet is far below the 450 row balls.
         EXPECT_LT(f.listed.size(), 200u) << "the far cells were looked at";
     }},
    {"moved from far to near and back within one frame, and over several",
     [](Filing& f) {
         f.track();
         f.frame("first");
         SceneObject& far = f.ball("Far", {0, 0.5f, 900});
         f.frame("added far");
         // Two moves with no frame between them: the filing must answer for where the ball ends
         // up, not for a place it only passed through.
         far.setPosition({0, 0.5f, 20});
         far.setPosition({0, 0.5f, 900});
         f.frame("there and back");
         far.setPosition({0, 0.5f, 20});
         f.frame("near");
         far.setPosition({0, 0.5f, 900});
         f.frame("far again");
         // Moves for the first third of these frames, 30 m at a time, then rests for the other two
         // thirds, so the throw that follows starts from a long-still renderer.
         for (int i = 0; i < 3 * MeshIndex::kSettleFrames; ++i) {
             if (i < MeshIndex::kSettleFrames) far.setPosition({0, 0.5f, 900.0f - 30.0f * static_cast<float>(i)});
             f.frame("gliding in, frame " + std::to_string(i));
         }
         far.setPosition({0, 0.5f, 1100});
         f.frame("thrown far after settling");
         far.setPosition({0, 0.5f, 10});
         f.frame("and straight back");
     }},
    {"a moved parent takes its children; reparenting moves them",
     [](Filing& f) {
         f.track();
         SceneObject& farParent = f.world.create("FarParent");
         farParent.setPosition({0, 0, 800});
         SceneObject& child = f.ball("Child", {1, 0.5f, 0}, &farParent);
         SceneObject& grandchild = f.ball("Grandchild", {0, 0, 2}, &child);
         f.frame("under a far parent");
         // Only the parent's pose is set. The child goes to z 30 and the grandchild to z 32,
         // though neither had a call of its own.
         farParent.setPosition({0, 0, 30});
         f.frame("parent brought near");
         farParent.setPosition({0, 0, 800});
         f.frame("parent far again");
         child.setParent(nullptr, false);  // its local pose is now its world pose: near
         f.frame("child reparented to the root");
         child.setParent(&farParent, false);
         f.frame("child back under the far parent");
         // Two changes of parent within one frame; only the final place counts.
         grandchild.setParent(nullptr, true);
         grandchild.setParent(&farParent, false);
         f.frame("grandchild moved under the far parent in place");
     }},
    {"scaled up until its bound reaches into view, and down again",
     [](Filing& f) {
         f.track();
         SceneObject& far = f.ball("Far", {0, 0.5f, 700});
         f.frame("small");
         // From 700 m the bound has to reach 550 m to touch the fog end, which at this scale takes
         // an unscaled radius of about 0.46.
         far.setLocalScale(glm::vec3(1200.0f));
         f.frame("huge");
         // Makes sure the case tests something: if the ball were still out of view, the walk and
         // the listing would agree by both leaving it out.
         EXPECT_TRUE(f.kept(Filing::renderer(far)));
         far.setLocalScale(glm::vec3(1.0f));
         f.frame("small again");
         SceneObject& parent = f.world.create("Parent");
         parent.setPosition({0, 0, 650});
         SceneObject& child = f.ball("Child", {0, 0, 0}, &parent);
         f.frame("under a parent");
         // The child's own scale stays 1, so its bound grows only through the parent.
         parent.setLocalScale(glm::vec3(1100.0f));
         f.frame("the parent scaled up");
         EXPECT_TRUE(f.kept(Filing::renderer(child)));
     }},
    {"disabled, moved while disabled, enabled; deactivated and reactivated",
     [](Filing& f) {
         f.track();
         SceneObject& a = f.ball("A", {0, 0.5f, 900});
         f.frame("far");
         // kept() does not ask whether a renderer is enabled, so here both sides go by what
         // meshRenderers() holds.
         Filing::renderer(a).setEnabled(false);
         f.frame("disabled");
         a.setPosition({0, 0.5f, 12});
         f.frame("moved near while disabled");
         Filing::renderer(a).setEnabled(true);
         f.frame("enabled near");
         a.setActive(false);
         // Moved while inactive, so the place near z 12 where it was last enabled no longer holds
         // when it returns.
         a.setPosition({0, 0.5f, 950});
         f.frame("deactivated and moved far");
         a.setActive(true);
         f.frame("reactivated far");
         a.setPosition({0, 0.5f, 5});
         f.frame("near again");
     }},
    {"destroyed, near and far, many at once (the others change places in the list)",
     [](Filing& f) {
         f.track();
         f.frame("first");
         std::vector<SceneObject*> all;
         // The objects are copied out first, because destroying them alters the list being walked.
         for (MeshRenderer* r : f.renderWorld.meshRenderers()) all.push_back(&r->object());
         for (std::size_t i = 0; i < all.size(); i += 3) f.world.destroy(*all[i]);
         f.frame("a third destroyed");
         f.world.destroyNow(f.renderWorld.meshRenderers().front()->object());
         SceneObject& late = f.ball("Late", {0, 0.5f, 900});
         f.frame("one destroyed at once, one added far");
         late.setPosition({0, 0.5f, 4});
         // The last renderer may be Late itself, just moved and not yet seen by a frame, so `late`
         // must not be used after this.
         f.world.destroyNow(f.renderWorld.meshRenderers().back()->object());
         f.frame("moved near, the last one destroyed");
     }},
    {"mesh swapped to a bigger one, taken away and given back; a mesh edited in place",
     [](Filing& f) {
         f.track();
         SceneObject& far = f.ball("Far", {0, 0.5f, 800});
         f.frame("small far");
         // Assigned straight to the field with no setter called, so the change has to be noticed
         // from the renderer's state. The sphere reaches from 800 m to within 100 m.
         Filing::renderer(far).mesh = std::make_shared<Mesh>(meshes::sphere(700.0f));
         f.frame("swapped to a huge sphere");
         EXPECT_TRUE(f.kept(Filing::renderer(far)));
         Filing::renderer(far).mesh = nullptr;
         f.frame("no mesh");
         Filing::renderer(far).setPrimitive(Primitive::Sphere);
         f.frame("a small one back");
         auto own = std::make_shared<Mesh>(meshes::sphere(0.5f));
         SceneObject& other = f.ball("Edited", {0, 0.5f, 1000});
         Filing::renderer(other).mesh = own;
         f.frame("its own small mesh");
         Mesh big = meshes::sphere(900.0f);
         // The renderer still points at the same Mesh, so comparing pointers would show no change;
         // only the contents have grown.
         own->set(big.vertices(), big.indices());
         f.frame("that mesh grown in place");
         EXPECT_TRUE(f.kept(Filing::renderer(other)));
     }},
    {"material swapped to one without fog; fog switched off on a shared material in place",
     [](Filing& f) {
         f.track();
         SceneObject& far = f.ball("Far", {0, 0.5f, 800});
         f.frame("fogged");
         auto clear = makeMaterial({1, 0, 0, 1});
         // Without fog, distance no longer rules a renderer out, so it must be listed even at 800
         // m.
         clear->fog = false;
         Filing::renderer(far).material = clear;
         f.frame("a material without fog");
         EXPECT_TRUE(f.kept(Filing::renderer(far)));
         Filing::renderer(far).material = nullptr;
         f.frame("no material");
         Filing::renderer(far).instanceMaterial().fog = true;
         f.frame("its own material, fogged");
         f.fogged->fog = false;
         f.frame("the shared one's fog switched off");
         // More than 400 can only be met if the far track balls are listed too, as about 57 row
         // balls lie within the fog.
         EXPECT_GT(f.keptCount(), 400u);
         f.fogged->fog = true;
         f.frame("and on again");
     }},
    {"fog that hides nothing: every renderer is looked at",
     [](Filing& f) {
         f.track();
         f.frame("fogged");
         f.farDistance = std::numeric_limits<float>::infinity();
         f.frame("no fog");
         EXPECT_EQ(f.listed.size(), f.renderWorld.meshRenderers().size());
         // Every comparison with NaN is false, so a careless range test could list nothing; the
         // answer must be all of them.
         f.farDistance = std::numeric_limits<float>::quiet_NaN();
         f.frame("a distance that is not a number");
         EXPECT_EQ(f.listed.size(), f.renderWorld.meshRenderers().size());
     }},
    {"the camera jumping far and back, and off the track sideways",
     [](Filing& f) {
         f.track();
         // Takes in a point beyond the track's end, one 140 m to the side, from which only about
         // 50 m of track each way is in reach, and one 160 m up, past the fog from everything. At
         // -1e9 neighbouring floats are 64 apart.
         for (glm::vec3 e : {glm::vec3(0, 6, 0), glm::vec3(0, 6, 5000), glm::vec3(0, 6, 1000), glm::vec3(0, 6, 0),
                             glm::vec3(140, 6, 300), glm::vec3(0, 160, 300), glm::vec3(-1e9f, 0, 0), glm::vec3(0, 6, 600)}) {
             f.eye = e;
             f.frame("eye at " + std::to_string(e.x) + "," + std::to_string(e.y) + "," + std::to_string(e.z));
         }
     }},
    {"a huge ground plane spanning many cells, and renderers at no sensible place",
     [](Filing& f) {
         f.track();
         SceneObject& ground = f.world.create("Ground");
         ground.add<MeshRenderer>(Primitive::Plane, f.fogged);
         ground.setPosition({0, 0, 600});
         ground.setLocalScale({40, 1, 1300});
         // No cell can hold this place, and converting an infinite float to an integer is
         // undefined in C++, so it needs a path of its own.
         f.ball("Lost", {std::numeric_limits<float>::infinity(), 0, 0});
         f.ball("Faraway", {0, 0, 3e9f});
         for (float z : {0.0f, 1200.0f, -100.0f}) {
             f.eye = {0, 6, z};
             f.frame("eye at z " + std::to_string(z));
             EXPECT_TRUE(f.kept(Filing::renderer(ground)));
         }
     }},
    {"asleep when first filed, then woken with or without moving; falling asleep when filed",
     [](Filing& f) {
         f.track();
         // Both live on this lambda's stack while the world outlives it, so every object must have
         // lost its sleeper by the end. One can serve several objects, as it keeps nothing about
         // any of them.
         TestSleeper still, moving;
         // Waking brings its object from z 800 to z 20.
         moving.shift = {0, 0, -780};
         SceneObject& a = f.ball("SleepsNear", {0, 0.5f, 20});
         SceneObject& b = f.ball("SleepsFar", {0, 0.5f, 800});
         SceneObject& parent = f.world.create("SleepyParent");
         SceneObject& c = f.ball("UnderASleeper", {2, 0.5f, 30}, &parent);
         a.setSleeper(&still);
         b.setSleeper(&moving);
         parent.setSleeper(&still);
         f.frame("asleep");
         // The pose does not change, so a filing that heeds only moves would leave this ball out.
         a.setSleeper(nullptr);
         f.frame("one woken where it was");
         (void)b.position();  // reading its pose wakes it, brought near
         f.frame("one woken by a read, moved near as it caught up");
         parent.setSleeper(nullptr);
         f.frame("the parent woken");
         EXPECT_TRUE(f.kept(Filing::renderer(c)));
         // It is already filed by now. The listing may still hold it, since kept() drops sleepers
         // from both sides.
         c.setSleeper(&still);
         f.frame("filed, then asleep");
         c.setSleeper(nullptr);
         f.frame("and woken");
     }},
    {"many added at once while others keep moving",
     [](Filing& f) {
         f.track();
         SceneObject& runner = f.ball("Runner", {0, 0.5f, 0});
         for (int i = 0; i < 120; ++i) {
             runner.setPosition({0, 0.5f, 2.0f * static_cast<float>(i)});
             f.eye = {0, 6, 2.0f * static_cast<float>(i) - 8};
             // At frames 0, 40 and 80, fifty balls 7 m apart, the last 343 m ahead of the runner,
             // so each batch has both near and far ones.
             if (i % 40 == 0)
                 for (int k = 0; k < 50; ++k) f.ball("Spawned", {0, 0.5f, 2.0f * static_cast<float>(i) + 7.0f * static_cast<float>(k)});
             if (i % 40 == 20) f.world.destroy(f.renderWorld.meshRenderers()[5]->object());
             f.frame("running, frame " + std::to_string(i));
         }
     }},
};

TEST(MeshIndex, ListsWhatAWalkOverAllWouldKeepInEverySituation) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Filing f;
        // Each case has a world of its own, so nothing carries over from one to the next.
        c.run(f);
    }
}

// Filed far away, still renderers are left out without being looked at.
TEST(MeshIndex, StillRenderersFarAwayAreLeftOut) {
    Filing f;
    f.track();
    f.frame("first");
    // Nothing has moved since the first frame, so no renderer has a reason to stay outside the
    // cells.
    f.frame("second");
    const std::size_t all = f.renderWorld.meshRenderers().size();
    EXPECT_LT(f.listed.size() * 3, all);
    const auto& index = f.renderWorld.meshIndex();
    for (std::uint32_t i = 0; i < all; ++i) EXPECT_EQ(index.placeOf(i), MeshIndex::Place::Cell);
    // The lanes lie on both sides of x 0, so there should be more cells than one row along the
    // 1200 m would give.
    EXPECT_GT(index.cellCount(), 1200 / static_cast<std::size_t>(kCell));
}

}  // namespace
