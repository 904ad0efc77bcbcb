#pragma once
// Writes frames as PNG files.
#include <cstdint>
#include <string>
#include <vector>

namespace crown {

// `rgb` holds width x height pixels of three bytes, rows from the top. False with a reason on failure.
bool writePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb, std::string& error);

}  // namespace crown
