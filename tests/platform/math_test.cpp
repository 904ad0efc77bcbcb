// Rotation conventions of the engine model: left-handed, y up, +z forward, Euler angles applied z, x, y.
#include <gtest/gtest.h>

#include <string>

#include "platform/math/vec.h"

namespace crown {
namespace {

// Absolute slack per component, not relative to its size. Angles read back in degrees get 1e-2f
// instead, because an error of 1e-4 radians is already about 0.006 degrees.
constexpr float tolerance = 1e-4f;

// Uses EXPECT, so a wrong vector reports each component that is off. A failure points into this
// helper, which is why the table loops set SCOPED_TRACE before calling it.
void expectNear(Vec3 actual, Vec3 expected, float tol = tolerance) {
    EXPECT_NEAR(actual.x, expected.x, tol) << "x";
    EXPECT_NEAR(actual.y, expected.y, tol) << "y";
    EXPECT_NEAR(actual.z, expected.z, tol) << "z";
}

// Two quaternions give the same turn when they are equal up to sign.
bool sameRotation(Quat a, Quat b) {
    // For unit quaternions this is the cosine of half the angle between the two turns: 1 or -1 for
    // the same turn, about 0.707 for turns 90 degrees apart. A quaternion that isn't of unit
    // length fails here too, unless the other one's length makes up for it.
    float d = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    // The cosine is flat near 1, so turns up to about 1.6 degrees apart still count as the same.
    // Tests that need finer angles compare components as well.
    return std::fabs(std::fabs(d) - 1.0f) < 1e-4f;
}

struct TurnCase {
    const char* name;
    Vec3 euler;
    Vec3 input;
    Vec3 expected;
};

// The two order cases are chosen so that the wrong order gives another axis. With yaw before
// pitch, forward would go to right and stay there; with pitch before roll, right would end as up.
const TurnCase turnCases[] = {
    {"PositiveYawTakesForwardToRight", {0, 90, 0}, Vec3::forward(), Vec3::right()},
    {"PositiveYawTakesRightToBack", {0, 90, 0}, Vec3::right(), -Vec3::forward()},
    {"NegativeYawTakesForwardToLeft", {0, -90, 0}, Vec3::forward(), -Vec3::right()},
    {"PositivePitchTakesForwardDown", {90, 0, 0}, Vec3::forward(), -Vec3::up()},
    {"PositiveRollTakesRightUp", {0, 0, 90}, Vec3::right(), Vec3::up()},
    // Pitch before yaw: forward goes down first and yaw leaves down alone.
    {"PitchIsAppliedBeforeYaw", {90, 90, 0}, Vec3::forward(), -Vec3::up()},
    // Roll before pitch: right goes up first, then the pitch takes up to forward.
    {"RollIsAppliedBeforePitch", {90, 0, 90}, Vec3::right(), Vec3::forward()},
    {"YawOf45SplitsForwardAndRight", {0, 45, 0}, Vec3::forward(), Vec3{0.70710678f, 0, 0.70710678f}},
};

TEST(MathRotation, EulerTurnsFollowTheConventions) {
    for (const TurnCase& c : turnCases) {
        SCOPED_TRACE(c.name);
        expectNear(Quat::euler(c.euler) * c.input, c.expected);
    }
}

TEST(MathRotation, AxisAngleAboutUpTurnsClockwiseSeenFromAbove) {
    expectNear(Quat::axisAngle(Vec3::up(), 90) * Vec3::forward(), Vec3::right());
    // The axis has length 5, so this holds only if axisAngle normalises it; the sine part would
    // otherwise be five times too large.
    expectNear(Quat::axisAngle(Vec3{0, 5, 0}, 180) * Vec3::forward(), -Vec3::forward());
}

TEST(MathRotation, ProductAppliesTheRightFactorFirst) {
    Quat yaw = Quat::euler(0, 90, 0), pitch = Quat::euler(90, 0, 0);
    // Read from the right: pitch takes forward down, and yaw turns about that same vertical line,
    // so down stays.
    expectNear((yaw * pitch) * Vec3::forward(), -Vec3::up());
    // Yaw first takes forward to right, which is the pitch axis, so the pitch changes nothing.
    expectNear((pitch * yaw) * Vec3::forward(), Vec3::right());
}

struct EulerCase {
    const char* name;
    Vec3 written;
    Vec3 readBack;  // for gimbal cases only x is fixed; the turn itself is compared
    bool gimbal;
};

// Read-back has one form per turn: pitch 120 comes back as 60 with yaw and roll 180, and 725 comes
// back as 725 - 720 = 5. The tiny negative yaw is the rounding case: -1e-6f + 360 is exactly 360
// in float, which the half-open range excludes.
const EulerCase eulerCases[] = {
    {"Identity", {0, 0, 0}, {0, 0, 0}, false},
    {"PlainAngles", {10, 20, 30}, {10, 20, 30}, false},
    {"NegativesWrapUp", {-30, -90, -10}, {330, 270, 350}, false},
    {"FullTurnsWrapDown", {370, 725, 360}, {10, 5, 0}, false},
    {"TinyNegativeStaysBelow360", {0, -1e-6f, 0}, {0, 0, 0}, false},
    {"YawOnly", {0, 180, 0}, {0, 180, 0}, false},
    {"SteepPitch", {80, 200, 45}, {80, 200, 45}, false},
    {"PitchPastVerticalReadsAsFlippedYawAndRoll", {120, 0, 0}, {60, 180, 180}, false},
    {"StraightDown", {90, 30, 0}, {90, 30, 0}, true},
    {"StraightDownWithRoll", {90, 30, 20}, {90, 0, 0}, true},
    {"StraightUp", {-90, 45, 10}, {270, 0, 0}, true},
    {"StraightUpWrittenAs270", {270, 0, 0}, {270, 0, 0}, true},
};

TEST(MathEuler, ReadBackLiesInRangeAndGivesTheSameTurn) {
    for (const EulerCase& c : eulerCases) {
        SCOPED_TRACE(c.name);
        Quat q = Quat::euler(c.written);
        Vec3 e = q.eulerAngles();
        for (float angle : {e.x, e.y, e.z}) {
            EXPECT_GE(angle, 0.0f);
            EXPECT_LT(angle, 360.0f);
        }
        // Checked for the gimbal cases too, where yaw and roll share an axis and can't be told
        // apart. Straight down, yaw 30 with roll 20 is the same turn as yaw 10 with no roll, so
        // any split that gives this turn is accepted.
        EXPECT_TRUE(sameRotation(Quat::euler(e), q)) << e.x << ", " << e.y << ", " << e.z;
        if (c.gimbal) {
            EXPECT_NEAR(e.x, c.readBack.x, 1e-2f);
        } else {
            // Near 0/360 the read-back may land on either side of the seam.
            auto seamless = [](float a, float b) { return std::fabs(std::remainder(a - b, 360.0f)); };
            // The remainder lies between -180 and 180, so 359.999 against 0 differs by 0.001 and
            // not by nearly 360.
            EXPECT_LT(seamless(e.x, c.readBack.x), 1e-2f) << e.x;
            EXPECT_LT(seamless(e.y, c.readBack.y), 1e-2f) << e.y;
            EXPECT_LT(seamless(e.z, c.readBack.z), 1e-2f) << e.z;
        }
    }
}

// Walks 9 pitches, 10 yaws and 5 rolls, 450 turns in all, including pitches of exactly 90 and -90.
// ASSERT ends the test at the first bad turn instead of printing hundreds of them.
TEST(MathEuler, ReadBackOfAGridOfTurnsRoundTrips) {
    for (float x = -180; x <= 180; x += 45)
        for (float y = -180; y <= 360; y += 60)
            for (float z = -90; z <= 270; z += 90) {
                Quat q = Quat::euler(x, y, z);
                Vec3 e = q.eulerAngles();
                ASSERT_TRUE(sameRotation(Quat::euler(e), q)) << x << " " << y << " " << z;
                ASSERT_TRUE(e.x >= 0 && e.x < 360 && e.y >= 0 && e.y < 360 && e.z >= 0 && e.z < 360);
            }
}

struct LookCase {
    const char* name;
    Vec3 forward;
    Vec3 expectedEuler;  // ignored when looking straight up or down
    bool vertical;
};

// The vectors of length 2 and 3 need lookRotation to accept a direction that isn't of unit length.
// For (-1, 1, -1) the climb is atan(1 / sqrt 2) = 35.2644 degrees; looking up is negative pitch,
// hence 360 - 35.2644 = 324.7356, and the yaw is 180 + 45 = 225.
const LookCase lookCases[] = {
    {"Forward", {0, 0, 1}, {0, 0, 0}, false},
    {"Right", {3, 0, 0}, {0, 90, 0}, false},
    {"Back", {0, 0, -1}, {0, 180, 0}, false},
    {"Left", {-1, 0, 0}, {0, 270, 0}, false},
    {"DownAndForward", {0, -1, 1}, {45, 0, 0}, false},
    {"UpAndLeftBack", {-1, 1, -1}, {324.7356f, 225, 0}, false},
    {"StraightUp", {0, 2, 0}, {}, true},
    {"StraightDown", {0, -1, 0}, {}, true},
};

TEST(MathLookRotation, TurnsForwardToTheTargetAndKeepsUpRight) {
    for (const LookCase& c : lookCases) {
        SCOPED_TRACE(c.name);
        Quat q = Quat::lookRotation(c.forward);
        Vec3 f = q * Vec3::forward(), u = q * Vec3::up(), r = q * Vec3::right();
        expectNear(f, c.forward.normalized());
        EXPECT_NEAR(dot(u, f), 0, tolerance);
        EXPECT_NEAR(dot(r, f), 0, tolerance);
        // Perpendicular axes could still form a mirrored set; the cross product also fixes the
        // handedness.
        expectNear(cross(u, f), r);  // left-handed: up x forward = right
        // Looking straight up or down leaves the turned up vector level, so u.y is 0, and no yaw
        // is preferred. Only the checks above apply then.
        if (c.vertical) continue;
        EXPECT_NEAR(r.y, 0, tolerance) << "no roll";
        EXPECT_GT(u.y, 0) << "up stays up";
        expectNear(q.eulerAngles(), c.expectedEuler, 1e-2f);
    }
}

TEST(MathLookRotation, UsesTheGivenUp) {
    // Up is turned a quarter about the view axis while forward stays, so a version that ignored
    // the second argument would fail on the next line.
    Quat q = Quat::lookRotation(Vec3::forward(), Vec3::right());
    expectNear(q * Vec3::up(), Vec3::right());
    expectNear(q * Vec3::forward(), Vec3::forward());
}

TEST(MathLerp, QuaternionFactorIsClampedAndResultIsUnit) {
    Quat a = Quat::identity(), b = Quat::euler(0, 90, 0);
    EXPECT_TRUE(sameRotation(lerp(a, b, -1), a));
    EXPECT_TRUE(sameRotation(lerp(a, b, 0), a));
    EXPECT_TRUE(sameRotation(lerp(a, b, 1), b));
    EXPECT_TRUE(sameRotation(lerp(a, b, 3), b));
    Quat half = lerp(a, b, 0.5f);
    // The plain average of these two quaternions has length cos 22.5 = 0.924, so the result must
    // be normalised after blending.
    EXPECT_NEAR(half.x * half.x + half.y * half.y + half.z * half.z + half.w * half.w, 1, tolerance);
    EXPECT_NEAR(half.eulerAngles().y, 45, 1e-2f);
}

TEST(MathLerp, QuaternionTakesTheShortWayRound) {
    Quat a = Quat::euler(0, 10, 0), b = Quat::euler(0, 350, 0);
    // The same turn as b with the opposite sign. One of the two targets has a negative dot product
    // with a, so lerp has to flip a sign to take the short way: 10 and 350 meet at 0, while the
    // long way round would meet at 180.
    Quat negated{-b.x, -b.y, -b.z, -b.w};
    for (Quat target : {b, negated}) {
        Vec3 e = lerp(a, target, 0.5f).eulerAngles();
        EXPECT_LT(std::fabs(std::remainder(e.y, 360.0f)), 1e-2f) << e.y;
    }
}

TEST(MathLerp, VectorFactorIsClamped) {
    Vec3 a{0, 0, 0}, b{2, 4, -6};
    expectNear(lerp(a, b, -0.5f), a);
    expectNear(lerp(a, b, 0.25f), {0.5f, 1, -1.5f});
    expectNear(lerp(a, b, 7), b);
}

TEST(MathMatrix, TrsMatchesTheTurnAndInverseUndoesIt) {
    // Uneven scale with a negative z mirrors the space, so an inverse that only transposed the
    // turn part would fail.
    Vec3 position{3, -2, 5}, scl{2, 0.5f, -3};
    Quat rotation = Quat::euler(30, 120, -45);
    Mat4 m = Mat4::trs(position, rotation, scl);
    Mat4 inv = m.inverse();
    for (Vec3 p : {Vec3{0, 0, 0}, Vec3{1, 2, 3}, Vec3{-4, 0.5f, 9}}) {
        // The order is scale, then turn, then move; with uneven scale, swapping the first two
        // gives other points.
        expectNear(m.transformPoint(p), position + rotation * scale(p, scl));
        expectNear(inv.transformPoint(m.transformPoint(p)), p);
        // A vector gets scale and turn but not the position.
        expectNear(m.transformVector(p), rotation * scale(p, scl));
    }
    Mat4 product = m * inv;
    // Compares all sixteen elements. The identity is its own transpose, so the order of the two
    // indices doesn't affect the outcome.
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) EXPECT_NEAR(product.m[c][r], c == r ? 1 : 0, tolerance);
}

}  // namespace
}  // namespace crown
