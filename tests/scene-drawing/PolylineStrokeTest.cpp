// Strip vertices of a polyline: ends, corners, straight runs, repairs.
#include <gtest/gtest.h>

#include <vector>

#include "scene/PolylineStroke.h"

namespace {

using ge::Vec2;

void expectPoint(const Vec2& actual, const Vec2& expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-4f);
    EXPECT_NEAR(actual.y, expected.y, 1e-4f);
}

// Points (0, 0), (10, 0), ... along the x axis.
std::vector<Vec2> straightLine(int n) {
    std::vector<Vec2> points;
    for (int i = 0; i < n; ++i) points.emplace_back(static_cast<float>(i * 10), 0.0f);
    return points;
}

const Vec2 kUntouched(-777, -777);

TEST(PolylineStrokeTest, OnePointWritesNothingAndTwoPointsUseEachOther) {
    const Vec2 one[1] = {{5, 5}};
    Vec2 vertices[4] = {kUntouched, kUntouched, kUntouched, kUntouched};
    ge::gePolylineToStripVertices(one, 4, vertices, 0, 1);
    for (const Vec2& v : vertices) EXPECT_EQ(v, kUntouched);

    const Vec2 two[2] = {{0, 0}, {10, 0}};
    ge::gePolylineToStripVertices(two, 4, vertices, 0, 2);
    expectPoint(vertices[0], {0, -2});
    expectPoint(vertices[1], {0, 2});
    expectPoint(vertices[2], {10, -2});
    expectPoint(vertices[3], {10, 2});
}

TEST(PolylineStrokeTest, CornersBendByTheirAngle) {
    struct Row {
        const char* corner;
        Vec2 points[3];
        Vec2 left, right;  // vertices of the middle point
    };
    const float h = 0.70710678f;
    const Row rows[] = {
        // 90 degrees: the offset is the bisector itself, not turned.
        {"right angle", {{0, 0}, {10, 0}, {10, 10}}, {10 - h, h}, {10 + h, -h}},
        // 180 degrees: across the direction from the previous to the next point.
        {"straight", {{0, 0}, {10, 0}, {20, 0}}, {10, 1}, {10, -1}},
        // 45 degrees: the bisector turned a quarter.
        {"sharp", {{0, 0}, {10, 0}, {0, 10}}, {10 - 0.38268343f, -0.92387953f}, {10 + 0.38268343f, 0.92387953f}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.corner);
        Vec2 vertices[6];
        ge::gePolylineToStripVertices(row.points, 2, vertices, 0, 3);
        // The repair may swap the pair; which side is which does not matter.
        const bool inOrder = vertices[2].fuzzyEquals(row.left, 1e-4f);
        expectPoint(vertices[2], inOrder ? row.left : row.right);
        expectPoint(vertices[3], inOrder ? row.right : row.left);
    }
}

TEST(PolylineStrokeTest, CoincidentEndPointsCollapseOntoThePoint) {
    const Vec2 points[2] = {{3, 4}, {3, 4}};
    Vec2 vertices[4];
    ge::gePolylineToStripVertices(points, 6, vertices, 0, 2);
    for (const Vec2& v : vertices) expectPoint(v, {3, 4});
}

TEST(PolylineStrokeTest, TwistedPairsAreSwappedSoTheStripNeverCrosses) {
    // The last point's own direction flips its pair: the repair undoes it.
    const std::vector<Vec2> points = straightLine(10);
    std::vector<Vec2> vertices(20);
    ge::gePolylineToStripVertices(points.data(), 2, vertices.data(), 0, 10);
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE(i);
        expectPoint(vertices[2 * i], {static_cast<float>(i * 10), -1});
        expectPoint(vertices[2 * i + 1], {static_cast<float>(i * 10), 1});
    }
}

TEST(PolylineStrokeTest, AnOffsetRecomputesOnlyTheLaterPointsAndRepairsFromThePairBefore) {
    const std::vector<Vec2> points = straightLine(10);
    std::vector<Vec2> vertices(20, kUntouched);
    // Pair 4 as an earlier call left it, the other way round from what
    // points 5.. get on their own.
    vertices[8] = Vec2(40, -1);
    vertices[9] = Vec2(40, 1);
    ge::gePolylineToStripVertices(points.data(), 2, vertices.data(), 5, 5);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(vertices[i], kUntouched) << i;
    expectPoint(vertices[8], {40, -1});
    for (int i = 5; i < 10; ++i) {
        SCOPED_TRACE(i);
        expectPoint(vertices[2 * i], {static_cast<float>(i * 10), -1});
        expectPoint(vertices[2 * i + 1], {static_cast<float>(i * 10), 1});
    }
}

TEST(PolylineStrokeTest, LineIntersectionParameter) {
    float t = -1;
    EXPECT_TRUE(ge::geLineIntersectParameter(0, 0, 10, 0, 5, -5, 5, 5, &t));
    EXPECT_NEAR(t, 0.5f, 1e-6f);
    EXPECT_TRUE(ge::geLineIntersectParameter(0, 0, 10, 10, 20, 0, 20, 5, &t));
    EXPECT_NEAR(t, 2.0f, 1e-5f);  // beyond B
    t = -1;
    EXPECT_FALSE(ge::geLineIntersectParameter(0, 0, 10, 0, 0, 5, 10, 5, &t));  // parallel
    EXPECT_FALSE(ge::geLineIntersectParameter(1, 1, 1, 1, 0, 5, 10, 5, &t));   // A = B
    EXPECT_FALSE(ge::geLineIntersectParameter(0, 0, 10, 0, 3, 3, 3, 3, &t));   // C = D
    EXPECT_EQ(t, -1);
}

}  // namespace
