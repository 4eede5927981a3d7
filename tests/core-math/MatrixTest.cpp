// Reference values come from make_reference_values.py (exact rationals and
// textbook formulas, independent of the engine code).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>

#include "MathTestHelpers.h"
#include "core/math/MathBase.h"
#include "core/math/MathUtil.h"
#include "core/math/Mat4.h"
#include "core/math/Quaternion.h"

using ge::Mat4;
using ge::Quaternion;
using ge::Vec3;
using ge::Vec4;
using ge::test::matrixNear;
using ge::test::quaternionNear;

namespace {

// A = [[2,0,1,3],[1,3,0,-1],[0,1,4,2],[0,0,0,1]] and
// B = [[1,2,3,4],[0,1,4,2],[5,6,0,1],[1,0,2,3]], row by row.
const Mat4 kA(2, 0, 1, 3, 1, 3, 0, -1, 0, 1, 4, 2, 0, 0, 0, 1);
const Mat4 kB(1, 2, 3, 4, 0, 1, 4, 2, 5, 6, 0, 1, 1, 0, 2, 3);
// Listed column by column, as Mat4 stores its elements. The first entry is row 0 of A times column
// 0 of B: 2*1 + 0*0 + 1*5 + 3*1 = 10.
const float kAB[16] = {10, 0, 22, 1, 10, 5, 25, 0, 12, 13, 8, 2, 18, 7, 12, 3};
const float kInverseB[16] = {-0.625f, 0.45f, -0.325f, 0.425f, 0.125f, -0.05f, 0.425f, -0.325f,
                             0.1875f, 0.025f, 0.0375f, -0.0875f, 0.6875f, -0.575f, 0.1375f, 0.0125f};

// Rotation by 0.7 rad about (1, 2, 3) (Rodrigues) and its quaternion.
const float kAxisQuat[4] = {0.0916432939f, 0.183286588f, 0.274929882f, 0.939372713f};
const float kAxisRotation[16] = {0.781639174f, 0.550117231f, -0.293957878f, 0, -0.482929284f,
                                 0.832030134f, 0.272956339f, 0, 0.394739798f, -0.0713924994f,
                                 0.916015067f, 0, 0, 0, 0, 1};
// Translate (7, -8, 9) x that rotation x scale (2, 3, 0.5).
const float kTRS[16] = {1.56327835f, 1.10023446f, -0.587915757f, 0, -1.44878785f, 2.4960904f,
                        0.818869017f, 0, 0.197369899f, -0.0356962497f, 0.458007533f, 0, 7, -8, 9, 1};

}  // namespace

TEST(Mat4, RowByRowConstructorStoresColumnMajor) {
    const Mat4 m(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    // Element (row r, column c) sits at m[c * 4 + r], so the 5 that starts the second row lands at
    // m[1].
    const float expected[16] = {1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 4, 8, 12, 16};
    EXPECT_TRUE(matrixNear(m, expected, 0));
    EXPECT_EQ(Mat4(expected), m);  // the array form copies as it is
    EXPECT_EQ(Mat4(), Mat4::IDENTITY);
    Mat4 z = m;
    z.setIdentity();
    EXPECT_TRUE(z.isIdentity());
}

TEST(Mat4, ProductAndTransformMatchReference) {
    // All entries and sums are small integers that a float holds exactly, so the three forms of
    // the product are compared with tolerance 0.
    EXPECT_TRUE(matrixNear(kA * kB, kAB, 0));
    Mat4 inPlace = kA;
    inPlace.multiply(kB);
    EXPECT_TRUE(matrixNear(inPlace, kAB, 0));
    Mat4 dst;
    kA.multiply(kB, &dst);
    EXPECT_TRUE(matrixNear(dst, kAB, 0));

    Vec4 v(1, -2, 0.5f, 1);
    kB.transformVector(&v);
    EXPECT_EQ(v, Vec4(2.5f, 2, -6, 5));
    Vec3 p;
    // The Vec3 output takes x, y and z as they come: w is 5 here, as the Vec4 form above shows,
    // and the result is not divided by it.
    kB.transformVector(1, -2, 0.5f, 1, &p);
    EXPECT_EQ(p, Vec3(2.5f, 2, -6));
    // A direction ignores the translation column.
    Vec3 d(1, -2, 0.5f);
    kB.transformVector(&d);
    EXPECT_EQ(d, Vec3(-1.5f, 0, -7));
}

TEST(Mat4, DeterminantAndInverse) {
    EXPECT_FLOAT_EQ(kB.determinant(), 80);
    EXPECT_FLOAT_EQ(kA.determinant(), 25);

    Mat4 inv = kB;
    EXPECT_TRUE(inv.inverse());
    EXPECT_TRUE(matrixNear(inv, kInverseB, 1e-6f));
    EXPECT_TRUE(matrixNear(kB.getInversed(), kInverseB, 1e-6f));
    // Looser than the checks above, because the product multiplies the rounding errors of the
    // inverse by entries of B as large as 6 and adds them up.
    EXPECT_TRUE(matrixNear(kB * kB.getInversed(), Mat4::IDENTITY.m, 1e-5f));

    Mat4 identity;
    EXPECT_TRUE(identity.inverse());
    EXPECT_EQ(identity, Mat4::IDENTITY);
}

TEST(Mat4, SingularInverseLeavesMatrixUnchanged) {
    Mat4 m = kB;
    m.m[4] = m.m[5] = m.m[6] = m.m[7] = 0;  // a zero column
    const Mat4 before = m;
    // With a zero column the determinant is 0. The failed in-place inverse must not leave
    // half-written elements behind, and getInversed, which has no result flag, returns a copy
    // equal to the source.
    EXPECT_FALSE(m.inverse());
    EXPECT_EQ(m, before);
    EXPECT_EQ(m.getInversed(), before);
}

TEST(Mat4, TranslateScaleRotateComposeOnTheRight) {
    Mat4 m;
    m.translate(1, 2, 3);
    Vec3 p;
    m.transformVector(0, 0, 0, 1, &p);
    EXPECT_EQ(p, Vec3(1, 2, 3));
    Vec3 dir;
    // The vector form treats its argument as a direction (w = 0), so the zero vector stays zero
    // where the point (0, 0, 0) above moved to (1, 2, 3).
    m.transformVector(&dir);
    EXPECT_EQ(dir, Vec3(0, 0, 0));

    // this = this x S: the scale applies before the translation.
    m.scale(Vec3(2, 3, 4));
    // (1, 1, 1) is scaled to (2, 3, 4) and then moved by (1, 2, 3), giving (3, 5, 7). In the
    // opposite order it would be (4, 9, 16).
    m.transformVector(1, 1, 1, 1, &p);
    EXPECT_EQ(p, Vec3(3, 5, 7));

    Mat4 r;
    // A positive quarter turn about z takes +x to +y. The float cosine of the rounded angle need
    // not be exactly 0, hence the tolerance.
    r.rotateZ(ge::MATH_PI / 2);
    r.transformPoint(Vec3(1, 0, 0), &p);
    EXPECT_NEAR(p.x, 0, 1e-6f);
    EXPECT_NEAR(p.y, 1, 1e-6f);

    Mat4 t = kA;
    t.transpose();
    // Row 1, column 0 after the transpose is row 0, column 1 before it. The two differ in A (1 and
    // 0), so a transpose that did nothing would be noticed.
    EXPECT_EQ(t.m[1], kA.m[4]);
    EXPECT_EQ(t.getTransposed(), kA);
}

TEST(Mat4, AxisRotations) {
    const float a = 0.3f, c = std::cos(a), s = std::sin(a);
    Mat4 x, y, z;
    Mat4::createRotationX(a, &x);
    Mat4::createRotationY(a, &y);
    Mat4::createRotationZ(a, &z);
    const float ex[16] = {1, 0, 0, 0, 0, c, s, 0, 0, -s, c, 0, 0, 0, 0, 1};
    const float ey[16] = {c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, 0, 0, 0, 1};
    const float ez[16] = {c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // Tolerance 0 requires the matrices to hold the very floats that std::cos and std::sin give
    // above. The place of the minus sign fixes the direction of turn: in the x rotation, +s at
    // index 6 carries y towards z.
    EXPECT_TRUE(matrixNear(x, ex, 0));
    EXPECT_TRUE(matrixNear(y, ey, 0));
    EXPECT_TRUE(matrixNear(z, ez, 0));
}

TEST(Mat4, OrthographicOffCenterMapsCornersToClipSpace) {
    Mat4 m;
    Mat4::createOrthographicOffCenter(0, 480, 0, 320, -1024, 1024, &m);
    Vec4 v;
    m.transformVector(Vec4(480, 320, 0, 1), &v);
    EXPECT_EQ(v, Vec4(1, 1, 0, 1));
    m.transformVector(Vec4(0, 0, 0, 1), &v);
    EXPECT_EQ(v, Vec4(-1, -1, 0, 1));
    // The view looks down -z, so z = 1024 lies on the near plane of -1024 and maps to -1: -2 /
    // 2048 * 1024 = -1.
    m.transformVector(Vec4(240, 160, 1024, 1), &v);
    EXPECT_EQ(v, Vec4(0, 0, -1, 1));
}

TEST(Mat4, PerspectiveMatchesReference) {
    // The angle is the vertical field of view in degrees: 1 / tan(30) = 1.7320508, divided by the
    // aspect 1.5 for x. The depth terms are -(1000 + 10) / 990 and -2 * 1000 * 10 / 990.
    const float expected[16] = {1.15470054f, 0, 0, 0, 0, 1.73205081f, 0, 0,
                                0, 0, -1.02020202f, -1, 0, 0, -20.2020202f, 0};
    Mat4 m;
    Mat4::createPerspective(60, 480.0f / 320.0f, 10, 1000, &m);
    EXPECT_TRUE(matrixNear(m, expected, 2e-6f));

    // Half angle a multiple of a right angle: the destination is kept.
    for (float fov : {180.0f, 0.0f, 360.0f}) {
        // Starting from B instead of the identity also exposes a call that resets its destination
        // before giving up.
        Mat4 kept = kB;
        Mat4::createPerspective(fov, 1.5f, 10, 1000, &kept);
        EXPECT_EQ(kept, kB) << fov;
    }
}

TEST(Mat4, LookAtMatchesReference) {
    const float expected[16] = {0.821032708f, -0.341471766f, 0.457495711f, 0,
                                0.111959006f, 0.882135395f, 0.457495711f, 0,
                                -0.559795028f, -0.324398178f, 0.762492852f, 0,
                                -0.111959006f, -0.882135395f, -7.01493424f, 1};
    Mat4 m;
    // The up vector is deliberately not perpendicular to the view direction, so the y axis of the
    // view has to be derived again. The z axis is eye minus target, (3, 3, 5) / sqrt(43) =
    // (0.4575, 0.4575, 0.7625), found at m[2], m[6] and m[10].
    Mat4::createLookAt(Vec3(3, 4, 5), Vec3(0, 1, 0), Vec3(0, 1, 0.2f), &m);
    EXPECT_TRUE(matrixNear(m, expected, 2e-6f));
    Mat4 fromFloats;
    Mat4::createLookAt(3, 4, 5, 0, 1, 0, 0, 1, 0.2f, &fromFloats);
    EXPECT_EQ(fromFloats, m);
    // The eye lands at the origin, the target straight ahead on -z.
    Vec3 target;
    m.transformPoint(Vec3(0, 1, 0), &target);
    EXPECT_NEAR(target.x, 0, 1e-5f);
    EXPECT_NEAR(target.y, 0, 1e-5f);
    EXPECT_NEAR(target.z, -std::sqrt(43.0f), 1e-5f);
}

TEST(Mat4, RotationFromQuaternionMatchesRodrigues) {
    Mat4 m;
    Mat4::createRotation(Quaternion(kAxisQuat[0], kAxisQuat[1], kAxisQuat[2], kAxisQuat[3]), &m);
    EXPECT_TRUE(matrixNear(m, kAxisRotation, 1e-6f));

    Mat4 rotated = kA;
    rotated.rotate(Quaternion(kAxisQuat[0], kAxisQuat[1], kAxisQuat[2], kAxisQuat[3]));
    // Rotating in place has to give the same floats as multiplying by the rotation matrix on the
    // right, hence tolerance 0.
    EXPECT_TRUE(matrixNear(rotated, (kA * m).m, 0));
}

TEST(Mat4, DecomposeRecoversScaleRotationTranslation) {
    const Mat4 m(kTRS);
    Vec3 scale, translation;
    Quaternion rotation;
    // Columns 0 to 2 are the rotation columns times their scales, for example 0.781639 * 2 =
    // 1.563278, and decompose has to separate the two again.
    ASSERT_TRUE(m.decompose(&scale, &rotation, &translation));
    EXPECT_EQ(translation, Vec3(7, -8, 9));
    EXPECT_NEAR(scale.x, 2, 1e-6f);
    EXPECT_NEAR(scale.y, 3, 1e-6f);
    EXPECT_NEAR(scale.z, 0.5f, 1e-6f);
    EXPECT_TRUE(quaternionNear(rotation, kAxisQuat, 1e-6f));

    // A pure rotation has unit scale; getRotation gives the same quaternion.
    Mat4 r(kAxisRotation);
    // Outputs that the caller does not want may be null.
    ASSERT_TRUE(r.decompose(&scale, nullptr, nullptr));
    EXPECT_NEAR(scale.x, 1, 1e-6f);
    EXPECT_NEAR(scale.y, 1, 1e-6f);
    EXPECT_NEAR(scale.z, 1, 1e-6f);
    Quaternion q;
    ASSERT_TRUE(r.getRotation(&q));
    EXPECT_TRUE(quaternionNear(q, kAxisQuat, 1e-6f));
    Quaternion fromMatrix;
    Quaternion::createFromRotationMatrix(r, &fromMatrix);
    EXPECT_EQ(fromMatrix, q);
}

TEST(Mat4, DecomposeBranchesForLargeRotations) {
    // Half-turns make the trace 0 and exercise the three other branches.
    struct Case { float axis[3]; float quat[4]; };
    const Case cases[] = {
        {{1, 0, 0}, {1, 0, 0, 0}},
        {{0, 1, 0}, {0, 1, 0, 0}},
        {{0, 0, 1}, {0, 0, 1, 0}},
    };
    for (const Case& c : cases) {
        Mat4 m;
        // A unit axis with w = 0 is a half-turn. About x the diagonal becomes 1, -1, -1, 1, whose
        // sum is 0, so w cannot serve as the divisor when the quaternion is recovered.
        Mat4::createRotation(Quaternion(c.axis[0], c.axis[1], c.axis[2], 0), &m);
        Quaternion q;
        ASSERT_TRUE(m.getRotation(&q));
        // Either sign is the same rotation.
        const float sign = (q.x + q.y + q.z) < 0 ? -1.0f : 1.0f;
        EXPECT_TRUE(quaternionNear(Quaternion(q.x * sign, q.y * sign, q.z * sign, q.w * sign),
                                   c.quat, 1e-6f));
    }
}

TEST(Mat4, DecomposeMirroredAndDegenerate) {
    Mat4 mirrored;
    Mat4::createScale(1, 1, -2, &mirrored);
    Vec3 scale;
    Quaternion q;
    ASSERT_TRUE(mirrored.decompose(&scale, &q, nullptr));
    // A mirror cannot be expressed as a rotation, so the negative factor has to come out in the
    // scale, here on z, while the rotation stays the identity.
    EXPECT_EQ(scale, Vec3(1, 1, -2));
    EXPECT_TRUE(q.isIdentity());

    Mat4 flat;
    Mat4::createScale(1, 0, 1, &flat);
    flat.m[12] = 5;
    Vec3 translation;
    Quaternion untouched(0.1f, 0.2f, 0.3f, 0.4f);
    // With a zero scale on y the rotation cannot be recovered. The call returns false and keeps
    // the caller's quaternion, yet still writes the scale and the translation.
    EXPECT_FALSE(flat.decompose(&scale, &untouched, &translation));
    EXPECT_EQ(translation, Vec3(5, 0, 0));
    EXPECT_EQ(scale, Vec3(1, 0, 1));
    EXPECT_EQ(untouched, Quaternion(0.1f, 0.2f, 0.3f, 0.4f));
}

TEST(MathUtil, KernelsAllowAliasing) {
    float m[16];
    std::copy(kA.m, kA.m + 16, m);
    // The destination is also the left factor. Written directly, m[0] would turn from 2 into 10
    // while later columns of the product still need the 2.
    ge::MathUtil::multiplyMatrix(m, kB.m, m);
    EXPECT_TRUE(matrixNear(Mat4(m), kAB, 0));
    ge::MathUtil::multiplyMatrix(m, 2.0f, m);
    EXPECT_EQ(m[0], 20);
    float v[3] = {1, 0, 0};
    const float w[3] = {0, 1, 0};
    // The z part is v[0] * w[1] - v[1] * w[0] = 1. If the new x, which is 0, were stored in v
    // first, z would come out as 0.
    ge::MathUtil::crossVec3(v, w, v);
    EXPECT_EQ(v[2], 1);
}

namespace {

// Deterministic values of mixed sign and magnitude, so that a product rounded
// another way than the fused chain differs somewhere.
struct Values {
    uint32_t state = 12345;
    float next() {
        // Unsigned arithmetic wraps modulo 2^32 by definition, so the fixed start value gives the
        // same sequence in each run and a failing round can be repeated.
        state = state * 1664525u + 1013904223u;
        // The top 24 bits fit a float exactly, and dividing by 2^24 is exact too, so the largest
        // value stays below 1.
        const float unit = static_cast<float>(state >> 8) / 16777216.0f;  // [0, 1)
        // The two low bits of the state run through a cycle of four, so one value in four lies in
        // [-500, 500) and the others in [-1.5, 1.5).
        return (unit - 0.5f) * ((state & 3) == 0 ? 1000.0f : 3.0f);
    }
    Mat4 matrix() {
        Mat4 m;
        for (float& e : m.m) e = next();
        return m;
    }
    // The 2D form: x and y columns without z or w parts, a z scale only.
    Mat4 flat(float zScale, float zTranslation) {
        // A new Mat4 is the identity, so the elements not assigned below keep their 0 and m[15]
        // keeps its 1, as the flat form requires.
        Mat4 m;
        m.m[0] = next(); m.m[1] = next(); m.m[4] = next(); m.m[5] = next();
        m.m[10] = zScale; m.m[12] = next(); m.m[13] = next(); m.m[14] = zTranslation;
        return m;
    }
};

// Unlike memcmp this takes 0 and -0 as equal, a difference that can arise when a product leaves
// out terms known to be zero.
bool sameElements(const Mat4& a, const Mat4& b) {
    for (int i = 0; i < 16; ++i) {
        if (a.m[i] != b.m[i]) return false;
    }
    return true;
}

}  // namespace

TEST(MathUtil, ProductsRoundAsFusedMultiplyAddsFromTheFirstTerm) {
    Values values;
    for (int round = 0; round < 200; ++round) {
        const Mat4 a = values.matrix();
        const Mat4 b = values.matrix();
        Mat4 expected;
        for (int c = 0; c < 4; ++c) {
            for (int r = 0; r < 4; ++r) {
                // The first term is an ordinary rounded product; the other three are added with
                // one rounding each. Starting with fma(..., 0) instead could change the sign of a
                // zero result, which the memcmp below would notice.
                float sum = a.m[r] * b.m[c * 4];
                for (int k = 1; k < 4; ++k) sum = std::fma(a.m[k * 4 + r], b.m[c * 4 + k], sum);
                expected.m[c * 4 + r] = sum;
            }
        }
        Mat4 product;
        ge::MathUtil::multiplyMatrix(a.m, b.m, product.m);
        ASSERT_EQ(0, std::memcmp(product.m, expected.m, sizeof(product.m))) << "round " << round;
        Mat4 intoRight = b;
        // Here the destination is the right factor, the other overlap besides the one in
        // KernelsAllowAliasing.
        ge::MathUtil::multiplyMatrix(a.m, intoRight.m, intoRight.m);
        ASSERT_EQ(0, std::memcmp(intoRight.m, expected.m, sizeof(expected.m))) << "round " << round;
    }
}

TEST(MathUtil, FlatProductEqualsTheGeneralProduct) {
    Values values;
    // z scale and z translation of the flat factor: zero, one and others.
    const float zParts[][2] = {{1, 0}, {0, 0}, {2.5f, 0}, {1, -7.25f}, {0.5f, 300}};
    for (const auto& z : zParts) {
        for (int round = 0; round < 50; ++round) {
            // A general left factor (a camera, a 3D parent) and a flat one.
            const Mat4 lefts[] = {values.matrix(), values.flat(1, 0)};
            const Mat4 right = values.flat(z[0], z[1]);
            // The flat kernel requires this form of its right factor; the left one may be any
            // matrix, as the first entry of lefts shows.
            ASSERT_TRUE(ge::MathUtil::isAffine2D(right.m));
            for (const Mat4& left : lefts) {
                Mat4 general;
                ge::MathUtil::multiplyMatrix(left.m, right.m, general.m);
                Mat4 flat;
                ge::MathUtil::multiplyMatrixAffine2D(left.m, right.m, flat.m);
                ASSERT_TRUE(sameElements(flat, general)) << "z " << z[0] << ", " << z[1] << ", round " << round;
                Mat4 intoLeft = left;
                ge::MathUtil::multiplyMatrixAffine2D(intoLeft.m, right.m, intoLeft.m);
                ASSERT_TRUE(sameElements(intoLeft, general));
                Mat4 intoRight = right;
                ge::MathUtil::multiplyMatrixAffine2D(left.m, intoRight.m, intoRight.m);
                ASSERT_TRUE(sameElements(intoRight, general));
            }
        }
    }
}

TEST(MathUtil, FlatFormAllowsZScaleAndDepthOnly) {
    EXPECT_TRUE(ge::MathUtil::isAffine2D(Mat4::IDENTITY.m));
    Mat4 node = Values().flat(3, -2);
    EXPECT_TRUE(ge::MathUtil::isAffine2D(node.m));
    // Any z or w part in the x, y or z column, or a projective corner.
    for (int element : {2, 3, 6, 7, 8, 9, 11, 15}) {
        Mat4 m = node;
        m.m[element] = 0.25f;
        EXPECT_FALSE(ge::MathUtil::isAffine2D(m.m)) << "element " << element;
    }
    Mat4 turned;
    // A turn about x puts sin(0.5), about 0.479, into m[6] and its negative into m[9], both of
    // which must be 0 in the flat form.
    Mat4::createRotationX(0.5f, &turned);
    EXPECT_FALSE(ge::MathUtil::isAffine2D(turned.m));
}
