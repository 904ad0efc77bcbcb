#pragma once
// The game's one seedable random source.
#include <cstdint>

namespace crown {

class Random {
public:
    explicit Random(uint64_t seed = 0x5eedc0ffee);
    void seed(uint64_t seed);

    // A float in [0, 1], both ends included.
    float value();
    // A float in [low, high], both ends included.
    float range(float low, float high);
    // An integer in [low, high): the upper end is excluded; gives `low` when the range is empty.
    int range(int low, int high);

    uint64_t next();

private:
    uint64_t s[4];
};

}  // namespace crown
