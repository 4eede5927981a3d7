// The distance map of a glyph's coverage.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "text/DistanceField.h"

namespace {

struct FreeDeleter {
    void operator()(unsigned char* p) const { std::free(p); }
};
using Map = std::unique_ptr<unsigned char[], FreeDeleter>;

TEST(DistanceFieldTest, AnEmptyGlyphIsFarOutsideEverywhere) {
    const std::vector<unsigned char> empty(5 * 3, 0);
    Map map(ge::makeDistanceMap(empty.data(), 5, 3));
    ASSERT_NE(map, nullptr);
    for (int i = 0; i < 11 * 9; ++i) EXPECT_EQ(map[i], 0) << i;
}

TEST(DistanceFieldTest, ACoveredGlyphRisesThrough128AtItsEdge16PerPixel) {
    const int w = 20, h = 20, W = w + 6;
    const std::vector<unsigned char> full(w * h, 255);
    Map map(ge::makeDistanceMap(full.data(), w, h));
    ASSERT_NE(map, nullptr);
    const unsigned char* row = map.get() + (3 + h / 2) * W;
    // Half a pixel inside and outside the edge between the margin (columns
    // 0..2) and the glyph (columns 3..22).
    EXPECT_NEAR(row[3], 128 + 8, 1);
    EXPECT_NEAR(row[2], 128 - 8, 1);
    EXPECT_NEAR(row[0], 128 - 16 * 2.5, 1);
    for (int x = 1; x <= W / 2; ++x) EXPECT_GE(row[x], row[x - 1]) << x;
    EXPECT_EQ(row[W / 2], 255) << "deep inside";
    EXPECT_NEAR(row[W - 4], 128 + 8, 1) << "the far edge mirrors the near one";
    // The margin is three pixels on every side: the corner is outside.
    EXPECT_LT(map[0], 128);
    EXPECT_LT(map[(h + 5) * W + W - 1], 128);
}

TEST(DistanceFieldTest, EdgeEstimatesFollowCoverageAndRefuseNonsense) {
    EXPECT_DOUBLE_EQ(ge::distancefield::edgeDistance(0, 1, 0.5), 0.0);
    EXPECT_DOUBLE_EQ(ge::distancefield::edgeDistance(1, 0, 0.25), 0.25);
    EXPECT_NEAR(ge::distancefield::edgeDistance(1, 1, 0.5), 0.0, 1e-12);
    EXPECT_EQ(ge::makeDistanceMap(nullptr, -1, 4), nullptr);
    Map zero(ge::makeDistanceMap(nullptr, 0, 0));
    ASSERT_NE(zero, nullptr);  // a 6 x 6 margin
    EXPECT_EQ(zero[0], 0);
}

}  // namespace
