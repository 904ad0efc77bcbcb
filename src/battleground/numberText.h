#pragma once
// Numbers as the unit buttons and the shop show them.
#include <charconv>
#include <cmath>
#include <string>

namespace battleground {

// Whole numbers without a fraction ("38"), others as short as they read back ("2.5").
inline std::string plainNumber(float value) {
    if (std::isfinite(value) && value == std::round(value) && std::fabs(value) < 1e9f)
        return std::to_string(static_cast<long long>(value));
    char text[32];
    auto [end, ec] = std::to_chars(text, text + sizeof text, value);
    return ec == std::errc{} ? std::string(text, end) : std::string("0");
}

}  // namespace battleground
