#pragma once
// Reading points, sizes and rectangles written as "{x,y}", "{w,h}" and
// "{{x,y},{w,h}}" (sprite sheets, particle and animation files). Numbers are
// read locale-independently; malformed text gives zero and logs nothing.
#include <string>
#include <vector>

#include "core/math/Geometry.h"
#include "core/math/Vec2.h"

namespace ge {

// Checks the braces of "{a,b}" and appends the comma-separated pieces of the
// inner text to `pieces`. True only when that yields exactly two non-empty
// pieces; after a bad split the list is emptied, while a failure before the
// split leaves it as it was.
bool splitBracedPair(const std::string& text, std::vector<std::string>& pieces);

Vec2 parsePoint(const std::string& text);
Size parseSize(const std::string& text);
Rect parseRect(const std::string& text);

// The same readers under their older names.
inline Vec2 PointFromString(const std::string& text) { return parsePoint(text); }
inline Size SizeFromString(const std::string& text) { return parseSize(text); }
inline Rect RectFromString(const std::string& text) { return parseRect(text); }

}  // namespace ge
