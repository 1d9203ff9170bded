#pragma once
#include <cstdint>
#include <random>

namespace cs {

/// The seeded random source: a run is reproducible from its seed.
class Random {
public:
    explicit Random(std::uint64_t seed = 1) : engine_(seed) {}
    void Seed(std::uint64_t seed) { engine_.seed(seed); }
    /// Uniform integer in [minInclusive, maxInclusive]; returns minInclusive for an empty range.
    int RangeInclusive(int minInclusive, int maxInclusive);
    /// Uniform float in [min, max].
    float Range(float min, float max);
    /// Uniform float in [0, 1].
    float Value() { return Range(0.0f, 1.0f); }

private:
    std::mt19937_64 engine_;
};

}  // namespace cs
