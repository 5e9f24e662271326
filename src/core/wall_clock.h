#pragma once
// The wall clock the game reads where a moment of the player's day matters (the return
// reminder's time tomorrow): a world service, so a test can provide one it moves by hand.
// In a world given none, the system's clock.
#include <chrono>
#include <ctime>
#include <string>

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

// `t` in the local time zone, laid out by strftime's `format` (at most 63 characters out).
inline std::string localTimeText(WallClock::time_point t, const char* format) {
    const std::time_t secs = WallClock::to_time_t(t);
    std::tm local{};
    localtime_r(&secs, &local);
    char buf[64];
    const std::size_t n = std::strftime(buf, sizeof buf, format, &local);
    return std::string(buf, n);
}

// The world's wall clock; the system's when it was given none.
inline IWallClock& WallClockOf(engine::World& world) { return world.serviceOr<IWallClock, detail::SystemWallClock>(); }

}  // namespace zavtik
