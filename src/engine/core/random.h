#pragma once
// A random generator: the world keeps the one its game draws from (World::random()).
#include <cstdint>
#include <random>

namespace engine {

class Random {
public:
    Random();
    void seed(std::uint64_t s) { gen_.seed(s); }
    // [minInclusive, maxExclusive); returns minInclusive when the range is empty.
    int range(int minInclusive, int maxExclusive);
    // [minInclusive, maxInclusive]
    float range(float minInclusive, float maxInclusive);
    float value() { return range(0.0f, 1.0f); }
    std::mt19937_64& generator() { return gen_; }

private:
    std::mt19937_64 gen_;
};

}  // namespace engine
