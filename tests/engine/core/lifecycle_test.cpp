/*
 * Pins down when and in which order the world calls component hooks, from creation through frames
 * to destruction. Recorder components write their hooks into a Journal, and the tests compare its
 * lines, often clearing them first to look at one step. Creation, activation and destroyNow() act
 * inside the call, whereas destroy() and loadScene() wait for the end of the frame. Small local
 * components cover what a recorder can't, such as a hook that throws or destroys its own object.
 */
#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "recorder.h"

using engine::SceneObject;
using engine::World;
using test::Journal;
using test::Recorder;

namespace {
// Frame length hardly matters here, since these tests count frames rather than seconds.
constexpr float kDt = 1.0f / 60.0f;

// Builds a root with two children, where child 0 is active and child 1 is not. The recipe keeps a
// reference to the journal, so the journal must outlive the template as well.
engine::Template pairTemplate(Journal& j) {
    return {"Pair", [&j](World& w, SceneObject* parent) -> SceneObject& {
                auto& root = w.create("root", parent);
                root.add<Recorder>(j, "a");
                auto& child = w.create("child", &root);
                child.add<Recorder>(j, "b");
                auto& hidden = w.create("hidden", &root);
                // Switched off before the recorder is added, so that adding it triggers no hooks.
                hidden.setActive(false);
                hidden.add<Recorder>(j, "h");
                return root;
            }};
}
}  // namespace

TEST(Lifecycle, CreateRunsCreatedThenEnabledInsideTheCallInRecipeOrder) {
    Journal j;  // outlives the world, whose teardown still reports hooks
    World w;
    auto& root = w.instantiate(pairTemplate(j));
    // Done before instantiate returned; the inactive child stays untouched.
    EXPECT_EQ(j.lines, (std::vector<std::string>{"a.created", "a.enabled", "b.created", "b.enabled"}));
    EXPECT_EQ(root.name(), "root");
    // First frame before the first every-frame call, both in the next frame, then late.
    w.frame(kDt);
    // Skips the four lines written by instantiate. Each phase runs over all components before the
    // next begins: a and b both get their first-frame hook before either gets a frame hook.
    EXPECT_EQ(std::vector<std::string>(j.lines.begin() + 4, j.lines.end()),
              (std::vector<std::string>{"a.first", "b.first", "a.frame", "b.frame", "a.late", "b.late"}));
    w.frame(kDt);
    EXPECT_EQ(j.count("a.first"), 1);
    EXPECT_EQ(j.count("a.frame"), 2);
}

TEST(Lifecycle, FieldsSetByTheRecipeAreSeenByCreated) {
    // Copies the field when the created hook runs, which tells whether the recipe had already set
    // it.
    struct Probe : engine::Component {
        int value = 0, seen = -1;
        void onCreated() override { seen = value; }
    };
    World w;
    engine::Template t{"Probe", [](World& ww, SceneObject* p) -> SceneObject& {
                           auto& o = ww.create("p", p);
                           // The value is assigned after add() returns, yet the hook must see 7.
                           // Inside instantiate the hooks therefore wait until the recipe is done.
                           o.add<Probe>().value = 7;
                           return o;
                       }};
    // The quaternion takes w first, so this is no rotation.
    auto& o = w.instantiate(t, glm::vec3(1, 2, 3), glm::quat(1, 0, 0, 0));
    EXPECT_EQ(o.require<Probe>().seen, 7);
    EXPECT_EQ(o.position(), glm::vec3(1, 2, 3));
}

TEST(Lifecycle, DeactivationReachesTheWholeSubtreeAndReactivationDoesNotRecreate) {
    Journal j;  // outlives the world, whose teardown still reports hooks
    World w;
    auto& root = w.instantiate(pairTemplate(j));
    w.frame(kDt);
    j.lines.clear();
    root.setActive(false);
    EXPECT_EQ(j.lines, (std::vector<std::string>{"a.disabled", "b.disabled"}));
    EXPECT_FALSE(root.child(0).activeInHierarchy());
    // The child's own switch is untouched; it is inactive only because its parent is. That is why
    // reactivating the root brings it back.
    EXPECT_TRUE(root.child(0).activeSelf());
    w.frame(kDt);
    EXPECT_EQ(j.count("a.frame"), 0);
    j.lines.clear();
    root.setActive(true);
    // Enabled runs again but created does not.
    EXPECT_EQ(j.lines, (std::vector<std::string>{"a.enabled", "b.enabled"}));
    // The hidden child is created on its first activation only.
    root.child(1).setActive(true);
    // Both hooks ran inside setActive(), with no frame needed.
    EXPECT_EQ(j.count("h.created"), 1);
    EXPECT_EQ(j.count("h.enabled"), 1);
}

TEST(Lifecycle, DeferredDestroyWaitsForTheEndOfTheFrameAndDestroyNowDoesNot) {
    Journal j;  // outlives the world, whose teardown still reports hooks
    World w;
    auto& root = w.instantiate(pairTemplate(j));
    // Handles are taken while the objects live, because the references can't be used once they are
    // gone.
    auto h = root.handle();
    auto child = root.child(0).handle();
    w.destroy(root);
    EXPECT_TRUE(h.alive());
    w.frame(kDt);
    EXPECT_FALSE(h.alive());
    EXPECT_FALSE(child.alive());
    EXPECT_EQ(j.count("a.frame"), 1);  // it still ran in the frame it was destroyed in
    EXPECT_LT(j.indexOf("b.disabled"), j.indexOf("b.destroyed"));
    // Going through a dead handle throws instead of touching freed memory.
    EXPECT_THROW(h->name(), engine::MissingObjectError);

    auto& other = w.instantiate(pairTemplate(j));
    auto oh = other.handle();
    w.destroyNow(other);
    EXPECT_FALSE(oh.alive());
    // Neither pair is left, so the world has no roots.
    EXPECT_EQ(w.roots().size(), 0u);
}

TEST(Lifecycle, AnObjectMayDestroyItselfInsideItsCreatedHook) {
    // Outside instantiate the created hook runs within add(), so the object is destroyed while
    // that call is still in progress. What add() returns must not be used here.
    struct SelfDestruct : engine::Component {
        void onCreated() override { world().destroyNow(object()); }
        void onFirstFrame() override { ADD_FAILURE() << "must never start"; }
    };
    World w;
    auto& o = w.create("doomed");
    auto h = o.handle();
    o.add<SelfDestruct>();
    EXPECT_FALSE(h.alive());
    // Two frames give a first-frame hook left over in some queue the chance to show up.
    w.frame(kDt);
    w.frame(kDt);
}

TEST(Lifecycle, ReloadKeepsPersistentObjectsAndRebuildsTheRest) {
    Journal j;  // outlives the world, whose teardown still reports hooks
    World w;
    int builds = 0;
    // The builder runs on every load of scene 0, and the counter tells how often.
    w.registerScene(0, [&](World& ww) {
        ++builds;
        ww.create("scenery").add<Recorder>(j, "s");
    });
    auto& keeper = w.create("keeper");
    // Marked before the first load, so that keeper survives both loads.
    w.makePersistent(keeper);
    w.loadSceneNow(0);
    auto scenery = w.find("scenery")->handle();
    w.loadScene(0);  // at the end of the frame
    EXPECT_TRUE(scenery.alive());
    w.frame(kDt);
    EXPECT_FALSE(scenery.alive());
    EXPECT_EQ(builds, 2);
    EXPECT_TRUE(keeper.handle().alive());
    EXPECT_NE(w.find("scenery"), nullptr);
    // Only the first scenery was destroyed; the rebuilt one is still alive.
    EXPECT_EQ(j.count("s.destroyed"), 1);
    EXPECT_THROW(w.loadSceneNow(5), std::out_of_range);
}

TEST(Lifecycle, ComponentsAddedDuringAFrameStartInTheNextOne) {
    struct Spawner : engine::Component {
        Journal* j = nullptr;
        void onFrame() override {
            // Spawns once only, so the journal holds the hooks of a single recorder.
            if (spawned) return;
            spawned = true;
            world().create("late").add<Recorder>(*j, "late");
        }
        bool spawned = false;
    };
    Journal j;  // outlives the world, whose teardown still reports hooks
    World w;
    w.create("spawner").add<Spawner>().j = &j;
    w.frame(kDt);
    // Created and enabled ran at once inside the frame, while the first-frame and frame hooks wait
    // for the next one.
    EXPECT_EQ(j.lines, (std::vector<std::string>{"late.created", "late.enabled"}));
    EXPECT_EQ(j.count("late.frame"), 0);
    EXPECT_EQ(j.count("late.first"), 0);
    w.frame(kDt);
    EXPECT_EQ(j.count("late.first"), 1);
    EXPECT_LT(j.indexOf("late.first"), j.indexOf("late.frame"));
}

TEST(Lifecycle, AThrowingHookIsLoggedWithTheObjectAndTheFrameGoesOn) {
    struct Thrower : engine::Component {
        void onFrame() override { throw std::out_of_range("index 5 beyond list of 3"); }
    };
    Journal j;  // outlives the world, whose teardown still reports hooks
    World w;
    // Has to exist before the frames run in order to catch their log lines.
    engine::LogCapture cap;
    w.create("bad").add<Thrower>();
    // Created after the throwing object, so its hook can only run if the frame carries on past the
    // error.
    w.create("good").add<Recorder>(j, "g");
    w.frame(kDt);
    w.frame(kDt);
    EXPECT_EQ(j.count("g.frame"), 2);
    auto lines = cap.lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0].level, engine::LogLevel::Error);
    EXPECT_NE(lines[0].text.find("'bad'"), std::string::npos);
    EXPECT_NE(lines[0].text.find("index 5 beyond list of 3"), std::string::npos);
}

TEST(Lifecycle, FocusReachesRunningComponents) {
    Journal j;  // outlives the world, whose teardown still reports hooks
    World w;
    w.create("a").add<Recorder>(j, "a");
    auto& off = w.create("off");
    off.add<Recorder>(j, "off");
    // Inactive before the focus changes, so it must hear nothing of them.
    off.setActive(false);
    w.setFocus(false);
    w.frame(kDt);
    w.setFocus(true);
    w.frame(kDt);
    EXPECT_EQ(j.count("a.blur"), 1);
    EXPECT_EQ(j.count("a.focus"), 1);
    EXPECT_EQ(j.count("off.blur"), 0);
}
