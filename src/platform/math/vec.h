/*
 * Supplies the small value types that positions, rotations, colours and transforms are computed
 * with. They are plain floats passed mostly by value, with defaults that are usable at once: zero
 * vectors, the identity rotation and matrix, and opaque white. Quaternion turns take unit length
 * for granted, so a quaternion assembled by hand must be normalised first. Multiplication reads
 * right to left for quaternions and matrices alike.
 */
#pragma once
// Vectors, quaternions and colours of the engine model: left-handed, y up, +z forward, +x right.
#include <algorithm>
#include <cmath>

namespace crown {

constexpr float pi = 3.14159265358979323846f;
// Angles cross the interface in degrees; these factors convert them for the radian-based functions
// of <cmath>.
constexpr float degToRad = pi / 180.0f;
constexpr float radToDeg = 180.0f / pi;

struct Vec2 {
    float x = 0, y = 0;
    constexpr Vec2() = default;
    constexpr Vec2(float x_, float y_) : x(x_), y(y_) {}
    constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
    constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
    constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
    constexpr Vec2 operator/(float s) const { return {x / s, y / s}; }
    // Exact float comparison, so two results that differ only by rounding are unequal.
    constexpr bool operator==(const Vec2&) const = default;
    float length() const { return std::sqrt(x * x + y * y); }
};

struct Vec3 {
    float x = 0, y = 0, z = 0;
    constexpr Vec3() = default;
    constexpr Vec3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
    constexpr Vec3 operator+(Vec3 o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vec3 operator-(Vec3 o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Vec3 operator-() const { return {-x, -y, -z}; }
    constexpr Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
    constexpr Vec3 operator/(float s) const { return {x / s, y / s, z / s}; }
    Vec3& operator+=(Vec3 o) {
        x += o.x;
        y += o.y;
        z += o.z;
        return *this;
    }
    Vec3& operator-=(Vec3 o) {
        x -= o.x;
        y -= o.y;
        z -= o.z;
        return *this;
    }
    Vec3& operator*=(float s) {
        x *= s;
        y *= s;
        z *= s;
        return *this;
    }
    constexpr bool operator==(const Vec3&) const = default;

    float length() const { return std::sqrt(x * x + y * y + z * z); }
    // Saves the square root when only zero or a threshold matters; compare it with a squared
    // limit, as 1e-10 stands for a length of 1e-5.
    constexpr float sqrLength() const { return x * x + y * y + z * z; }
    // A vector too short to have a direction normalises to zero.
    Vec3 normalized() const {
        float len = length();
        // The limit keeps a near-zero length out of the division. Callers must expect a zero
        // vector: lookRotation, for one, tests for it.
        return len > 1e-5f ? *this / len : Vec3{};
    }
    static constexpr Vec3 zero() { return {0, 0, 0}; }
    static constexpr Vec3 one() { return {1, 1, 1}; }
    static constexpr Vec3 up() { return {0, 1, 0}; }
    static constexpr Vec3 right() { return {1, 0, 0}; }
    static constexpr Vec3 forward() { return {0, 0, 1}; }
};

constexpr Vec3 operator*(float s, Vec3 v) {
    return v * s;
}
constexpr float dot(Vec3 a, Vec3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
// Order matters, as swapping a and b negates the result. cross(up, forward) = (0, 1, 0) x (0, 0,
// 1) = (1, 0, 0), which is right; lookRotation builds its axes on this.
constexpr Vec3 cross(Vec3 a, Vec3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
// Multiplies component by component, as for a size under a per-axis scale.
constexpr Vec3 scale(Vec3 a, Vec3 b) {
    return {a.x * b.x, a.y * b.y, a.z * b.z};
}
inline float distance(Vec3 a, Vec3 b) {
    return (a - b).length();
}
// The factor is clamped to [0, 1].
inline Vec3 lerp(Vec3 a, Vec3 b, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    return a + (b - a) * t;
}

// (x, y, z) is the turn axis times the sine of half the angle, and w the cosine of that half.
struct Quat {
    float x = 0, y = 0, z = 0, w = 1;
    constexpr Quat() = default;
    constexpr Quat(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
    constexpr bool operator==(const Quat&) const = default;

    static constexpr Quat identity() { return {}; }
    static Quat axisAngle(Vec3 axis, float degrees);
    // Euler angles in degrees, applied as a turn about z, then x, then y.
    static Quat euler(Vec3 degrees);
    static Quat euler(float x, float y, float z) { return euler(Vec3{x, y, z}); }
    // Turns +z towards `forward` keeping +y as near `up` as possible.
    static Quat lookRotation(Vec3 forward, Vec3 up = Vec3::up());
    // Euler angles in degrees, each in [0, 360).
    Vec3 eulerAngles() const;

    // a * b turns by b first, then by a. The order matters unless both share an axis.
    Quat operator*(Quat o) const {
        return {w * o.x + x * o.w + y * o.z - z * o.y, w * o.y - x * o.z + y * o.w + z * o.x,
                w * o.z + x * o.y - y * o.x + z * o.w, w * o.w - x * o.x - y * o.y - z * o.z};
    }
    Vec3 operator*(Vec3 v) const {
        // Rotates without building a matrix, for unit quaternions only. A 90 degree turn about y
        // has u = (0, 0.707, 0) and w = 0.707. For v = (0, 0, 1), t = (1.414, 0, 0), t * w = (1,
        // 0, 0) and cross(u, t) = (0, 0, -1), so forward becomes (1, 0, 0).
        Vec3 u{x, y, z};
        Vec3 t = cross(u, v) * 2.0f;
        return v + t * w + cross(u, t);
    }
    // The conjugate, which equals the inverse only at unit length.
    Quat inverse() const { return {-x, -y, -z, w}; }
    Quat normalized() const {
        float n = std::sqrt(x * x + y * y + z * z + w * w);
        // An all-zero quaternion has no direction and becomes the identity.
        return n > 0 ? Quat{x / n, y / n, z / n, w / n} : Quat{};
    }
};

// Normalised linear interpolation; the factor is clamped to [0, 1].
Quat lerp(Quat a, Quat b, float t);

struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_ = 1) : r(r_), g(g_), b(b_), a(a_) {}
    constexpr bool operator==(const Color&) const = default;
    static constexpr Color white() { return {1, 1, 1, 1}; }
    static constexpr Color black() { return {0, 0, 0, 1}; }
    static constexpr Color red() { return {1, 0, 0, 1}; }
    static constexpr Color clear() { return {0, 0, 0, 0}; }
};

// Column-major 4x4 matrix for transforms and projections; m[col][row].
struct Mat4 {
    // Each inner brace is a column, so the translation sits in m[3][0] to m[3][2].
    float m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    static Mat4 trs(Vec3 position, Quat rotation, Vec3 scale);
    Mat4 operator*(const Mat4& o) const;
    Vec3 transformPoint(Vec3 p) const;
    Vec3 transformVector(Vec3 v) const;
    // Full homogeneous transform: returns (x, y, z) / w, and w through `wOut`.
    Vec3 transformHomogeneous(Vec3 p, float* wOut = nullptr) const;
    Mat4 inverse() const;
};

}  // namespace crown
