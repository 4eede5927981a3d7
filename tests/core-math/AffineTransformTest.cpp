// Reference values come from make_reference_values.py (exact rational 3x3
// matrix arithmetic).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "MathTestHelpers.h"
#include "TestSupport.h"
#include "core/math/AffineTransform.h"
#include "core/math/MathBase.h"

using namespace ge;

namespace {

// The fields run a, b, c, d, tx, ty, and a point maps to x' = a*x + c*y + tx and y' = b*x + d*y +
// ty. All six values differ, so a swapped pair shows up in the results.
const AffineTransform kT1{2, 1, -0.5f, 3, 4, -5};
const AffineTransform kT2{0, 1, -1, 0, 10, 20};

::testing::AssertionResult transformNear(const AffineTransform& t, const float (&e)[6], float tol) {
    const float got[6] = {t.a, t.b, t.c, t.d, t.tx, t.ty};
    for (int i = 0; i < 6; ++i) {
        // The negated comparison makes a NaN fail, since NaN <= tol is false; fabs(...) > tol
        // would let it through. With a tolerance of 0 the values must be equal.
        if (!(std::fabs(got[i] - e[i]) <= tol)) {
            return ::testing::AssertionFailure() << "field " << i << " = " << got[i] << ", expected " << e[i];
        }
    }
    return ::testing::AssertionSuccess();
}

// Compares representations because == would call two NaNs different and would not tell -0 from 0.
bool sameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

TEST(AffineTransform, OperationsMatchReference) {
    // The first argument is applied first: the offset (4, -5) of kT1 goes through kT2 and gives (5
    // + 10, 4 + 20) = (15, 24).
    const float concat[6] = {-1, 2, -3, -0.5f, 15, 24};
    EXPECT_TRUE(transformNear(AffineTransformConcat(kT1, kT2), concat, 0));

    // The determinant is 2*3 - 1*(-0.5) = 6.5, so the first field is 3 / 6.5 = 0.4615.
    const float inverse[6] = {0.461538462f, -0.153846154f, 0.0769230769f, 0.307692308f,
                              -1.46153846f, 2.15384615f};
    EXPECT_TRUE(transformNear(AffineTransformInvert(kT1), inverse, 1e-6f));

    // The shift happens before kT1, so it is scaled and skewed too: x is 2*6 + (-0.5)*(-2) + 4 =
    // 17, and y is 6 - 6 - 5 = -5.
    const float translated[6] = {2, 1, -0.5f, 3, 17, -5};
    EXPECT_TRUE(transformNear(AffineTransformTranslate(kT1, 6, -2), translated, 0));

    // The rotation also comes before kT1, which is why the offset (4, -5) stays as it was.
    const float rotated[6] = {1.36834999f, 2.51926304f, -1.54195275f, 1.91136437f, 4, -5};
    EXPECT_TRUE(transformNear(AffineTransformRotate(kT1, 0.6f), rotated, 1e-6f));

    const Vec2 p = PointApplyAffineTransform(Vec2(3, -3.5f), kT1);
    EXPECT_EQ(p, Vec2(11.75f, -12.5f));

    // The result bounds all four mapped corners. x' = 2x - 0.5y + 4 runs from 3.5 at (1, 5) to 13
    // at (5, 2), a width of 9.5.
    const Rect r = RectApplyAffineTransform(Rect(1, 2, 4, 3), kT1);
    EXPECT_EQ(r, Rect(3.5f, 2, 9.5f, 13));
}

TEST(AffineTransform, IdentityIsNeutralAndInverseUndoes) {
    const float t1[6] = {kT1.a, kT1.b, kT1.c, kT1.d, kT1.tx, kT1.ty};
    EXPECT_TRUE(transformNear(AffineTransformConcat(kT1, AffineTransform::IDENTITY), t1, 0));
    EXPECT_TRUE(transformNear(AffineTransformConcat(AffineTransform::IDENTITY, kT1), t1, 0));
    const float identity[6] = {1, 0, 0, 1, 0, 0};
    EXPECT_TRUE(transformNear(AffineTransformConcat(kT1, AffineTransformInvert(kT1)), identity, 1e-5f));
}

TEST(AffineTransform, SingularInvertIsReportedAndGivesIdentity) {
    // The rows reach the refusal in different ways. 1e-30 squared is too small for a float and
    // becomes 0, although no field on the diagonal is. The NaN row has a NaN determinant, which a
    // plain comparison with 0 would not catch.
    const AffineTransform singular[] = {
        {2, 4, 1, 2, 5, 6},   // a*d - b*c = 0
        {0, 0, 0, 0, 1, 1},   // scale 0
        {1e-30f, 0, 0, 1e-30f, 0, 0},  // the determinant underflows
        {std::numeric_limits<float>::quiet_NaN(), 0, 0, 1, 0, 0},
    };
    for (const AffineTransform& t : singular) {
        test::LogCapture log;
        const AffineTransform inv = AffineTransformInvert(t);
        const float identity[6] = {1, 0, 0, 1, 0, 0};
        EXPECT_TRUE(transformNear(inv, identity, 0));
        EXPECT_TRUE(log.contains("not invertible"));
    }
}

TEST(AffineTransform, RectUnderQuarterTurnHasNonNegativeSize) {
    AffineTransform quarter = AffineTransformRotate(AffineTransform::IDENTITY, MATH_PI / 2);
    const Rect r = RectApplyAffineTransform(Rect(1, 2, 4, 3), quarter);
    // (x, y) -> (-y, x): the corners span x in [-5, -2] and y in [1, 5].
    EXPECT_NEAR(r.origin.x, -5, 1e-5f);
    EXPECT_NEAR(r.origin.y, 1, 1e-5f);
    EXPECT_NEAR(r.size.width, 3, 1e-5f);
    EXPECT_NEAR(r.size.height, 4, 1e-5f);
}

TEST(AffineTransform, MatrixFormsOfPointsAndRects) {
    Mat4 m;
    Mat4::createTranslation(10, 20, 30, &m);
    // rotateZ multiplies on the right, so the rotation acts before the translation: (1, 0) turns
    // to (0, 1) and then moves to (10, 21).
    m.rotateZ(MATH_PI / 2);
    const Vec2 p = PointApplyTransform(Vec2(1, 0), m);
    EXPECT_NEAR(p.x, 10, 1e-5f);
    EXPECT_NEAR(p.y, 21, 1e-5f);

    // The third column never matters: the input z is 0.
    Mat4 other = m;
    other.m[8] = 7;
    other.m[9] = -3;
    other.m[10] = 11;
    EXPECT_EQ(PointApplyTransform(Vec2(2, 5), other), PointApplyTransform(Vec2(2, 5), m));

    const Rect r = RectApplyTransform(Rect(1, 2, 4, 3), m);
    EXPECT_NEAR(r.origin.x, 10 - 5, 1e-5f);
    EXPECT_NEAR(r.origin.y, 20 + 1, 1e-5f);
    EXPECT_NEAR(r.size.width, 3, 1e-5f);
    EXPECT_NEAR(r.size.height, 4, 1e-5f);

    Mat4 a, b;
    Mat4::createRotationX(0.4f, &a);
    Mat4::createTranslation(1, 2, 3, &b);
    EXPECT_EQ(TransformConcat(a, b), a * b);
}

TEST(AffineTransform, AffineToMatrixAndBackIsExact) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Values that arithmetic could disturb: a signed zero, infinities, a NaN and a number below
    // the normal float range. They survive only if the conversion copies the fields.
    const AffineTransform t{-0.0f, inf, nan, 3, -inf, 1e-40f};
    Mat4 m = Mat4::ZERO;
    m.m[2] = m.m[14] = 99;  // every element gets written
    AffineTransformToMat4(t, m.m);
    // The matrix is stored by columns: a and b at 0 and 1, c and d at 4 and 5, tx and ty at 12 and
    // 13. The rest is the identity.
    const float expected[16] = {-0.0f, inf, 0, 0, nan, 3, 0, 0, 0, 0, 1, 0, -inf, 1e-40f, 0, 1};
    for (int i = 0; i < 16; ++i) {
        EXPECT_TRUE(sameBits(m.m[i], expected[i])) << i;
    }
    AffineTransform back{};
    Mat4ToAffineTransform(m.m, &back);
    EXPECT_TRUE(sameBits(back.a, t.a) && sameBits(back.b, t.b) && sameBits(back.c, t.c) &&
                sameBits(back.d, t.d) && sameBits(back.tx, t.tx) && sameBits(back.ty, t.ty));
}

TEST(AffineTransform, MatrixToAffineDropsTheThirdDimension) {
    // The constructor takes rows while storage goes by columns, so a and b are 1 and 5, not 1 and
    // 2.
    Mat4 m(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    AffineTransform t{};
    Mat4ToAffineTransform(m.m, &t);
    const float expected[6] = {1, 5, 2, 6, 4, 8};
    EXPECT_TRUE(transformNear(t, expected, 0));
    Mat4 round;
    AffineTransformToMat4(t, round.m);
    // The way back cannot recover what was dropped: the third row and column and the bottom row
    // come out as in the identity.
    EXPECT_EQ(round, Mat4(1, 2, 0, 4, 5, 6, 0, 8, 0, 0, 1, 0, 0, 0, 0, 1));
}
