/*
 * Draws uniform numbers from the seeded engine, shared by both methods.
 */
#include "platform/services/Random.hpp"

namespace cs {

int Random::RangeInclusive(int minInclusive, int maxInclusive) {
    // An empty range draws nothing, so the engine's sequence does not move on.
    if (maxInclusive <= minInclusive) return minInclusive;
    return std::uniform_int_distribution<int>(minInclusive, maxInclusive)(engine_);
}

float Random::Range(float min, float max) {
    if (max <= min) return min;
    return std::uniform_real_distribution<float>(min, max)(engine_);
}

}  // namespace cs
