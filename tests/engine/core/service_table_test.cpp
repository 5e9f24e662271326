// The world's service table: one service per type, owned, found through the world, destroyed
// newest first after the world's objects.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/world.h"

namespace {

struct Greeter {
    virtual ~Greeter() = default;
    virtual std::string hello() const { return "quiet"; }
};
struct LoudGreeter : Greeter {
    std::string hello() const override { return "HELLO"; }
};

// Notes its own end in a shared list.
struct Ender {
    Ender(std::vector<std::string>& into, std::string who) : log(into), name(std::move(who)) {}
    ~Ender() { log.push_back(name); }
    std::vector<std::string>& log;
    std::string name;
};
struct EnderA : Ender { using Ender::Ender; };
struct EnderB : Ender { using Ender::Ender; };

// A component that uses a service in its destroyed hook.
struct UsesAtEnd : engine::Component {
    void onDestroyed() override { world().service<EnderA>().log.push_back("component"); }
};

TEST(ServiceTable, KeepsOnePerTypeFindsThroughTheWorldAndThrowsNamingWhatIsMissing) {
    engine::World world;
    EXPECT_EQ(world.findService<Greeter>(), nullptr);
    try {
        world.service<Greeter>();
        FAIL() << "no throw";
    } catch (const engine::MissingServiceError& e) {
        EXPECT_EQ(std::string(e.what()), "no (anonymous namespace)::Greeter service in this world");
    }
    // A fallback is made on first use and kept; a later provide replaces it.
    Greeter& quiet = world.serviceOr<Greeter>();
    EXPECT_EQ(&world.serviceOr<Greeter>(), &quiet);
    EXPECT_EQ(world.service<Greeter>().hello(), "quiet");
    world.provide<Greeter>(std::make_unique<LoudGreeter>());
    EXPECT_EQ(world.service<Greeter>().hello(), "HELLO");
    EXPECT_EQ(world.services().size(), 1u);
    auto taken = world.services().withdraw<Greeter>();
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->hello(), "HELLO");
    EXPECT_FALSE(world.services().has<Greeter>());
    // A lent service is found like any other and left alone when the world ends.
    LoudGreeter kept;
    {
        engine::World borrower;
        EXPECT_EQ(&borrower.services().lend<Greeter>(kept), &kept);
        EXPECT_EQ(borrower.service<Greeter>().hello(), "HELLO");
    }
    EXPECT_EQ(kept.hello(), "HELLO");
}

TEST(ServiceTable, EndsAfterTheObjectsNewestFirstAndTwoWorldsShareNothing) {
    std::vector<std::string> log;
    {
        auto a = std::make_unique<engine::World>();
        engine::World b;
        a->provide(std::make_unique<EnderA>(log, "a.first"));
        a->provide(std::make_unique<EnderB>(log, "a.second"));
        b.provide(std::make_unique<EnderA>(log, "b.only"));
        EXPECT_EQ(a->service<EnderA>().name, "a.first");
        EXPECT_EQ(b.service<EnderA>().name, "b.only");
        EXPECT_EQ(b.findService<EnderB>(), nullptr);
        a->create("user").add<UsesAtEnd>();
        a.reset();
        EXPECT_EQ(log, (std::vector<std::string>{"component", "a.second", "a.first"}));
    }
    EXPECT_EQ(log.back(), "b.only");
}

}  // namespace
