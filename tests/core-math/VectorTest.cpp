/*
 * Checks the vector types against small hand-worked numbers such as 3-4-5 triangles. Besides plain
 * results, the tests pin down the edge rules that callers can lean on: vectors too short or
 * already of unit length pass through normalize unchanged, a failed line intersection leaves its
 * outputs alone, and a cross product may write into one of its operands. Checks that a value
 * stayed untouched compare bits where an ordinary float comparison would be too lenient.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "core/math/MathBase.h"
#include "core/math/Vec2.h"
#include "core/math/Vec3.h"
#include "core/math/Vec4.h"

using ge::Vec2;
using ge::Vec3;

namespace {

// Stricter than ==, which takes 0 and -0 as equal.
bool sameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

TEST(Vec2, NormalizeScalesToUnitLengthAndSkipsZeroAndUnitVectors) {
    Vec2 v(3, 4);
    v.normalize();
    EXPECT_FLOAT_EQ(v.x, 0.6f);
    EXPECT_FLOAT_EQ(v.y, 0.8f);

    Vec2 zero;
    zero.normalize();
    EXPECT_EQ(zero, Vec2(0, 0));
    // The square, 1e-76, is far below what a float can hold, so a length computed in float would
    // be 0 and dividing by it would give infinity.
    Vec2 tiny(1e-38f, 0);  // shorter than 2e-37: left alone
    tiny.normalize();
    EXPECT_TRUE(sameBits(tiny.x, 1e-38f));

    // x*x + y*y rounds to exactly 1 in float: returned bit for bit.
    const Vec2 unit(0.6f, 0.8f);
    // Guards the premise of this case: if the sum did not round to 1, the bit comparison below
    // would test the ordinary scaling instead.
    ASSERT_EQ(unit.x * unit.x + unit.y * unit.y, 1.0f);
    Vec2 copy = unit;
    copy.normalize();
    EXPECT_TRUE(sameBits(copy.x, unit.x) && sameBits(copy.y, unit.y));

    const Vec2 original(0, -5);
    EXPECT_EQ(original.getNormalized(), Vec2(0, -1));
    EXPECT_EQ(original, Vec2(0, -5));
}

TEST(Vec2, EqualsUsesFloatEpsilonPerComponent) {
    // FLT_EPSILON is about 1.19e-7, so the two distances lie just below and just above it.
    EXPECT_TRUE(Vec2(0, 0).equals(Vec2(1e-7f, 0)));
    EXPECT_FALSE(Vec2(0, 0).equals(Vec2(2e-7f, 0)));
    EXPECT_FALSE(Vec2(0, 0).equals(Vec2(0, 2e-7f)));
}

TEST(Vec2, InPlaceArithmetic) {
    Vec2 v(1, 2);
    v.add(Vec2(3, 4));
    EXPECT_EQ(v, Vec2(4, 6));
    v.subtract(Vec2(1, 1));
    EXPECT_EQ(v, Vec2(3, 5));
    v.scale(2);
    EXPECT_EQ(v, Vec2(6, 10));
    v.negate();
    EXPECT_EQ(v, Vec2(-6, -10));
    EXPECT_FLOAT_EQ(Vec2(1, 2).dot(Vec2(3, 4)), 11.0f);
    EXPECT_FLOAT_EQ(Vec2(3, 4).length(), 5.0f);
    EXPECT_FLOAT_EQ(Vec2(1, 1).distance(Vec2(4, 5)), 5.0f);
    EXPECT_EQ(Vec2::ANCHOR_MIDDLE, Vec2(0.5f, 0.5f));
}

TEST(Vec2, RotateByAngleAboutPivot) {
    const Vec2 r = Vec2(1, 0).rotateByAngle(Vec2::ZERO, ge::MATH_PI / 2);
    EXPECT_NEAR(r.x, 0.0f, 1e-6f);
    EXPECT_NEAR(r.y, 1.0f, 1e-6f);
    // About (1, 1): (2, 1) turns to (1, 2).
    const Vec2 p = Vec2(2, 1).rotateByAngle(Vec2(1, 1), ge::MATH_PI / 2);
    EXPECT_NEAR(p.x, 1.0f, 1e-6f);
    EXPECT_NEAR(p.y, 2.0f, 1e-6f);
}

TEST(Vec2, LineIntersection) {
    float s = -1, t = -1;
    // The outputs are fractions along each segment: both lines pass through (1, 0), halfway along
    // the first and halfway along the second.
    EXPECT_TRUE(Vec2::isLineIntersect(Vec2(0, 0), Vec2(2, 0), Vec2(1, -1), Vec2(1, 1), &s, &t));
    EXPECT_FLOAT_EQ(s, 0.5f);
    EXPECT_FLOAT_EQ(t, 0.5f);

    // Crossing outside both segments: parameters are not clamped.
    EXPECT_TRUE(Vec2::isLineIntersect(Vec2(0, 0), Vec2(1, 0), Vec2(3, 1), Vec2(3, 2), &s, &t));
    EXPECT_FLOAT_EQ(s, 3.0f);
    EXPECT_FLOAT_EQ(t, -1.0f);

    // Parallel, overlapping and degenerate lines: false, outputs untouched.
    s = t = 42;
    EXPECT_FALSE(Vec2::isLineIntersect(Vec2(0, 0), Vec2(1, 0), Vec2(0, 1), Vec2(1, 1), &s, &t));
    EXPECT_FALSE(Vec2::isLineIntersect(Vec2(0, 0), Vec2(1, 0), Vec2(2, 0), Vec2(3, 0), &s, &t));
    EXPECT_FALSE(Vec2::isLineIntersect(Vec2(1, 1), Vec2(1, 1), Vec2(0, 0), Vec2(0, 1), &s, &t));
    EXPECT_FALSE(Vec2::isLineIntersect(Vec2(0, 0), Vec2(0, 1), Vec2(2, 2), Vec2(2, 2), &s, &t));
    EXPECT_EQ(s, 42);
    EXPECT_EQ(t, 42);
    // Null outputs are allowed.
    EXPECT_TRUE(Vec2::isLineIntersect(Vec2(0, 0), Vec2(2, 0), Vec2(1, -1), Vec2(1, 1)));
}

TEST(Vec3, CrossProductIsRightHandedAndAliasSafe) {
    Vec3 dst;
    Vec3::cross(Vec3::UNIT_X, Vec3::UNIT_Y, &dst);
    EXPECT_EQ(dst, Vec3::UNIT_Z);
    // (1,2,3) x (4,5,6) = (-3, 6, -3)
    Vec3 a(1, 2, 3);
    a.cross(Vec3(4, 5, 6));
    EXPECT_EQ(a, Vec3(-3, 6, -3));
    Vec3 b(4, 5, 6);
    // The destination is the second operand. Its y part is 3*4 - 1*6 = 6; with x already
    // overwritten by -3 it would come out as 3*(-3) - 1*6 = -15.
    Vec3::cross(Vec3(1, 2, 3), b, &b);
    EXPECT_EQ(b, Vec3(-3, 6, -3));
}

TEST(Vec3, ArithmeticAndNormalize) {
    EXPECT_FLOAT_EQ(Vec3::dot(Vec3(1, 2, 3), Vec3(4, 5, 6)), 32.0f);
    Vec3 d;
    Vec3::subtract(Vec3(5, 7, 9), Vec3(1, 2, 3), &d);
    EXPECT_EQ(d, Vec3(4, 5, 6));
    Vec3 v(2, 3, 6);
    // 4 + 9 + 36 = 49, so the length is exactly 7.
    EXPECT_FLOAT_EQ(v.length(), 7.0f);
    v.normalize();
    EXPECT_FLOAT_EQ(v.x, 2.0f / 7);
    EXPECT_FLOAT_EQ(v.y, 3.0f / 7);
    EXPECT_FLOAT_EQ(v.z, 6.0f / 7);
    Vec3 zero;
    zero.normalize();
    EXPECT_TRUE(zero.isZero());
    Vec3 s(1, -2, 3);
    s.scale(2);
    s.negate();
    EXPECT_EQ(s, Vec3(-2, 4, -6));
}

TEST(Vec4, DefaultsToZeroAndSets) {
    ge::Vec4 v;
    EXPECT_EQ(v, ge::Vec4::ZERO);
    v.set(1, 2, 3, 4);
    EXPECT_EQ(v, ge::Vec4(1, 2, 3, 4));
}
