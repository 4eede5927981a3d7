/*
 * Checks that braced text turns into exact points, sizes and rects, that malformed text gives the
 * zero value instead of a partly read one, and what the pair splitter leaves in its output list
 * when it fails.
 */
#include <gtest/gtest.h>

#include "core/GeometryStrings.h"

namespace ge {
namespace {

TEST(GeometryStrings, ReadsPointsSizesAndRects) {
    EXPECT_EQ(parsePoint("{1.5,-2}"), Vec2(1.5f, -2.0f));
    EXPECT_EQ(PointFromString(" {3, 4} "), Vec2(3, 4));
    EXPECT_EQ(parseSize("{32,16}"), Size(32, 16));
    EXPECT_EQ(SizeFromString("{abc,2}"), Size(0, 2));  // atof reads "abc" as 0
    const Rect r = parseRect("{{1,2},{3,4}}");
    EXPECT_EQ(r.origin, Vec2(1, 2));
    EXPECT_EQ(r.size, Size(3, 4));
    EXPECT_TRUE(RectFromString("{{0.25,0.5},{10,20}}").equals(Rect(0.25f, 0.5f, 10, 20)));
}

TEST(GeometryStrings, MalformedTextGivesZero) {
    for (const char* text : {"", "{}", "{1}", "{1,2,3}", "{,2}", "{1,}", "}1,2{", "1,2", "{1,{2}", "{1,2"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(parsePoint(text), Vec2::ZERO);
        EXPECT_EQ(parseSize(text), Size::ZERO);
    }
    for (const char* text : {"", "{{1,2},{3,4}", "{1,2,3,4}", "{{1,2}{3,4}}", "}}}{", "{{1,2,3},{4,5}}", "{{1,2},{3}}"}) {
        SCOPED_TRACE(text);
        EXPECT_TRUE(parseRect(text).equals(Rect::ZERO));
    }
}

TEST(GeometryStrings, SplitBracedPairKeepsOrEmptiesTheList) {
    // The three calls share this list, so each expectation depends on what the call before it left
    // there.
    std::vector<std::string> pieces{"keep"};
    EXPECT_FALSE(splitBracedPair("no braces", pieces));
    EXPECT_EQ(pieces.size(), 1u);  // failed before the split: untouched
    // The split appends, so "keep", "1" and "2" are not a pair: the call fails and empties the
    // list.
    EXPECT_FALSE(splitBracedPair("{1,2}", pieces));  // three pieces in the list
    EXPECT_TRUE(pieces.empty());
    EXPECT_TRUE(splitBracedPair("{1,2}", pieces));
    EXPECT_EQ(pieces, (std::vector<std::string>{"1", "2"}));
}

}  // namespace
}  // namespace ge
