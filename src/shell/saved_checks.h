#pragma once
// Saved numbers are the player's and the disk's: an update may ship fewer characters or colours
// than a store remembers, and a damaged store may hold anything. A saved number that picks an
// entry of a list is checked where it is read, and totals never wrap round.
#include <cstdint>
#include <limits>
#include <string>

#include "core/saved_keys.h"
#include "engine/core/log.h"

namespace zavtik {

// The saved value of `key` when it lies in [lo, hi]. Otherwise one error line, the key's
// default written back (so the next read is good and says nothing) and returned. With an empty
// range (lo > hi) there is nothing good to read: the default, untouched.
inline std::int32_t ReadInRange(const SavedInt& key, std::int32_t lo, std::int32_t hi) {
    const std::int32_t v = key.get();
    if (lo > hi || (v >= lo && v <= hi)) return lo > hi ? key.fallback : v;
    engine::logError(std::string("Saved \"") + key.key + "\" = " + std::to_string(v) + " is outside " +
                     std::to_string(lo) + ".." + std::to_string(hi) + "; reading " +
                     std::to_string(key.fallback) + " and saving it");
    key.set(key.fallback);
    return key.fallback;
}

// a + b held to the range of a saved integer instead of overflowing.
inline std::int32_t SaturatingAdd(std::int32_t a, std::int64_t b) {
    constexpr std::int64_t lo = std::numeric_limits<std::int32_t>::min();
    constexpr std::int64_t hi = std::numeric_limits<std::int32_t>::max();
    std::int64_t sum = static_cast<std::int64_t>(a) + (b > hi - lo ? hi - lo : b < lo - hi ? lo - hi : b);
    return static_cast<std::int32_t>(sum < lo ? lo : sum > hi ? hi : sum);
}

}  // namespace zavtik
