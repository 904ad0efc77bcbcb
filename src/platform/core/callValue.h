#pragma once
// The values an operation can be called with by value rather than from a binding's text: the arguments of remote
// calls and the entries of state streams. One kind per alternative, in the variant's order.
#include <cstdint>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "platform/math/vec.h"

namespace crown {

enum class ValueKind : uint8_t { Bool, Int, Float, String, Vector, Rotation, IntArray };

using CallValue = std::variant<bool, int32_t, float, std::string, Vec3, Quat, std::vector<int32_t>>;

inline ValueKind kindOf(const CallValue& value) {
    return static_cast<ValueKind>(value.index());
}

// "bool", "int", "float", "string", "vector", "rotation", "int array".
const char* valueKindName(ValueKind kind);

// The text a log line shows a value as: true, 12, 0.5, "text", (1, 2, 3), (0, 0, 0, 1), [1, 2].
std::string describeValue(const CallValue& value);

namespace detail {

// The stored type of a parameter or stream entry of C++ type A, and its kind.
template <class A>
struct ValueOf;
template <>
struct ValueOf<bool> {
    using Stored = bool;
    static constexpr ValueKind kind = ValueKind::Bool;
};
template <>
struct ValueOf<int32_t> {
    using Stored = int32_t;
    static constexpr ValueKind kind = ValueKind::Int;
};
template <>
struct ValueOf<float> {
    using Stored = float;
    static constexpr ValueKind kind = ValueKind::Float;
};
template <>
struct ValueOf<std::string> {
    using Stored = std::string;
    static constexpr ValueKind kind = ValueKind::String;
};
template <>
struct ValueOf<Vec3> {
    using Stored = Vec3;
    static constexpr ValueKind kind = ValueKind::Vector;
};
template <>
struct ValueOf<Quat> {
    using Stored = Quat;
    static constexpr ValueKind kind = ValueKind::Rotation;
};
template <>
struct ValueOf<std::vector<int32_t>> {
    using Stored = std::vector<int32_t>;
    static constexpr ValueKind kind = ValueKind::IntArray;
};

template <class A>
concept CallArgument = requires {
    ValueOf<std::remove_cvref_t<A>>::kind;
};

}  // namespace detail

}  // namespace crown
