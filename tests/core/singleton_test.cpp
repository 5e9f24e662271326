#include <gtest/gtest.h>

#include "core/singleton.h"
#include "core/tasks.h"
#include "core/types.h"

namespace {
class Manager : public engine::Component {
public:
    static engine::Handle<Manager> I() { return slot().get(); }
    // The static slot lives as long as the process and is shared by the tests, so it outlasts each
    // World. The flag picks the level of the missing message: true logs an Error, false an Info
    // line.
    static zavtik::SingletonSlot<Manager>& slot() {
        static zavtik::SingletonSlot<Manager> s("Manager is null", true);
        return s;
    }
    int value = 0;

protected:
    void onCreated() override { slot().claim(*this); }
};
class QuietManager : public engine::Component {
public:
    static engine::Handle<QuietManager> I() {
        static zavtik::SingletonSlot<QuietManager> s("QuietManager is Null", false);
        return s.get();
    }
};
}  // namespace

TEST(Singleton, FirstWinsALaterOneDestroysItsObjectAtOnce) {
    engine::World w;
    auto& first = w.create("first").add<Manager>();
    first.value = 1;
    auto& secondObj = w.create("second");
    // Taken before add, which destroys the object and leaves secondObj dangling.
    auto secondHandle = secondObj.handle();
    secondObj.add<Manager>();
    EXPECT_FALSE(secondHandle.alive());  // not at the end of the frame: now
    EXPECT_EQ(Manager::I()->value, 1);
}

TEST(Singleton, ADestroyedInstanceCountsAsUnregisteredAndTheNextRegisters) {
    engine::World w;
    engine::LogCapture cap;
    auto& a = w.create("a");
    a.add<Manager>().value = 1;
    w.destroyNow(a);
    auto none = Manager::I();
    EXPECT_FALSE(none.alive());
    EXPECT_EQ(cap.count(engine::LogLevel::Error, "Manager is null"), 1);
    try {
        none->value = 3;
        FAIL() << "use of a missing singleton must throw";
    } catch (const engine::MissingObjectError& e) {
        EXPECT_STREQ(e.what(), "Manager is null");
    }
    w.create("b").add<Manager>().value = 2;
    EXPECT_EQ(Manager::I()->value, 2);
}

TEST(Singleton, MissingLineLevelFollowsTheClass) {
    engine::LogCapture cap;
    EXPECT_FALSE(QuietManager::I().alive());
    EXPECT_EQ(cap.count(engine::LogLevel::Info, "QuietManager is Null"), 1);
}

// The numbers that leave the program: obstacle files may name a type by number, the remote
// settings send the ad source and the first network as numbers, and the engine's rumble
// patterns are indexed by the haptic kind. (The panel, direction, sound and platform numbers
// stay inside the program, so nothing pins them.)
TEST(SharedTypes, TheNumbersFilesRemoteSettingsAndHapticsExchangeAreFixed) {
    using namespace zavtik;
    EXPECT_EQ(static_cast<int>(ObstacleType::Boxing), 4);
    EXPECT_EQ(static_cast<int>(ADSource::Allads), 4);
    EXPECT_EQ(static_cast<int>(FirstADShow::Ravlo), 1);
    EXPECT_EQ(HapticKind::HeavyImpact, 6);
}

TEST(SharedTypes, ArgumentDelegateTaskPassesTheContinuation) {
    zavtik::ArgumentDelegateTask show;
    zavtik::Task onFail;
    int failures = 0;
    onFail.add([&] { ++failures; });
    // The handler receives onFail and raises it, so raising show once runs the counter once.
    show.add([](const zavtik::Task& fail) { fail.raise(); });
    show.raise(onFail);
    EXPECT_EQ(failures, 1);
}
