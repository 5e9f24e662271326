#include "engine/core/random.h"

namespace engine {

Random::Random() : gen_(std::random_device{}()) {}

int Random::range(int minInclusive, int maxExclusive) {
    if (maxExclusive <= minInclusive) return minInclusive;
    std::uniform_int_distribution<int> d(minInclusive, maxExclusive - 1);
    return d(gen_);
}

float Random::range(float minInclusive, float maxInclusive) {
    if (maxInclusive <= minInclusive) return minInclusive;
    // uniform_real_distribution excludes the top; stretch by one ulp so both ends are reachable.
    std::uniform_real_distribution<double> d(0.0, std::nextafter(1.0, 2.0));
    double t = d(gen_);
    if (t > 1.0) t = 1.0;
    return static_cast<float>(minInclusive + (maxInclusive - minInclusive) * t);
}

}  // namespace engine
