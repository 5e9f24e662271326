#pragma once
// The wall clock the game reads where a moment of the player's day matters (the return
// reminder's time tomorrow): a world service, so a test can provide one it moves by hand.
// In a world given none, the system's clock.
#include <chrono>

#include "engine/core/world.h"

namespace zavtik {

using WallClock = std::chrono::system_clock;

class IWallClock {
public:
    virtual ~IWallClock() = default;
    virtual WallClock::time_point Now() const = 0;
};

namespace detail {
class SystemWallClock final : public IWallClock {
public:
    WallClock::time_point Now() const override { return WallClock::now(); }
};
}  // namespace detail

// The world's wall clock; the system's when it was given none.
inline IWallClock& WallClockOf(engine::World& world) { return world.serviceOr<IWallClock, detail::SystemWallClock>(); }

}  // namespace zavtik
