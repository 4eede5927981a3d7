/*
 * Implements the longer Vec2 operations: in-place normalisation, tolerance comparison, rotation
 * about a pivot and line crossing.
 */
#include "core/math/Vec2.h"

#include <cfloat>

#include "core/math/MathBase.h"

namespace ge {

void Vec2::normalize() {
    float n = x * x + y * y;
    if (n == 1.0f) {
        return;
    }
    n = std::sqrt(n);
    if (n < MATH_TOLERANCE) {
        return;
    }
    n = 1.0f / n;
    x *= n;
    y *= n;
}

bool Vec2::equals(const Vec2& v) const {
    return std::fabs(x - v.x) < MATH_FLOAT_EPSILON && std::fabs(y - v.y) < MATH_FLOAT_EPSILON;
}

Vec2 Vec2::rotateByAngle(const Vec2& pivot, float angle) const {
    const float s = std::sin(angle);
    const float c = std::cos(angle);
    // The offset from the pivot is what gets rotated; the pivot is added back afterwards, so a
    // point equal to it stays put.
    const float dx = x - pivot.x;
    const float dy = y - pivot.y;
    return Vec2(pivot.x + c * dx - s * dy, pivot.y + s * dx + c * dy);
}

bool Vec2::isLineIntersect(const Vec2& A, const Vec2& B, const Vec2& C, const Vec2& D,
                           float* S, float* T) {
    // A line needs two distinct points.
    if (A == B || C == D) {
        return false;
    }
    // Cross product of the two directions. A(0,0), B(2,0), C(1,-1), D(1,1) give 4, then S = 2 / 4
    // = 0.5 and T = 0.5.
    const float denom = (B.x - A.x) * (D.y - C.y) - (D.x - C.x) * (B.y - A.y);
    if (denom == 0.0f) {
        return false;  // parallel or the same line
    }
    if (S) {
        *S = ((D.x - C.x) * (A.y - C.y) - (A.x - C.x) * (D.y - C.y)) / denom;
    }
    if (T) {
        *T = ((A.y - C.y) * (B.x - A.x) - (A.x - C.x) * (B.y - A.y)) / denom;
    }
    return true;
}

}  // namespace ge
