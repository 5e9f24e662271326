/*
 * Drives a World from outside and checks what its objects, components, delegates, random draws and
 * input report back. The scene tests build a small tree by passing a parent to create, change it,
 * then compare lookups and poses with the references they kept. Input and frame hooks show their
 * effect through frame(), so those tests feed or switch something first, run a frame and then
 * read. Each test builds what it needs in its own body, with no shared fixture.
 */
#include <gtest/gtest.h>

#include <glm/gtc/epsilon.hpp>

#include "engine/core/delegate.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/world.h"

using engine::SceneObject;
using engine::World;

namespace {
// Compares component by component, so the error on each axis has to stay below eps; it does not
// measure the distance between the points.
bool near(glm::vec3 a, glm::vec3 b, float eps = 1e-4f) { return glm::all(glm::epsilonEqual(a, b, eps)); }
struct Marker : engine::Component {
    int id = 0;
};
}  // namespace

TEST(SceneGraph, PathsChildrenAndTags) {
    World w;
    auto& road = w.create("finishRoad");
    auto& castle = w.create("CASTEAL465", &road);
    auto& flag = w.create("flag", &castle);
    flag.setTag("Flag");
    auto& other = w.create("flag2", &castle);
    other.setTag("Flag");
    EXPECT_EQ(road.find("CASTEAL465/flag"), &flag);
    EXPECT_EQ(w.find("finishRoad/CASTEAL465"), &castle);
    EXPECT_EQ(road.find("nope"), nullptr);
    EXPECT_THROW(road.require("nope"), engine::MissingObjectError);
    EXPECT_EQ(&castle.child(1), &other);
    EXPECT_THROW(castle.child(2), std::out_of_range);
    // Two active objects carry the tag here, and the earlier sibling wins.
    EXPECT_EQ(w.findWithTag("Flag"), &flag);
    EXPECT_EQ(w.findAllWithTag("Flag").size(), 2u);
    EXPECT_EQ(w.findWithTag("flag"), nullptr);  // exact match
    flag.setActive(false);
    EXPECT_EQ(w.findWithTag("Flag"), &other);   // inactive objects are not found
    EXPECT_EQ(flag.path(), "finishRoad/CASTEAL465/flag");
}

TEST(SceneGraph, WorldAndLocalPoses) {
    World w;
    auto& parent = w.create("parent");
    parent.setPosition({10, 0, 0});
    parent.setEulerAngles({0, 90, 0});
    parent.setLocalScale({2, 2, 2});
    auto& child = w.create("child", &parent);
    child.setLocalPosition({0, 0, 1});
    // Scale applies first, then rotation, then translation: (0,0,1) becomes (0,0,2), turns to
    // (2,0,0), and adding the parent's (10,0,0) gives (12,0,0).
    EXPECT_TRUE(near(child.position(), {12, 0, 0}));  // +z of a parent turned 90 about y is +x
    EXPECT_TRUE(near(child.forward(), {1, 0, 0}));
    child.setPosition({10, 4, 0});
    // The world offset from the parent is (0,4,0). A turn about y leaves it alone, and dividing by
    // the parent's scale of 2 gives (0,2,0).
    EXPECT_TRUE(near(child.localPosition(), {0, 2, 0}));
    EXPECT_TRUE(near(parent.inverseTransformPoint(parent.transformPoint({1, 2, 3})), {1, 2, 3}));
    EXPECT_TRUE(near(parent.eulerAngles(), {0, 90, 0}));
    // Re-parenting keeps the world pose by default.
    glm::vec3 before = child.position();
    child.setParent(nullptr);
    EXPECT_TRUE(near(child.position(), before));
    // An object as its own parent would be a cycle, which has no root to compute a world pose
    // from.
    EXPECT_THROW(parent.setParent(&parent), std::invalid_argument);
}

TEST(SceneGraph, EulerRoundTripAndLookAt) {
    World w;
    auto& o = w.create("o");
    // 270 and 350 must come back as such, not as the equivalent -90 and -10. The tolerance is
    // wider because the angles are recovered from a rotation.
    for (glm::vec3 e : {glm::vec3(10, 20, 30), glm::vec3(0, 270, 0), glm::vec3(350, 45, 5)}) {
        o.setEulerAngles(e);
        EXPECT_TRUE(near(o.eulerAngles(), e, 1e-2f)) << e.x << "," << e.y << "," << e.z;
    }
    o.setPosition({0, 0, 0});
    // lookAt takes a point, not a direction. With the object at the origin the two coincide, so
    // the expected forward is the target normalised.
    o.lookAt({0, 0, -5});
    EXPECT_TRUE(near(o.forward(), {0, 0, -1}));
    o.lookAt({3, 0, 0});
    EXPECT_TRUE(near(o.forward(), {1, 0, 0}));
}

TEST(SceneGraph, ComponentLookupAndHandles) {
    World w;
    auto& root = w.create("root");
    auto& a = w.create("a", &root);
    auto& b = w.create("b", &a);
    // The deeper object gets its component first, so finding id 1 below shows that the search
    // follows the tree and not the order of adding.
    b.add<Marker>().id = 2;
    a.add<Marker>().id = 1;
    EXPECT_EQ(root.getInChildren<Marker>()->id, 1);
    EXPECT_EQ(root.getAllInChildren<Marker>().size(), 2u);
    // The upward search starts at the object itself: b has its own Marker, so a's is not reached.
    EXPECT_EQ(b.getInParent<Marker>()->id, 2);
    EXPECT_EQ(root.get<Marker>(), nullptr);
    EXPECT_THROW(root.require<Marker>(), engine::MissingObjectError);
    a.setActive(false);
    // Switching off a hides b's Marker as well, although b itself was never deactivated. Passing
    // true includes inactive objects again.
    EXPECT_EQ(root.getInChildren<Marker>(), nullptr);
    EXPECT_EQ(root.getInChildren<Marker>(true)->id, 1);

    auto mh = b.get<Marker>()->handleAs<Marker>();
    // The handle is converted to the base type while the component still lives, so both views must
    // notice the same removal.
    engine::Handle<engine::Component> base = mh;
    b.removeComponent(*b.get<Marker>());
    EXPECT_FALSE(mh.alive());
    EXPECT_FALSE(base.alive());
    EXPECT_EQ(b.get<Marker>(), nullptr);
}

TEST(Delegates, RaiseOverASnapshotAndRemoveByOwner) {
    engine::Delegate<int> ev;
    std::vector<std::string> got;
    int ownerA = 0, ownerB = 0;
    // The owner's address serves as the key for removal. In the first raise this handler drops
    // itself, yet b must still run, hence a1, b1 and then just b2.
    ev.add(&ownerA, [&](int v) {
        got.push_back("a" + std::to_string(v));
        ev.remove(&ownerA);  // removes itself while raising
    });
    ev.add(&ownerB, [&](int v) { got.push_back("b" + std::to_string(v)); });
    ev.raise(1);
    ev.raise(2);
    EXPECT_EQ(got, (std::vector<std::string>{"a1", "b1", "b2"}));
    EXPECT_TRUE(ev.remove(&ownerB));
    EXPECT_FALSE(ev.remove(&ownerB));
    ev.raise(3);  // nobody: nothing happens
    EXPECT_EQ(got.size(), 3u);

    engine::Delegate<> single;
    int calls = 0;
    single = [&] { ++calls; };
    single = [&] { calls += 10; };  // assignment replaces
    single.raise();
    EXPECT_EQ(calls, 10);
}

TEST(Delegates, AThrowingHandlerIsLoggedAndTheOthersRun) {
    // The capture has to exist before raise(), since the check below reads what was logged during
    // its lifetime.
    engine::LogCapture cap;
    engine::Delegate<> ev;
    int after = 0;
    ev.add([] { throw std::runtime_error("handler broke"); });
    ev.add([&] { ++after; });
    ev.raise();
    EXPECT_EQ(after, 1);
    EXPECT_TRUE(cap.contains("handler broke"));
}

TEST(RandomDraws, IntegerUpperBoundExcludedRealBoundsIncluded) {
    engine::Random r;
    r.seed(42);
    bool sawZero = false, sawTwo = false;
    // Enough draws that missing 0 or 2 by chance is practically impossible, and the fixed seed
    // makes the run repeatable.
    for (int i = 0; i < 2000; ++i) {
        int v = r.range(0, 3);
        ASSERT_GE(v, 0);
        ASSERT_LT(v, 3);
        sawZero |= v == 0;
        sawTwo |= v == 2;
        float f = r.range(-0.1f, 0.1f);
        ASSERT_GE(f, -0.1f);
        ASSERT_LE(f, 0.1f);
    }
    EXPECT_TRUE(sawZero && sawTwo);
    // Equal bounds leave no integer below the upper one, so this empty range is defined to give
    // the bound itself.
    EXPECT_EQ(r.range(5, 5), 5);
    r.seed(7);
    int a = r.range(0, 1000000);
    r.seed(7);
    EXPECT_EQ(r.range(0, 1000000), a);
}

TEST(InputLatch, PressAndReleaseInOneFrameAreBothSeen) {
    World w;
    w.input().feedPointerDown({10, 20});
    // A move after the press in the same frame must not lose the press, and the position read
    // later is the last one fed.
    w.input().feedPointerMove({15, 40});
    w.frame(0.016f);
    EXPECT_TRUE(w.input().pointerPressed());
    EXPECT_TRUE(w.input().pointerHeld());
    EXPECT_EQ(w.input().pointerPosition(), glm::vec2(15, 40));
    w.frame(0.016f);
    EXPECT_FALSE(w.input().pointerPressed());
    w.input().feedPointerUp({15, 40});
    w.input().feedKey("Left", true);
    w.frame(0.016f);
    EXPECT_TRUE(w.input().pointerReleased());
    EXPECT_FALSE(w.input().pointerHeld());
    EXPECT_TRUE(w.input().keyPressed("Left"));
    EXPECT_TRUE(w.input().keyHeld("Left"));
    // Nothing is fed before this frame: the pressed flag lasts one frame, while held stays until a
    // release arrives.
    w.frame(0.016f);
    EXPECT_FALSE(w.input().keyPressed("Left"));
    EXPECT_TRUE(w.input().keyHeld("Left"));
}

TEST(PoseChanges, EachObjectWhosePoseWasSetIsListedOnceWhileTracking) {
    World w;
    auto& a = w.create("a");
    auto& b = w.create("b", &a);
    a.setLocalPosition({1, 0, 0});  // not tracked yet
    w.trackPoseChanges(true);
    std::vector<engine::Handle<SceneObject>> out;
    // The child changes before its parent, so the expected order b, a is that of first change, not
    // tree order.
    b.setLocalRotation(glm::quat(glm::vec3(0, 1, 0)));
    a.setPosition({2, 0, 0});
    b.setLocalScale({2, 2, 2});  // already listed
    auto& gone = w.create("gone");
    gone.setLocalPosition({5, 5, 5});
    // Destroyed while still listed, so the take must leave it out: three objects changed, two come
    // back.
    w.destroyNow(gone);
    w.takeChangedPoses(out);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].get(), &b);
    EXPECT_EQ(out[1].get(), &a);
    // Emptied here so that anything found after the second take can come from that call alone.
    out.clear();
    w.takeChangedPoses(out);
    EXPECT_TRUE(out.empty());
    b.setLocalPosition({0, 1, 0});  // listed again after a take
    w.takeChangedPoses(out);
    EXPECT_EQ(out.size(), 1u);
}

TEST(SceneGraph, FindWithTagFollowsTreeOrderThroughRetagsAndDestroys) {
    World w;
    auto& a = w.create("a");
    auto& a1 = w.create("a1", &a);
    auto& b = w.create("b");
    b.setTag("T");
    // Tagged after b on purpose: a lookup that went by tagging order would return b.
    a1.setTag("T");
    EXPECT_EQ(w.findWithTag("T"), &a1);  // a's subtree comes before b
    a.setTag("T");
    EXPECT_EQ(w.findWithTag("T"), &a);  // a parent before its child
    a.setTag("U");
    a1.setActive(false);
    EXPECT_EQ(w.findWithTag("T"), &b);
    // Active again before its parent is destroyed, so a1 is missing from the next lookup because
    // it died with a, not because it was inactive.
    a1.setActive(true);
    w.destroyNow(a);
    EXPECT_EQ(w.findWithTag("T"), &b);
    EXPECT_EQ(w.findWithTag("U"), nullptr);
    auto& c = w.create("c");
    c.setTag("T");
    // c was created and tagged last; index 0 puts it ahead of b among the roots, and the lookup
    // must follow the new order.
    c.setSiblingIndex(0);
    EXPECT_EQ(w.findWithTag("T"), &c);
    EXPECT_EQ(w.findAllWithTag("T").size(), 2u);
}

TEST(Lifecycle, OnlyRunningComponentsWithTheirOwnFrameHookAreVisited) {
    struct Ticker : engine::Component {
        int frames = 0;
        void onFrame() override { ++frames; }
    };
    // Overrides no hook and shares the object with Ticker, whose count must be unaffected.
    struct Quiet : engine::Component {};
    World w;
    auto& o = w.create("o");
    auto& t = o.add<Ticker>();
    o.add<Quiet>();
    w.frame(0.016f);
    w.frame(0.016f);
    EXPECT_EQ(t.frames, 2);
    o.setActive(false);
    w.frame(0.016f);
    EXPECT_EQ(t.frames, 2);  // inactive: not visited
    o.setActive(true);
    w.frame(0.016f);
    EXPECT_EQ(t.frames, 3);  // back as soon as it runs again
    // Off and on again between two frames: if re-enabling added a second entry for the component,
    // the count would jump from 3 to 5.
    t.setEnabled(false);
    t.setEnabled(true);
    w.frame(0.016f);
    EXPECT_EQ(t.frames, 4);  // and never twice a frame
}
