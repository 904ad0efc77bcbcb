#pragma once
// Smaller copies of a texture for drawing it small, made on the CPU: a software GL driver would first compile
// a shader of its own for every pixel format, which costs more at start-up than the filtering itself.
#include <cstdint>
#include <vector>

namespace crown {

struct MipLevel {
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;
};

// Levels below the full-size one, each half the size of the one before, down to 1 x 1. With four channels
// the colour is averaged by alpha, so clear pixels do not darken the edges of what is drawn.
std::vector<MipLevel> makeMipLevels(const uint8_t* pixels, int width, int height, int channels);

}  // namespace crown
