#pragma once
// The level a session was told to open (--level N). The runtime provides it only when the option
// is given; the game then plays that level and the levels after it for the session, in memory,
// and leaves the saved progress in the store as it was.
#include <cstdint>

namespace engine {

struct LevelChoice {
    std::int32_t level = 1;
};

}  // namespace engine
