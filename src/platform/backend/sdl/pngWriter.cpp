#include "platform/backend/sdl/pngWriter.h"

// The one translation unit that holds the PNG encoder; its own code is not held to our warnings.
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wall"
#pragma GCC diagnostic ignored "-Wextra"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

#include <fstream>

namespace crown {

bool writePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb, std::string& error) {
    if (width <= 0 || height <= 0 || rgb.size() < static_cast<size_t>(width) * height * 3) {
        error = "no frame to write to " + path;
        return false;
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) {
        error = "cannot write " + path;
        return false;
    }
    auto sink = [](void* context, void* data, int size) {
        static_cast<std::ofstream*>(context)->write(static_cast<const char*>(data), size);
    };
    int ok = stbi_write_png_to_func(sink, &out, width, height, 3, rgb.data(), width * 3);
    out.close();
    if (!ok || !out) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

}  // namespace crown
