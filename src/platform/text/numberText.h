#pragma once
// Numbers as the game writes them in labels and log lines.
#include <string>

namespace crown {

// A float's default text form: up to seven significant digits, no trailing zeros (14.3, 2.016667, 5).
std::string floatText(float value);
inline std::string floatText(double value) {
    return floatText(static_cast<float>(value));
}

// "{0:00}": at least two digits, padded with zeros (7 -> "07", 123 -> "123", -5 -> "-05").
std::string twoDigits(int value);
// The same format for a float: rounded to a whole number first, halves away from zero.
std::string twoDigits(float value);

}  // namespace crown
