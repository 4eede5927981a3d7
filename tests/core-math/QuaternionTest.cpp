// Slerp references are the trigonometric slerp from make_reference_values.py.
#include <gtest/gtest.h>

#include "MathTestHelpers.h"
#include "core/math/Quaternion.h"

using ge::Quaternion;
using ge::test::quaternionNear;

namespace {

// 0.2 rad about z, 1.3 rad about (1, 1, 0), and minus 2.5 rad about y (whose
// dot product with q1 is negative).
const Quaternion kQ1(0, 0, 0.0998334166f, 0.995004165f);
const Quaternion kQ2(0.427931411f, 0.427931411f, 0, 0.796083799f);
const Quaternion kQ3(0, -0.948984619f, 0, -0.315322362f);

}  // namespace

TEST(Quaternion, ConstructionAndIdentity) {
    EXPECT_EQ(Quaternion(), Quaternion(0, 0, 0, 1));
    EXPECT_EQ(&Quaternion::identity(), &Quaternion::identity());
    EXPECT_TRUE(Quaternion::identity().isIdentity());
    const float array[4] = {1, 2, 3, 4};
    EXPECT_EQ(Quaternion(array), Quaternion(1, 2, 3, 4));
    EXPECT_TRUE(Quaternion(0, 0, 0, 0).isZero());
    EXPECT_FALSE(Quaternion().isZero());
}

TEST(Quaternion, NormalizeThresholds) {
    Quaternion q(1, 2, 2, 4);  // length 5
    q.normalize();
    EXPECT_EQ(q, Quaternion(0.2f, 0.4f, 0.4f, 0.8f));

    Quaternion tiny(0.0000005f, 0, 0, 0);
    tiny.normalize();
    EXPECT_EQ(tiny, Quaternion(0.0000005f, 0, 0, 0));

    Quaternion unit = Quaternion::identity();
    unit.normalize();
    EXPECT_EQ(unit, Quaternion::identity());
}

TEST(Quaternion, SlerpMatchesTrigonometricReference) {
    struct Case { Quaternion from, to; float t; float expected[4]; };
    const Case cases[] = {
        {kQ1, kQ2, 0.25f, {0.114557565f, 0.114557565f, 0.0773222143f, 0.983755256f}},
        {kQ1, kQ2, 0.5f, {0.226035804f, 0.226035804f, 0.0527325782f, 0.946062844f}},
        {kQ1, kQ2, 0.8f, {0.351536454f, 0.351536454f, 0.0214150245f, 0.86740166f}},
        // Opposite hemisphere: q1 is folded onto q3's side.
        {kQ1, kQ3, 0.3f, {0, -0.366534136f, -0.0807796146f, -0.926891245f}},
    };
    for (const Case& c : cases) {
        Quaternion q;
        Quaternion::slerp(c.from, c.to, c.t, &q);
        // The polynomial weights stay within 1e-5 of the exact slerp.
        EXPECT_TRUE(quaternionNear(q, c.expected, 1e-5f)) << "t = " << c.t;

        float x, y, z, w;
        Quaternion::slerp(c.from.x, c.from.y, c.from.z, c.from.w, c.to.x, c.to.y, c.to.z, c.to.w,
                          c.t, &x, &y, &z, &w);
        EXPECT_EQ(Quaternion(x, y, z, w), q);
    }
}

TEST(Quaternion, SlerpEndsAndEqualInputsAreExact) {
    Quaternion q;
    Quaternion::slerp(kQ1, kQ2, 0, &q);
    EXPECT_EQ(q, kQ1);
    Quaternion::slerp(kQ1, kQ2, 1, &q);
    EXPECT_EQ(q, kQ2);
    // Not normalised inputs stay as they are at the ends.
    const Quaternion loose(0, 0, 0, 2);
    Quaternion::slerp(loose, loose, 0.5f, &q);
    EXPECT_EQ(q, loose);

    // -q1 is the same rotation: the midpoint is q2 itself.
    const Quaternion negated(-kQ1.x, -kQ1.y, -kQ1.z, -kQ1.w);
    Quaternion::slerp(kQ1, negated, 0.5f, &q);
    const float expected[4] = {negated.x, negated.y, negated.z, negated.w};
    EXPECT_TRUE(quaternionNear(q, expected, 1e-6f));

    // The destination may be an input.
    Quaternion inOut = kQ1;
    Quaternion::slerp(inOut, kQ2, 0.5f, &inOut);
    const float mid[4] = {0.226035804f, 0.226035804f, 0.0527325782f, 0.946062844f};
    EXPECT_TRUE(quaternionNear(inOut, mid, 1e-5f));
}

TEST(Quaternion, ProductComposesRotations) {
    // Two quarter turns about z make a half turn.
    const float h = std::sqrt(0.5f);
    const Quaternion quarter(0, 0, h, h);
    const float half[4] = {0, 0, 1, 0};
    EXPECT_TRUE(quaternionNear(quarter * quarter, half, 1e-6f));
    EXPECT_EQ(kQ1 * Quaternion::identity(), kQ1);
}
