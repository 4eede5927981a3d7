/*
 * Compares sizes and rectangles within a tolerance and tests rectangles for points and overlap.
 */
#include "core/math/Geometry.h"

#include <cmath>

#include "core/math/MathBase.h"

namespace ge {

const std::string EMPTY_STRING;

bool Size::equals(const Size& s) const {
    return std::fabs(width - s.width) < MATH_FLOAT_EPSILON &&
           std::fabs(height - s.height) < MATH_FLOAT_EPSILON;
}

bool Rect::equals(const Rect& r) const {
    return origin.equals(r.origin) && size.equals(r.size);
}

bool Rect::containsPoint(const Vec2& point) const {
    return point.x >= getMinX() && point.x <= getMaxX() &&
           point.y >= getMinY() && point.y <= getMaxY();
}

bool Rect::intersectsRect(const Rect& r) const {
    // Two rectangles are apart exactly when one ends before the other begins on some axis; x
    // ranges 0 to 2 and 2 to 5 are not apart.
    return !(getMaxX() < r.getMinX() || r.getMaxX() < getMinX() ||
             getMaxY() < r.getMinY() || r.getMaxY() < getMinY());
}

}  // namespace ge
