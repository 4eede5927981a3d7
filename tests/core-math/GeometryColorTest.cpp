/*
 * Checks the small value types for sizes, rectangles, colours and blend factors. The geometry
 * types compare with a small tolerance, while byte colours compare after a truncating conversion,
 * so the tests probe both sides of each limit. Colour comparison across types depends on which
 * operand is on the left.
 */
#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include "core/math/Color.h"
#include "core/math/Geometry.h"

using namespace ge;

TEST(Size, ArithmeticAndEpsilonEquality) {
    EXPECT_EQ(Size(1, 2) + Size(3, 4), Size(4, 6));
    EXPECT_EQ(Size(5, 5) - Size(1, 2), Size(4, 3));
    EXPECT_EQ(Size(2, 3) * 2.0f, Size(4, 6));
    // The tolerance lies between the two differences tried, 1e-7 and 2e-7.
    EXPECT_FALSE(Size(0, 0).equals(Size(2e-7f, 0)));
    EXPECT_TRUE(Size(0, 0).equals(Size(1e-7f, 0)));
    Size s;
    s.setSize(7, 8);
    EXPECT_EQ(s, Size(7, 8));
    EXPECT_EQ(Size::ZERO, Size());
}

TEST(Rect, ContainsEveryCornerAndEdge) {
    // The far edges, at 10 + 30 = 40 and 20 + 40 = 60, belong to the rectangle, so two adjacent
    // rectangles both contain a point on their shared edge.
    const Rect r(10, 20, 30, 40);
    for (const Vec2& p : {Vec2(10, 20), Vec2(40, 20), Vec2(10, 60), Vec2(40, 60), Vec2(25, 60)}) {
        EXPECT_TRUE(r.containsPoint(p)) << p.x << "," << p.y;
    }
    for (const Vec2& p : {Vec2(9.99f, 30), Vec2(40.01f, 30), Vec2(20, 19.99f), Vec2(20, 60.01f)}) {
        EXPECT_FALSE(r.containsPoint(p)) << p.x << "," << p.y;
    }
}

TEST(Rect, IntersectionIncludesTouchingEdges) {
    const Rect a(0, 0, 10, 10);
    EXPECT_TRUE(a.intersectsRect(Rect(10, 0, 5, 5)));     // shared edge
    EXPECT_TRUE(a.intersectsRect(Rect(10, 10, 5, 5)));    // shared corner
    EXPECT_TRUE(a.intersectsRect(Rect(2, 2, 1, 1)));      // inside
    EXPECT_TRUE(Rect(2, 2, 1, 1).intersectsRect(a));
    EXPECT_FALSE(a.intersectsRect(Rect(10.001f, 0, 5, 5)));
    // The upper edge is at -5.001 + 5 = -0.001, just short of touching y = 0.
    EXPECT_FALSE(a.intersectsRect(Rect(0, -5.001f, 5, 5)));
}

TEST(Rect, StoresNegativeSizeUnchanged) {
    Rect r;
    EXPECT_EQ(r, Rect::ZERO);
    // A negative width is not normalised, so the maximum x is 5 - 4 = 1, below the minimum of 5.
    // Code that takes the two as ordered must not be given such a rectangle.
    r.setRect(5, 6, -4, 2);
    EXPECT_FLOAT_EQ(r.size.width, -4);
    EXPECT_FLOAT_EQ(r.getMinX(), 5);
    EXPECT_FLOAT_EQ(r.getMaxX(), 1);
    EXPECT_FLOAT_EQ(r.getMaxY(), 8);
    EXPECT_TRUE(r.equals(Rect(5 + 1e-7f, 6, -4, 2)));
    EXPECT_FALSE(r.equals(Rect(5, 6, -4, 2.001f)));
}

TEST(Color, FloatToByteTruncatesAndSaturates) {
    struct Case { float in; uint8_t out; };
    // The channel is multiplied by 255 and cut, not rounded: 0.5 gives 127.5 and so 127, 0.999
    // gives 254.7 and so 254. Converting a float outside the byte's range is undefined in C++, so
    // the limits must be applied before the cast; NaN ends up as 0.
    const Case cases[] = {
        {0.5f, 127}, {1.0f, 255}, {0.0f, 0}, {0.999f, 254},
        // Out-of-range channels saturate instead of wrapping.
        {1.5f, 255}, {-0.1f, 0}, {300.0f, 255}, {-1e30f, 0}, {NAN, 0},
    };
    for (const Case& c : cases) {
        const Color4B b(Color4F(c.in, c.in, c.in, c.in));
        EXPECT_EQ(b, Color4B(c.out, c.out, c.out, c.out)) << c.in;
        EXPECT_EQ(Color3B(Color4F(c.in, 0, 0, 1)).r, c.out) << c.in;
    }
}

TEST(Color, ConversionsBetweenTypes) {
    EXPECT_EQ(Color4B(Color3B(1, 2, 3)), Color4B(1, 2, 3, 255));
    EXPECT_EQ(Color3B(Color4B(1, 2, 3, 4)), Color3B(1, 2, 3));
    // A byte channel is divided by 255, so 51 becomes 0.2. A colour without alpha turns opaque,
    // and going to three channels drops the alpha.
    EXPECT_EQ(Color4F(Color3B(255, 0, 51)), Color4F(1, 0, 0.2f, 1));
    EXPECT_EQ(Color4F(Color4B(0, 255, 0, 51)), Color4F(0, 1, 0, 0.2f));
}

// The left operand's type decides where the comparison takes place, so a == b and b == a can
// differ. With floats on the left, 127 becomes about 0.498 and is not 0.5; with bytes on the left,
// 0.5 becomes 127 and matches.
TEST(Color, MixedEqualityFollowsEachSidesRule) {
    const Color4B bytes(10, 20, 30, 40);
    EXPECT_TRUE(Color4F(bytes) == bytes);
    EXPECT_FALSE(Color4F(bytes) != bytes);
    // GRAY: 0.65 is not 166/255, but 0.65 * 255 truncates to 165.
    EXPECT_FALSE(Color4F::GRAY == Color4B::GRAY);
    EXPECT_TRUE(Color4F::GRAY != Color4B::GRAY);
    EXPECT_FALSE(Color4B::GRAY == Color4F::GRAY);
    // Byte side converts the float colour first.
    EXPECT_TRUE(Color4B(127, 127, 127, 127) == Color4F(0.5f, 0.5f, 0.5f, 0.5f));
    EXPECT_FALSE(Color4F(0.5f, 0.5f, 0.5f, 0.5f) == Color4B(127, 127, 127, 127));
}

TEST(Color, NamedConstants) {
    // The byte constants are written out separately, not converted from the float ones. Orange
    // agrees either way, as 0.5 truncates to 127, but grey is 166 where the conversion would give
    // 165.
    EXPECT_EQ(Color3B::ORANGE, Color3B(255, 127, 0));
    EXPECT_EQ(Color4B::BLACK, Color4B(0, 0, 0, 255));
    EXPECT_EQ(Color4F::GRAY, Color4F(0.65f, 0.65f, 0.65f, 1));
    EXPECT_EQ(Color4F::ORANGE, Color4F(1, 0.5f, 0, 1));
    EXPECT_EQ(Color3B::GRAY, Color3B(166, 166, 166));
}

TEST(BlendFunc, ConstantsAreGlFactors) {
    // Each pair is source factor, then destination factor. One and zero simply replace the
    // destination; premultiplied colours take a source factor of one because their channels
    // already include the alpha.
    EXPECT_EQ(BlendFunc::DISABLE, (BlendFunc{GL_ONE, GL_ZERO}));
    EXPECT_EQ(BlendFunc::ALPHA_PREMULTIPLIED, (BlendFunc{GL_ONE, GL_ONE_MINUS_SRC_ALPHA}));
    EXPECT_EQ(BlendFunc::ALPHA_NON_PREMULTIPLIED, (BlendFunc{GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA}));
    EXPECT_EQ(BlendFunc::ADDITIVE, (BlendFunc{GL_SRC_ALPHA, GL_ONE}));
}

TEST(EmptyString, IsEmpty) {
    EXPECT_TRUE(EMPTY_STRING.empty());
}
