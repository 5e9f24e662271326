// A frame of play must not touch the heap: the whole game scene, headless, with physics, the
// render world, tweens, audio and the sandbox ad networks (their threads included), on a
// hand-built and a generated level. Every operator new of this test binary is counted.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "content/game_scene.h"
#include "engine/audio/audio_system.h"
#include "engine/core/log.h"
#include "engine/physics/physics_world.h"
#include "engine/render/render_world.h"
#include "engine/store/settings_store.h"
#include "engine/tween/tweens.h"
#include "engine/ui/ui_system.h"
#include "runner/player.h"
#include "services/ads_sandbox_networks.h"
#include "shell/ui_manager.h"
#include "world/platform_manager.h"

namespace {
std::atomic<long> g_allocations{0};

void* allocate(std::size_t n) noexcept {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(n ? n : 1);
}
void* allocateOrThrow(std::size_t n) {
    if (void* p = allocate(n)) return p;
    throw std::bad_alloc();
}
}  // namespace

void* operator new(std::size_t n) { return allocateOrThrow(n); }
void* operator new[](std::size_t n) { return allocateOrThrow(n); }
// The library's temporary buffers (a stable sort's) come from these.
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return allocate(n); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return allocate(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

struct SteadyCase {
    const char* name;
    int level;   // the saved level the scene builds (9: generated)
    int pieces;  // middle pieces of a generated level (0: the scene's own)
    bool coinsAhead;  // coins lie on the runner's straight line in the counted frames
};

struct Game {
    std::unique_ptr<engine::SettingsStore> store = engine::SettingsStore::openInMemory();
    std::unique_ptr<engine::World> world = std::make_unique<engine::World>();
    zavtik::sandbox::SandboxNetworks* networks = nullptr;

    explicit Game(const SteadyCase& c) {
        engine::setLogToStdout(false);
        world->services().lend(*store);
        store->setInt("CurentLevel", c.level);
        networks = &zavtik::sandbox::installSandboxAdNetworks(*world);
        world->input().setScreenSize({540, 960});
        world->addSubsystem<engine::UiSystem>(*world);
        world->addSubsystem<engine::PhysicsWorld>();
        world->addSubsystem<engine::Tweens>();
        world->addSubsystem<engine::AudioSystem>();
        engine::ensureRenderWorld(*world);
        const int pieces = c.pieces;
        world->registerScene(zavtik::kGameSceneIndex, [pieces](engine::World& w) {
            zavtik::buildGameScene(w);
            if (pieces > 0) w.findComponent<zavtik::PlatformManager>()->pfSize = pieces;
        });
    }
    ~Game() {
        world.reset();
        engine::setLogToStdout(true);
    }
    void frame() { world->frame(1.0f / 60.0f); }
    zavtik::Player& startRun() {
        world->loadSceneNow(zavtik::kGameSceneIndex);
        frame();
        // The banner the scene asks for is answered 0.3 s later, on the home screen at 60
        // frames a second; these frames run far faster, so the answer is awaited here (its
        // handling builds the banner's widget: the scene's start, not play).
        networks->settle();
        frame();
        zavtik::UIManager::I(*world)->StartGame();
        frame();
        return *world->findComponent<zavtik::Player>();
    }
};

class SteadyFrame : public ::testing::TestWithParam<SteadyCase> {};

// One whole run first (pools and lists reach their size, first uses happen), then a second run: from its first second on, until the runner hits something or four
// seconds are up, no frame allocates. On level 8 coins are picked up in that time.
TEST_P(SteadyFrame, PlayAllocatesNothing) {
    Game g(GetParam());
    g.startRun();
    for (int i = 0; i < 240; ++i) g.frame();

    auto& player = g.startRun();
    for (int i = 0; i < 60; ++i) g.frame();
    // Ads asked for at the run's start are answered a few tenths of a second later: in the
    // first frames of a run at 60 frames a second, but anywhere in these frames, which run as
    // fast as the machine allows. Answers are events of the run's start, not frames of play.
    g.networks->settle();
    g.frame();
    ASSERT_TRUE(player.isGameStart);
    const int coinsBefore = zavtik::UIManager::I(*g.world)->GamePlayCoin();
    long allocations = 0;
    int frames = 0;
    for (; frames < 180; ++frames) {
        const long before = g_allocations.load();
        g.frame();
        if (!player.isGameStart) break;  // the hit and the game over are not frames of play
        allocations += g_allocations.load() - before;
    }
    EXPECT_EQ(allocations, 0) << "over " << frames << " frames";
    EXPECT_GT(frames, 60);
    if (GetParam().coinsAhead) {
        EXPECT_GT(zavtik::UIManager::I(*g.world)->GamePlayCoin(), coinsBefore) << "the frames should include coin pickups";
    }
}

INSTANTIATE_TEST_SUITE_P(Levels, SteadyFrame,
                         ::testing::Values(SteadyCase{"Level8", 8, 0, true}, SteadyCase{"Generated", 9, 0, false},
                                           SteadyCase{"LongGenerated", 9, 40, false}),
                         [](const ::testing::TestParamInfo<SteadyCase>& c) { return std::string(c.param.name); });

}  // namespace
