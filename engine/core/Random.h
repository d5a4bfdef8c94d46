#pragma once
#include <cstdint>
#include <random>

namespace engine {

// The one generator behind everything random in the game, so a seed replays a run.
class Random {
public:
    explicit Random(uint64_t seed = 20261222) : gen_(seed), seed_(seed) {}
    void reseed(uint64_t seed) { gen_.seed(seed); seed_ = seed; }
    uint64_t seed() const { return seed_; }
    float value() { return std::uniform_real_distribution<float>(0.0f, 1.0f)(gen_); }  // [0, 1)
    float range(float minInclusive, float maxInclusive) {
        if (maxInclusive <= minInclusive) return minInclusive;
        return std::uniform_real_distribution<float>(minInclusive, maxInclusive)(gen_);
    }
    // Integer in [minInclusive, maxExclusive); returns min when the range is empty.
    int range(int minInclusive, int maxExclusive) {
        if (maxExclusive <= minInclusive) return minInclusive;
        return std::uniform_int_distribution<int>(minInclusive, maxExclusive - 1)(gen_);
    }

private:
    std::mt19937_64 gen_;
    uint64_t seed_;
};

}  // namespace engine
