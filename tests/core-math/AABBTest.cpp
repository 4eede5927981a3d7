/*
 * Checks a box kept as two corners, where a minimum above the maximum means empty. Growing,
 * merging and transforming all work axis by axis on these corners, and the reset state is chosen
 * so that it gives way to the first real point.
 */
#include <gtest/gtest.h>

#include "core/math/AABB.h"
#include "core/math/MathBase.h"
#include "core/math/Mat4.h"

using ge::AABB;
using ge::Mat4;
using ge::Vec3;

TEST(AABB, ResetStateIsEmptyAndReplacedByFirstPoint) {
    AABB box;
    EXPECT_TRUE(box.isEmpty());
    EXPECT_EQ(box._min, Vec3(99999, 99999, 99999));
    EXPECT_EQ(box._max, Vec3(-99999, -99999, -99999));

    // The reset corners are inverted, so the first point wins both comparisons: on x, min(99999,
    // 1) and max(-99999, 1) both give 1.
    const Vec3 p(1, 2, 3);
    box.updateMinMax(&p, 1);
    EXPECT_FALSE(box.isEmpty());
    EXPECT_EQ(box._min, p);
    EXPECT_EQ(box._max, p);
    EXPECT_TRUE(box.containPoint(p));

    // A count of zero or less changes nothing, and the null pointer is then not read.
    const AABB before = box;
    box.updateMinMax(&p, 0);
    box.updateMinMax(nullptr, -1);
    EXPECT_EQ(box._min, before._min);
    EXPECT_EQ(box._max, before._max);
}

TEST(AABB, ContainPointIsInclusiveOnEveryFace) {
    const AABB box(Vec3(0, 0, 0), Vec3(2, 4, 6));
    for (const Vec3& p : {Vec3(0, 0, 0), Vec3(2, 4, 6), Vec3(1, 4, 3), Vec3(0, 2, 6), Vec3(2, 0, 0)}) {
        EXPECT_TRUE(box.containPoint(p)) << p.x << "," << p.y << "," << p.z;
    }
    for (const Vec3& p : {Vec3(-0.001f, 1, 1), Vec3(1, 4.001f, 1), Vec3(1, 1, 6.001f), Vec3(1, -0.001f, 1)}) {
        EXPECT_FALSE(box.containPoint(p)) << p.x << "," << p.y << "," << p.z;
    }
}

TEST(AABB, CornersInDocumentedOrder) {
    const AABB box(Vec3(1, 2, 3), Vec3(4, 5, 6));
    Vec3 c[8];
    box.getCorners(c);
    // The face at maximum z comes first, starting at its top left corner; the face at minimum z
    // follows, starting at its top right.
    const Vec3 expected[8] = {{1, 5, 6}, {1, 2, 6}, {4, 2, 6}, {4, 5, 6},
                              {4, 5, 3}, {4, 2, 3}, {1, 2, 3}, {1, 5, 3}};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(c[i], expected[i]) << i;
    }
    EXPECT_EQ(box.getCenter(), Vec3(2.5f, 3.5f, 4.5f));
}

TEST(AABB, MergeAndSet) {
    AABB box(Vec3(0, 0, 0), Vec3(1, 1, 1));
    // Merging an empty box needs no special case: min(0, 99999) and max(1, -99999) leave the
    // corners as they were.
    box.merge(AABB());
    EXPECT_EQ(box._min, Vec3(0, 0, 0));
    EXPECT_EQ(box._max, Vec3(1, 1, 1));
    box.merge(AABB(Vec3(-1, 0.5f, 0.5f), Vec3(0.5f, 3, 0.5f)));
    EXPECT_EQ(box._min, Vec3(-1, 0, 0));
    EXPECT_EQ(box._max, Vec3(1, 3, 1));

    // set stores the corners unsorted. x and z are inverted while y is not, and the box still
    // counts as empty; the centre remains the plain average, (2 + 0) / 2 = 1 on x.
    box.set(Vec3(2, 2, 2), Vec3(0, 4, 0));
    EXPECT_TRUE(box.isEmpty());
    EXPECT_EQ(box.getCenter(), Vec3(1, 3, 1));
    box.reset();
    EXPECT_EQ(box._min, Vec3(99999, 99999, 99999));
}

TEST(AABB, TransformBoundsTheTransformedCorners) {
    AABB box(Vec3(0, 0, 0), Vec3(2, 1, 1));
    Mat4 rotation;
    // The turn maps (x, y) to (-y, x), so x in [0, 2] and y in [0, 1] become y in [0, 2] and x in
    // [-1, 0]. The float cosine of a quarter turn is not exactly 0, hence the tolerance.
    Mat4::createRotationZ(ge::MATH_PI / 2, &rotation);
    box.transform(rotation);
    EXPECT_NEAR(box._min.x, -1, 1e-6f);
    EXPECT_NEAR(box._min.y, 0, 1e-6f);
    EXPECT_NEAR(box._min.z, 0, 1e-6f);
    EXPECT_NEAR(box._max.x, 0, 1e-6f);
    EXPECT_NEAR(box._max.y, 2, 1e-6f);
    EXPECT_NEAR(box._max.z, 1, 1e-6f);

    AABB moved(Vec3(0, 0, 0), Vec3(1, 1, 1));
    Mat4 translation;
    Mat4::createTranslation(10, 20, 30, &translation);
    moved.transform(translation);
    EXPECT_EQ(moved._min, Vec3(10, 20, 30));
    EXPECT_EQ(moved._max, Vec3(11, 21, 31));

    // The reset state's corners span the whole +-99999 cube.
    AABB reset;
    // Each corner mixes both extremes, so bounding them again swaps minimum and maximum. Even the
    // identity turns an empty box into a huge one that no longer reports itself empty.
    reset.transform(Mat4::IDENTITY);
    EXPECT_FALSE(reset.isEmpty());
    EXPECT_EQ(reset._min, Vec3(-99999, -99999, -99999));
    EXPECT_EQ(reset._max, Vec3(99999, 99999, 99999));
}
