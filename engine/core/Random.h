#pragma once
#include <cstdint>
#include <limits>
#include <random>

namespace engine {

// The one generator behind everything random in the game, so a seed replays a run. The engine's bit
// stream is fixed by the language standard, but the standard library's distributions are not, so
// the mapping from bits to ranges is our own: the same seed gives the same numbers with any library.
class Random {
public:
    explicit Random(uint64_t seed = 20261222) : gen_(seed), seed_(seed) {}
    void reseed(uint64_t seed) { gen_.seed(seed); seed_ = seed; }
    uint64_t seed() const { return seed_; }
    // [0, 1): the top 24 bits, which a float holds exactly.
    float value() { return static_cast<float>(gen_() >> 40) * (1.0f / 16777216.0f); }
    // [min, max); min when the range is empty.
    float range(float minInclusive, float maxInclusive) {
        if (maxInclusive <= minInclusive) return minInclusive;
        const float v = minInclusive + (maxInclusive - minInclusive) * value();
        return v < maxInclusive ? v : minInclusive;  // rounding may land on max for wide ranges
    }
    // Integer in [minInclusive, maxExclusive); returns min when the range is empty. Draws that would
    // favour the low values of the range are thrown away, so every value is equally likely.
    int range(int minInclusive, int maxExclusive) {
        if (maxExclusive <= minInclusive) return minInclusive;
        const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(maxExclusive) - minInclusive);
        const uint64_t limit = std::numeric_limits<uint64_t>::max() - std::numeric_limits<uint64_t>::max() % span;
        uint64_t x = gen_();
        while (x >= limit) x = gen_();
        return static_cast<int>(static_cast<int64_t>(minInclusive) + static_cast<int64_t>(x % span));
    }

private:
    std::mt19937_64 gen_;
    uint64_t seed_;
};

}  // namespace engine
