#pragma once
// What the shell asks of subsystems that sit above it (the ad mediator, the shop). The shell
// cannot include them without closing a cycle, so it calls through these links, a service of
// the world that the game's composition (content/subsystem_links) fills in before the first
// scene is built. An empty link is a wiring fault: the call logs it at error level and does nothing.
#include <cstdint>
#include <functional>

#include "core/tasks.h"
#include "engine/core/world.h"

namespace zavtik {

struct ShellLinks {
    // Shows a rewarded video and runs the task once it has been earned (the mediator's RewardADShow).
    std::function<void(Task)> showRewardedAd;
    // The selected character's number (the shop's CurentPlayer).
    std::function<std::int32_t()> selectedCharacter;
};

// The world's links (empty ones until the composition fills them in).
inline ShellLinks& ShellLinksOf(engine::World& world) { return world.serviceOr<ShellLinks>(); }

}  // namespace zavtik
