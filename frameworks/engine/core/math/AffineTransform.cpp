/*
 * Applies, combines and inverts 2D affine transforms, and carries points and rectangles through
 * them or through 4x4 matrices. Rectangles are mapped corner by corner with the point functions
 * and then enclosed again by boundingRect. The functions that combine transforms return new values
 * and leave their arguments alone, and the last two functions copy the six numbers into and out of
 * a column-major matrix.
 */
#include "core/math/AffineTransform.h"

#include <algorithm>
#include <cmath>

#include "core/Log.h"

namespace ge {

Vec2 PointApplyAffineTransform(const Vec2& point, const AffineTransform& t) {
    // The product of two floats fits a double exactly, so rounding is left to the sums and the
    // final conversion to float.
    const double x = point.x, y = point.y;
    return Vec2(static_cast<float>(static_cast<double>(t.a) * x + static_cast<double>(t.c) * y + t.tx),
                static_cast<float>(static_cast<double>(t.b) * x + static_cast<double>(t.d) * y + t.ty));
}

Vec2 PointApplyTransform(const Vec2& point, const Mat4& m) {
    Vec3 out;
    m.transformVector(point.x, point.y, 0.0f, 1.0f, &out);
    return Vec2(out.x, out.y);
}

namespace {

// Any of the four points can be the extreme one after a rotation or mirroring, so all of them take
// part in each minimum and maximum.
Rect boundingRect(const Vec2& p0, const Vec2& p1, const Vec2& p2, const Vec2& p3) {
    const float minX = std::min({p0.x, p1.x, p2.x, p3.x});
    const float maxX = std::max({p0.x, p1.x, p2.x, p3.x});
    const float minY = std::min({p0.y, p1.y, p2.y, p3.y});
    const float maxY = std::max({p0.y, p1.y, p2.y, p3.y});
    return Rect(minX, minY, maxX - minX, maxY - minY);
}

}  // namespace

Rect RectApplyAffineTransform(const Rect& rect, const AffineTransform& t) {
    const float left = rect.getMinX(), right = rect.getMaxX();
    const float bottom = rect.getMinY(), top = rect.getMaxY();
    // A quarter turn (a 0, b 1, c -1, d 0) sends the rectangle at (0, 0) of size 2 by 1 to corners
    // (0, 0), (0, 2), (-1, 0) and (-1, 2), giving origin (-1, 0) and size 1 by 2.
    return boundingRect(PointApplyAffineTransform(Vec2(left, bottom), t),
                        PointApplyAffineTransform(Vec2(right, bottom), t),
                        PointApplyAffineTransform(Vec2(left, top), t),
                        PointApplyAffineTransform(Vec2(right, top), t));
}

Rect RectApplyTransform(const Rect& rect, const Mat4& m) {
    const float left = rect.getMinX(), right = rect.getMaxX();
    const float bottom = rect.getMinY(), top = rect.getMaxY();
    return boundingRect(PointApplyTransform(Vec2(left, bottom), m),
                        PointApplyTransform(Vec2(right, bottom), m),
                        PointApplyTransform(Vec2(left, top), m),
                        PointApplyTransform(Vec2(right, top), m));
}

// Equals AffineTransformConcat(translation, t): the offset passes through t's linear part first.
// With a scale of 2 and tx 10, moving by 3 gives tx 16.
AffineTransform AffineTransformTranslate(const AffineTransform& t, float tx, float ty) {
    return AffineTransform{t.a, t.b, t.c, t.d,
                           t.tx + t.a * tx + t.c * ty,
                           t.ty + t.b * tx + t.d * ty};
}

// Only the linear part changes, since the turn happens about t's own origin. It equals
// AffineTransformConcat(rotation, t).
AffineTransform AffineTransformRotate(const AffineTransform& t, float angle) {
    const float s = std::sin(angle);
    const float c = std::cos(angle);
    return AffineTransform{t.a * c + t.c * s,
                           t.b * c + t.d * s,
                           t.c * c - t.a * s,
                           t.d * c - t.b * s,
                           t.tx, t.ty};
}

// The order matters: a move by 3 followed by a scale of 2 gives tx 6, while the scale followed by
// the move gives tx 3.
AffineTransform AffineTransformConcat(const AffineTransform& t1, const AffineTransform& t2) {
    return AffineTransform{t1.a * t2.a + t1.b * t2.c,
                           t1.a * t2.b + t1.b * t2.d,
                           t1.c * t2.a + t1.d * t2.c,
                           t1.c * t2.b + t1.d * t2.d,
                           t1.tx * t2.a + t1.ty * t2.c + t2.tx,
                           t1.tx * t2.b + t1.ty * t2.d + t2.ty};
}

Mat4 TransformConcat(const Mat4& m1, const Mat4& m2) {
    return m1 * m2;
}

AffineTransform AffineTransformInvert(const AffineTransform& t) {
    const float k = 1.0f / (t.a * t.d - t.b * t.c);
    // A zero (or denormal) determinant, or non-finite input, would fill the
    // result with infinities and NaN that spread silently through every
    // later transform.
    if (!std::isfinite(k)) {
        ge::log("AffineTransformInvert: transform (%g, %g, %g, %g, %g, %g) is not invertible",
                t.a, t.b, t.c, t.d, t.tx, t.ty);
        return AffineTransform::IDENTITY;
    }
    // The linear part is the 2x2 adjugate times k, and the translation is the old one sent through
    // that inverse and negated. A scale of 2 with tx 6 has k 0.25, so a becomes 0.5 and tx becomes
    // -3.
    return AffineTransform{k * t.d, -k * t.b, -k * t.c, k * t.a,
                           k * (t.c * t.ty - t.d * t.tx),
                           k * (t.b * t.tx - t.a * t.ty)};
}

// m must have room for sixteen floats. The 1 at element 10 lets z pass through unchanged.
void AffineTransformToMat4(const AffineTransform& t, float* m) {
    m[0] = t.a;  m[1] = t.b;  m[2] = 0.0f;  m[3] = 0.0f;
    m[4] = t.c;  m[5] = t.d;  m[6] = 0.0f;  m[7] = 0.0f;
    m[8] = 0.0f; m[9] = 0.0f; m[10] = 1.0f; m[11] = 0.0f;
    m[12] = t.tx; m[13] = t.ty; m[14] = 0.0f; m[15] = 1.0f;
}

void Mat4ToAffineTransform(const float* m, AffineTransform* t) {
    t->a = m[0];
    t->b = m[1];
    t->c = m[4];
    t->d = m[5];
    t->tx = m[12];
    t->ty = m[13];
}

}  // namespace ge
