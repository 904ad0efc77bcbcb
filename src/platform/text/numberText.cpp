#include "platform/text/numberText.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace crown {

std::string floatText(float value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%.7G", static_cast<double>(value));
    std::string text = buffer;
    // %G keeps no trailing zeros but may write "-0"; the game shows plain 0.
    if (text == "-0") text = "0";
    // Exponents are written E+07 / E-05, two digits at least, as %G already does.
    return text;
}

std::string twoDigits(int value) {
    char buffer[24];
    if (value < 0)
        std::snprintf(buffer, sizeof buffer, "-%02lld", -static_cast<long long>(value));
    else
        std::snprintf(buffer, sizeof buffer, "%02d", value);
    return buffer;
}

std::string twoDigits(float value) {
    double rounded = std::round(static_cast<double>(value));  // halves away from zero
    if (rounded == 0) return "00";
    if (std::fabs(rounded) > 2e9) {
        char buffer[48];
        std::snprintf(buffer, sizeof buffer, "%.0f", rounded);
        return buffer;
    }
    return twoDigits(static_cast<int>(rounded));
}

}  // namespace crown
