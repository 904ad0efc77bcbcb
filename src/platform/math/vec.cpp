/*
 * Holds the heavier rotation and matrix work behind the vector types. Rotations are built from an
 * axis, Euler angles or a view direction, and can be read back as Euler angles. Matrices are
 * stored by column, so a product applies its right-hand factor first, and an inverse comes from
 * row elimination.
 */
#include "platform/math/vec.h"

namespace crown {
namespace {

// Brings an angle into [0, 360): 725 gives 5 and -90 gives 270.
float wrapDegrees(float degrees) {
    float d = std::fmod(degrees, 360.0f);
    // fmod keeps the sign of its input. Adding 360 to a tiny negative such as -0.000001 rounds to
    // exactly 360 in float, which the next test turns into 0.
    if (d < 0) d += 360.0f;
    // fmod can land a hair below 360 on its way back from a negative angle.
    if (d >= 360.0f) d -= 360.0f;
    return d;
}

// The three vectors must be unit length, mutually perpendicular and ordered so that cross(up,
// forward) is right. The branches pick a large quaternion component to divide by, as dividing by
// one near zero would magnify rounding errors.
Quat fromBasis(Vec3 right, Vec3 up, Vec3 forward) {
    // Rotation matrix with the basis vectors as columns.
    float m00 = right.x, m01 = up.x, m02 = forward.x;
    float m10 = right.y, m11 = up.y, m12 = forward.y;
    float m20 = right.z, m21 = up.z, m22 = forward.z;
    float trace = m00 + m11 + m22;
    Quat q;
    // Here s is four times w. The identity has trace 3, so s = 4 and q = (0, 0, 0, 1).
    if (trace > 0) {
        float s = std::sqrt(trace + 1.0f) * 2.0f;
        q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
    } else if (m00 > m11 && m00 > m22) {
        float s = std::sqrt(1.0f + m00 - m11 - m22) * 2.0f;
        q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
    } else if (m11 > m22) {
        // A half turn about y has m11 = 1 and m00 = m22 = -1: the trace is -1, s = 4 and q = (0,
        // 1, 0, 0).
        float s = std::sqrt(1.0f + m11 - m00 - m22) * 2.0f;
        q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
    } else {
        float s = std::sqrt(1.0f + m22 - m00 - m11) * 2.0f;
        q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
    }
    return q.normalized();
}

}  // namespace

Quat Quat::axisAngle(Vec3 axis, float degrees) {
    Vec3 a = axis.normalized();
    float half = degrees * degToRad * 0.5f;
    float s = std::sin(half);
    return {a.x * s, a.y * s, a.z * s, std::cos(half)};
}

Quat Quat::euler(Vec3 d) {
    // z first, then x, then y: q = qy * qx * qz.
    return axisAngle(Vec3::up(), d.y) * axisAngle(Vec3::right(), d.x) * axisAngle(Vec3::forward(), d.z);
}

Quat Quat::lookRotation(Vec3 forward, Vec3 up) {
    Vec3 f = forward.normalized();
    if (f.sqrLength() == 0) return {};
    Vec3 r = cross(up, f);
    if (r.sqrLength() < 1e-10f) {
        // Looking straight along `up`: any right vector perpendicular to forward will do.
        r = cross(Vec3::forward(), f);
        // Reached when `up` and `forward` both lie along z, where the cross product above vanishes
        // too.
        if (r.sqrLength() < 1e-10f) r = Vec3::right();
    }
    r = r.normalized();
    // Already unit length, since f and r are perpendicular unit vectors.
    Vec3 u = cross(f, r);
    return fromBasis(r, u, f);
}

Vec3 Quat::eulerAngles() const {
    Vec3 r = *this * Vec3::right();
    Vec3 u = *this * Vec3::up();
    Vec3 f = *this * Vec3::forward();
    // Rows of the rotation matrix M = Ry * Rx * Rz, read from its columns r, u, f.
    float m12 = f.y, m10 = r.y, m11 = u.y, m02 = f.x, m22 = f.z, m00 = r.x, m20 = r.z;
    float sx = std::clamp(-m12, -1.0f, 1.0f);
    // atan2 rather than asin: asin loses a few hundredths of a degree next to straight up or down.
    float ex = std::atan2(sx, std::sqrt(m02 * m02 + m22 * m22));
    float ey, ez;
    // Within about a quarter degree of straight up or down, y and z turn about nearly the same
    // axis and cannot be told apart. The whole turn then goes into y, and z is 0.
    if (std::fabs(sx) < 0.99999f) {
        ey = std::atan2(m02, m22);
        ez = std::atan2(m10, m11);
    } else {
        ey = std::atan2(-m20, m00);
        ez = 0;
    }
    return {wrapDegrees(ex * radToDeg), wrapDegrees(ey * radToDeg), wrapDegrees(ez * radToDeg)};
}

Quat lerp(Quat a, Quat b, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    // Take the short way round.
    float d = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    // q and -q are the same rotation, so a negative dot product flips b.
    float sign = d < 0 ? -1.0f : 1.0f;
    Quat q{a.x + (b.x * sign - a.x) * t, a.y + (b.y * sign - a.y) * t, a.z + (b.z * sign - a.z) * t,
           a.w + (b.w * sign - a.w) * t};
    return q.normalized();
}

// Scales first, then rotates, then moves: the first three columns are the rotated axes times their
// scale, the fourth is the position.
Mat4 Mat4::trs(Vec3 p, Quat q, Vec3 s) {
    Mat4 out;
    Vec3 r = q * Vec3::right() * s.x;
    Vec3 u = q * Vec3::up() * s.y;
    Vec3 f = q * Vec3::forward() * s.z;
    out.m[0][0] = r.x, out.m[0][1] = r.y, out.m[0][2] = r.z, out.m[0][3] = 0;
    out.m[1][0] = u.x, out.m[1][1] = u.y, out.m[1][2] = u.z, out.m[1][3] = 0;
    out.m[2][0] = f.x, out.m[2][1] = f.y, out.m[2][2] = f.z, out.m[2][3] = 0;
    out.m[3][0] = p.x, out.m[3][1] = p.y, out.m[3][2] = p.z, out.m[3][3] = 1;
    return out;
}

Mat4 Mat4::operator*(const Mat4& o) const {
    Mat4 out;
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) {
            float sum = 0;
            for (int k = 0; k < 4; ++k) sum += m[k][r] * o.m[c][k];
            out.m[c][r] = sum;
        }
    return out;
}

// Takes the bottom row as 0, 0, 0, 1; a projection needs transformHomogeneous.
Vec3 Mat4::transformPoint(Vec3 p) const {
    return {m[0][0] * p.x + m[1][0] * p.y + m[2][0] * p.z + m[3][0],
            m[0][1] * p.x + m[1][1] * p.y + m[2][1] * p.z + m[3][1],
            m[0][2] * p.x + m[1][2] * p.y + m[2][2] * p.z + m[3][2]};
}

Vec3 Mat4::transformVector(Vec3 v) const {
    return {m[0][0] * v.x + m[1][0] * v.y + m[2][0] * v.z, m[0][1] * v.x + m[1][1] * v.y + m[2][1] * v.z,
            m[0][2] * v.x + m[1][2] * v.y + m[2][2] * v.z};
}

Vec3 Mat4::transformHomogeneous(Vec3 p, float* wOut) const {
    Vec3 v = transformPoint(p);
    float w = m[0][3] * p.x + m[1][3] * p.y + m[2][3] * p.z + m[3][3];
    if (wOut) *wOut = w;
    // With w = 0 the undivided point comes back, and only `wOut` tells the caller.
    return w != 0 ? v / w : v;
}

Mat4 Mat4::inverse() const {
    // Gauss-Jordan on a copy; a singular matrix gives the identity.
    float a[4][8];
    // Left half: this matrix, turned from m[col][row] into rows. Right half: the identity, which
    // becomes the inverse.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            a[r][c] = m[c][r];
            a[r][c + 4] = r == c ? 1.0f : 0.0f;
        }
    for (int col = 0; col < 4; ++col) {
        int pivot = col;
        // The largest remaining entry becomes the pivot, which avoids dividing by zero or by a
        // tiny value.
        for (int r = col + 1; r < 4; ++r)
            if (std::fabs(a[r][col]) > std::fabs(a[pivot][col])) pivot = r;
        if (std::fabs(a[pivot][col]) < 1e-12f) return Mat4{};
        if (pivot != col)
            for (int c = 0; c < 8; ++c) std::swap(a[col][c], a[pivot][c]);
        float inv = 1.0f / a[col][col];
        for (int c = 0; c < 8; ++c) a[col][c] *= inv;
        // Clears the column above the pivot as well as below, so no back substitution is needed.
        for (int r = 0; r < 4; ++r) {
            if (r == col) continue;
            float f = a[r][col];
            if (f == 0) continue;
            for (int c = 0; c < 8; ++c) a[r][c] -= f * a[col][c];
        }
    }
    Mat4 out;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) out.m[c][r] = a[r][c + 4];
    return out;
}

}  // namespace crown
