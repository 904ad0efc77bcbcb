#pragma once
// Hashing for maps keyed by texts that are looked up by views of texts, so that a look-up builds no string.
#include <cstddef>
#include <functional>
#include <string_view>

namespace crown {

struct TextHash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};

}  // namespace crown
