#include "platform/random/random.h"

#include <algorithm>

namespace crown {
namespace {

uint64_t splitmix(uint64_t& x) {
    uint64_t z = (x += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

uint64_t rotl(uint64_t x, int k) {
    return (x << k) | (x >> (64 - k));
}

}  // namespace

Random::Random(uint64_t seedValue) {
    seed(seedValue);
}

void Random::seed(uint64_t seedValue) {
    uint64_t x = seedValue;
    for (auto& word : s) word = splitmix(x);
}

uint64_t Random::next() {
    // xoshiro256**
    uint64_t result = rotl(s[1] * 5, 7) * 9;
    uint64_t t = s[1] << 17;
    s[2] ^= s[0];
    s[3] ^= s[1];
    s[1] ^= s[2];
    s[0] ^= s[3];
    s[2] ^= t;
    s[3] = rotl(s[3], 45);
    return result;
}

float Random::value() {
    // 24 bits over 2^24 - 1 steps, so both 0 and 1 can come up.
    constexpr uint32_t steps = (1u << 24) - 1;
    return static_cast<float>(static_cast<uint32_t>(next() >> 40)) / static_cast<float>(steps);
}

float Random::range(float low, float high) {
    // Rounding can carry low + (high - low) a step past high; the ends are part of the range, nothing beyond.
    float v = low + (high - low) * value();
    return std::clamp(v, std::min(low, high), std::max(low, high));
}

int Random::range(int low, int high) {
    if (high <= low) return low;
    uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(high) - low);
    // Rejection keeps the draw uniform for spans that do not divide 2^64.
    uint64_t limit = UINT64_MAX - UINT64_MAX % span;
    uint64_t r;
    do r = next();
    while (r >= limit);
    return static_cast<int>(low + static_cast<int64_t>(r % span));
}

}  // namespace crown
