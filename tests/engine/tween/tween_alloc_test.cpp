// Advancing running tweens must not touch the heap: counts every allocation made by this
// test binary while the tweens advance.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "engine/tween/tweens.h"

namespace {
std::atomic<long> g_allocations{0};
}

void* operator new(std::size_t n) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

TEST(TweenMemory, AdvancingRunningTweensAllocatesNothing) {
    using namespace engine;
    World world;
    auto& tw = world.addSubsystem<Tweens>();
    auto& parent = world.create("Parent");
    for (int i = 0; i < 50; ++i) {
        auto& o = world.create("O" + std::to_string(i), i % 2 ? &parent : nullptr);
        tw.moveX(o, 3.0f, 0.5f).loops(-1, LoopType::Yoyo);
        tw.rotateLocal(o, glm::vec3(0, 90, 0), 1.0f).loops(-1, LoopType::Incremental);
        tw.scale(o, 2.0f, 0.3f).from().loops(-1, LoopType::Restart);
        tw.lookAt(o, {1, 2, 3}, 0.7f).loops(-1);
        tw.shakePosition(o, 0.4f, 0.5f).loops(-1);
        tw.to(o, [] { return 0.0f; }, [](float) {}, 1.0f, 0.2f).loops(-1);
        // These finish (and are released) inside the measured frames.
        tw.moveZ(o, 1.0f, 0.05f + 0.01f * static_cast<float>(i % 10));
    }
    world.frame(1.0f / 60.0f);
    long before = g_allocations.load();
    ASSERT_GT(before, 0);  // the counter sees this binary's allocations
    for (int f = 0; f < 120; ++f) tw.advance(1.0f / 60.0f, 1.0f / 60.0f);
    EXPECT_EQ(g_allocations.load() - before, 0);
    EXPECT_EQ(tw.activeCount(), 300u);
}
