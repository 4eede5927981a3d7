#pragma once
// 2D affine transforms, and 4x4 matrices applied to 2D points and rectangles.
// A transform maps (x, y) to (a*x + c*y + tx, b*x + d*y + ty).
#include "core/math/Geometry.h"
#include "core/math/Mat4.h"

namespace ge {

struct AffineTransform {
    float a, b, c, d;
    float tx, ty;

    static const AffineTransform IDENTITY;
};

inline constexpr AffineTransform AffineTransform::IDENTITY{1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f};

inline AffineTransform AffineTransformMake(float a, float b, float c, float d, float tx, float ty) {
    return AffineTransform{a, b, c, d, tx, ty};
}

// Evaluated in double precision and rounded to float.
Vec2 PointApplyAffineTransform(const Vec2& point, const AffineTransform& t);
// Transforms (x, y, 0, 1) by m; the matrix's third column plays no part.
Vec2 PointApplyTransform(const Vec2& point, const Mat4& m);
// The smallest rectangle holding the four transformed corners (size >= 0).
Rect RectApplyAffineTransform(const Rect& rect, const AffineTransform& t);
Rect RectApplyTransform(const Rect& rect, const Mat4& m);

// t followed by a translation in t's own space.
AffineTransform AffineTransformTranslate(const AffineTransform& t, float tx, float ty);
// t followed by a rotation (radians) in t's own space.
AffineTransform AffineTransformRotate(const AffineTransform& t, float angle);
// t1 followed by t2.
AffineTransform AffineTransformConcat(const AffineTransform& t1, const AffineTransform& t2);
// m1 x m2.
Mat4 TransformConcat(const Mat4& m1, const Mat4& m2);
// The inverse transform. A singular transform (a*d - b*c of 0, or too small
// to invert in float) has none: that is logged and the identity returned.
AffineTransform AffineTransformInvert(const AffineTransform& t);

// Writes all sixteen elements of a column-major matrix: a, b, c, d, tx, ty at
// 0, 1, 4, 5, 12, 13; 1 at 10 and 15; 0 elsewhere.
void AffineTransformToMat4(const AffineTransform& t, float* matrix);
// Reads a, b, c, d, tx, ty from elements 0, 1, 4, 5, 12, 13; the z row and
// column and the bottom row are ignored.
void Mat4ToAffineTransform(const float* matrix, AffineTransform* t);

}  // namespace ge
