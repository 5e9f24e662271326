#pragma once
// Totals never wrap round. (Saved numbers that pick an entry of a list are checked where they
// are read with ReadInRange, core/saved_keys.h.)
#include <cstdint>
#include <limits>

#include "core/saved_keys.h"

namespace zavtik {

// a + b held to the range of a saved integer instead of overflowing.
inline std::int32_t SaturatingAdd(std::int32_t a, std::int64_t b) {
    constexpr std::int64_t lo = std::numeric_limits<std::int32_t>::min();
    constexpr std::int64_t hi = std::numeric_limits<std::int32_t>::max();
    std::int64_t sum = static_cast<std::int64_t>(a) + (b > hi - lo ? hi - lo : b < lo - hi ? lo - hi : b);
    return static_cast<std::int32_t>(sum < lo ? lo : sum > hi ? hi : sum);
}

}  // namespace zavtik
