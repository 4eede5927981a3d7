// Oriented boxes: made from boxes and points, corners, point and overlap
// tests, moving; rays against them.
#include <gtest/gtest.h>

#include <cmath>

#include "3d/OBB.h"

namespace ge::test {
namespace {

// Checks oriented boxes and rays against positions worked out by hand. Most boxes start as an
// axis-aligned one made by the helper here, which writes both corners directly; others are fitted
// to points or set from axes. Values that come out exact are compared exactly, and those that pass
// through rotations or fitting within a tolerance. The tests share no state, so each can run
// alone.
AABB box(const Vec3& min, const Vec3& max) {
    AABB b;
    b._min = min;
    b._max = max;
    return b;
}

// Compares each component within 1e-4, since sines and square roots do not come out exact; what
// names the quantity in a failure.
void expectNear(const Vec3& a, const Vec3& b, const char* what) {
    EXPECT_NEAR(a.x, b.x, 1e-4f) << what;
    EXPECT_NEAR(a.y, b.y, 1e-4f) << what;
    EXPECT_NEAR(a.z, b.z, 1e-4f) << what;
}

TEST(OBBTest, FromABoxWithItsCornersAndPoints) {
    OBB obb(box(Vec3(0, 0, 0), Vec3(2, 4, 6)));
    EXPECT_EQ(obb._center, Vec3(1, 2, 3));
    // Extents are half sizes: a box 2 by 4 by 6 has extents (1, 2, 3), which equals its centre
    // here because it starts at the origin.
    EXPECT_EQ(obb._extents, Vec3(1, 2, 3));
    EXPECT_EQ(obb._xAxis, Vec3(1, 0, 0));
    Vec3 corners[8];
    obb.getCorners(corners);
    // These three pin the corner order: 0 has the smallest x with the largest y and z, 3 is the
    // maximum corner and 6 the minimum.
    EXPECT_EQ(corners[0], Vec3(0, 4, 6));
    EXPECT_EQ(corners[3], Vec3(2, 4, 6));
    EXPECT_EQ(corners[6], Vec3(0, 0, 0));
    EXPECT_TRUE(obb.containPoint(Vec3(2, 4, 6)));  // a face counts
    EXPECT_TRUE(obb.containPoint(Vec3(1, 0, 3)));
    EXPECT_FALSE(obb.containPoint(Vec3(1, -0.001f, 3)));
    obb.reset();
    EXPECT_EQ(obb._extents, Vec3(0, 0, 0));
    // A reset clears the axes too, so the box has no directions left until it is set again.
    EXPECT_EQ(obb._xAxis, Vec3(0, 0, 0));
}

TEST(OBBTest, FittedToPoints) {
    // Points on the line x = y: extents 0 across it.
    const Vec3 line[] = {{0, 0, 0}, {1, 1, 0}, {2, 2, 0}, {3, 3, 0}};
    OBB fitted(line, 4);
    // Each comparison adds 1 when true. Which axis runs along the line is not fixed, so the test
    // counts the zero extents instead of naming them.
    const float zeros = (std::fabs(fitted._extents.x) < 1e-4f) + (std::fabs(fitted._extents.y) < 1e-4f) +
                        (std::fabs(fitted._extents.z) < 1e-4f);
    EXPECT_EQ(zeros, 2);
    expectNear(fitted._center, Vec3(1.5f, 1.5f, 0), "centre");
    // (each point nudged inwards: the ends lie on faces, up to rounding)
    for (const Vec3& p : line) EXPECT_TRUE(fitted.containPoint(p + (fitted._center - p) * 1e-4f));
    const float longest = std::max({fitted._extents.x, fitted._extents.y, fitted._extents.z});
    // From (0, 0, 0) to (3, 3, 0) is 3 * sqrt(2), and the extent is half of that, about 2.121.
    EXPECT_NEAR(longest, 1.5f * std::sqrt(2.0f), 1e-4f);
    // A tilted box of points: every point inside the fitted box.
    const Vec3 cloud[] = {{0, 0, 0}, {2, 1, 0}, {-1, 2, 0}, {1, 3, 0}, {0, 0, 1}, {2, 1, 1}, {-1, 2, 1}, {1, 3, 1}};
    // The cloud is a square prism: its sides (2, 1) and (-1, 2) are perpendicular, turned away
    // from the x and y axes.
    OBB tilted(cloud, 8);
    for (const Vec3& p : cloud) EXPECT_TRUE(tilted.containPoint(p + (tilted._center - p) * 1e-4f));
    OBB one(line, 1);
    EXPECT_EQ(one._extents, Vec3(0, 0, 0));
    // A null array gives a zeroed box whatever the count says.
    OBB none(nullptr, 3);
    EXPECT_EQ(none._center, Vec3(0, 0, 0));
    EXPECT_EQ(none._xAxis, Vec3(0, 0, 0));
}

TEST(OBBTest, SeparatingAxes) {
    const OBB unit(box(Vec3(0, 0, 0), Vec3(1, 1, 1)));
    struct Case {
        const char* name;
        OBB other;
        bool meets;
    } cases[] = {
        {"overlapping", OBB(box(Vec3(0.5f, 0.5f, 0.5f), Vec3(2, 2, 2))), true},
        {"touching at a face", OBB(box(Vec3(1, 0, 0), Vec3(2, 1, 1))), true},
        {"apart along a face normal", OBB(box(Vec3(1.001f, 0, 0), Vec3(2, 1, 1))), false},
        {"inside", OBB(box(Vec3(0.25f, 0.25f, 0.25f), Vec3(0.5f, 0.5f, 0.5f))), true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(unit.intersects(c.other), c.meets) << c.name;
        // Asked both ways round, because the answer must not depend on which box is the first.
        EXPECT_EQ(c.other.intersects(unit), c.meets) << c.name;
    }
    // Two boxes turned 45 degrees about different axes, edge against edge:
    // only a cross product of edges separates them.
    const float h = std::sqrt(0.5f);
    OBB a;
    // The axes must have length 1: h is the sine and cosine of 45 degrees, and h * h + h * h = 1.
    a.set(Vec3(0, 0, 0), Vec3(h, h, 0), Vec3(-h, h, 0), Vec3(0, 0, 1), Vec3(0.5f, 0.5f, 0.5f));
    OBB b;
    // Edge z of a crossed with edge y of b gives the x axis. Along it each box reaches 0.5 * h +
    // 0.5 * h, about 0.707, so they part beyond about 1.414: 1.45 is apart, 1.35 overlaps.
    b.set(Vec3(1.45f, 0, 0), Vec3(h, 0, h), Vec3(0, 1, 0), Vec3(-h, 0, h), Vec3(0.5f, 0.5f, 0.5f));
    EXPECT_FALSE(a.intersects(b));
    b._center.x = 1.35f;
    EXPECT_TRUE(a.intersects(b));
}

TEST(OBBTest, MovingKeepsTheBoxAroundItsPoints) {
    OBB obb(box(Vec3(-1, -1, -1), Vec3(1, 1, 1)));
    Mat4 m;
    Mat4::createTranslation(5, 0, 0, &m);
    // Each call applies its step before those already in the matrix: points are scaled first, then
    // turned, then moved.
    m.rotateZ(static_cast<float>(M_PI / 4));
    m.scale(2, 3, 1);
    obb.transform(m);
    expectNear(obb._center, Vec3(5, 0, 0), "centre");
    // The scale goes into the extents, 1 * 2, 1 * 3 and 1 * 1, while the axes keep length 1.
    expectNear(obb._extents, Vec3(2, 3, 1), "extents");
    expectNear(obb._xAxis, Vec3(std::sqrt(0.5f), std::sqrt(0.5f), 0), "x axis");
    Vec3 corner(1, 1, 1);
    m.transformPoint(&corner);
    // The moved corner lies exactly on the box's corner, so it is drawn 0.1% towards the centre to
    // keep rounding from putting it outside.
    EXPECT_TRUE(obb.containPoint(corner * 0.999f + obb._center * 0.001f));

    // A mirroring matrix: the box still holds the mirrored points.
    OBB mirrored(box(Vec3(0, 0, 0), Vec3(1, 1, 1)));
    Mat4 flip;
    Mat4::createScale(1, 1, -1, &flip);
    mirrored.transform(flip);
    // The mirroring must not leave a negative extent.
    EXPECT_GT(mirrored._extents.z, 0);
    EXPECT_TRUE(mirrored.containPoint(Vec3(0.5f, 0.5f, -0.5f)));
}

TEST(RayTest, HitsAndMisses) {
    const OBB unit(box(Vec3(-1, -1, -1), Vec3(1, 1, 1)));
    EXPECT_EQ(Ray()._direction, Vec3(0, 0, 1));
    struct Case {
        const char* name;
        Ray ray;
        bool hits;
    } cases[] = {
        {"straight at it", Ray(Vec3(0, 0, -5), Vec3(0, 0, 1)), true},
        {"away from it", Ray(Vec3(0, 0, -5), Vec3(0, 0, -1)), false},
        {"beside it", Ray(Vec3(2, 0, -5), Vec3(0, 0, 1)), false},
        {"from inside", Ray(Vec3(0, 0, 0), Vec3(1, 0, 0)), true},
        {"grazing an edge", Ray(Vec3(1, 1, -5), Vec3(0, 0, 1)), true},
        {"slanting past", Ray(Vec3(-5, 3, 0), Vec3(1, 0.1f, 0)), false},
    };
    // The edge at (1, 1) still counts as a hit. The slanting ray is at y = 3 + 4 * 0.1 = 3.4 when
    // it reaches x = -1, well above the box's top at 1.
    for (const Case& c : cases) EXPECT_EQ(c.ray.intersects(unit), c.hits) << c.name;

    // A turned box: the ray along x misses the corner region it would hit unturned.
    OBB turned = unit;
    Mat4 m;
    Mat4::createRotationZ(static_cast<float>(M_PI / 4), &m);
    turned.transform(m);
    // Turned by 45 degrees, the box reaches sqrt(2), about 1.414, along y instead of 1: a ray at
    // 1.3 hits and one at 1.5 misses.
    EXPECT_TRUE(Ray(Vec3(-5, 1.3f, 0), Vec3(1, 0, 0)).intersects(turned));
    EXPECT_FALSE(Ray(Vec3(-5, 1.5f, 0), Vec3(1, 0, 0)).intersects(turned));

    Ray moved(Vec3(0, 0, 0), Vec3(1, 0, 0));
    Mat4 t;
    Mat4::createTranslation(0, 0, 3, &t);
    t.rotateY(static_cast<float>(M_PI / 2));
    moved.transform(t);
    expectNear(moved._origin, Vec3(0, 0, 3), "origin");
    // The direction is turned but not moved: the quarter turn about y takes x to -z, and the shift
    // by 3 shows in the origin alone.
    expectNear(moved._direction, Vec3(0, 0, -1), "direction");
    // From z = 3 towards -z the moved ray meets the box's face at z = 1.
    EXPECT_TRUE(moved.intersects(unit));
}

}  // namespace
}  // namespace ge::test
