/*
 * Converts armature transforms between editor values and matrices. Both matrix forms share one
 * path each way: toMatrix builds on toAffineTransform, and the two readers hand their transformed
 * unit axes to valuesFromAxes. relativeToParent chains these, going from values to matrices,
 * through the parent's inverse and back to values.
 */
#include "armature/TransformUtil.h"

#include <cmath>

#include "armature/ArmatureData.h"
#include "core/Log.h"

namespace studio {

namespace {
constexpr float kHalfPiF = 1.5707964f;

// Position, skews and scales from the images of (0, 1) and (1, 0) less the
// translation: their angles are the two skews.
void valuesFromAxes(const ge::Vec2& p1, const ge::Vec2& p2, float a, float b, float c, float d, float tx, float ty,
                    BaseData& out) {
    // The y axis rests at a quarter turn, so skewX is how far it has turned clockwise from there,
    // while skewY is the x axis's plain angle. The roots make both scales non-negative: a scaleX
    // of -1 with no skew comes back as scaleX 1 with skewY half a turn.
    out.skewX = -(std::atan2(p1.y, p1.x) - kHalfPiF);
    out.skewY = std::atan2(p2.y, p2.x);
    out.scaleX = std::sqrt(a * a + b * b);
    out.scaleY = std::sqrt(c * c + d * d);
    out.x = tx;
    out.y = ty;
}
}  // namespace

void TransformUtil::toAffineTransform(const BaseData& v, ge::AffineTransform& out) {
    // With skewX equal to -skewY the cosines agree and the sines differ only in sign, so this
    // branch gives the same matrix as the general one.
    if (v.skewX == -v.skewY) {
        // A plain rotation: one sine and cosine serve.
        const float sine = std::sin(v.skewX);
        const float cosine = std::cos(v.skewX);
        out.a = v.scaleX * cosine;
        out.b = v.scaleX * -sine;
        out.c = v.scaleY * sine;
        out.d = v.scaleY * cosine;
    } else {
        out.a = v.scaleX * std::cos(v.skewY);
        out.b = v.scaleX * std::sin(v.skewY);
        out.c = v.scaleY * std::sin(v.skewX);
        out.d = v.scaleY * std::cos(v.skewX);
    }
    out.tx = v.x;
    out.ty = v.y;
}

void TransformUtil::toMatrix(const BaseData& v, ge::Mat4& out) {
    ge::AffineTransform t;
    toAffineTransform(v, t);
    out = ge::Mat4::IDENTITY;
    out.m[0] = t.a;
    out.m[1] = t.b;
    out.m[4] = t.c;
    out.m[5] = t.d;
    out.m[12] = v.x;
    out.m[13] = v.y;
}

void TransformUtil::fromAffineTransform(const ge::AffineTransform& t, BaseData& out) {
    const ge::Vec2 origin(t.tx, t.ty);
    const ge::Vec2 p1 = ge::PointApplyAffineTransform(ge::Vec2(0.0f, 1.0f), t) - origin;
    const ge::Vec2 p2 = ge::PointApplyAffineTransform(ge::Vec2(1.0f, 0.0f), t) - origin;
    valuesFromAxes(p1, p2, t.a, t.b, t.c, t.d, t.tx, t.ty, out);
}

void TransformUtil::fromMatrix(const ge::Mat4& m, BaseData& out) {
    const ge::Vec2 origin(m.m[12], m.m[13]);
    const ge::Vec2 p1 = ge::PointApplyTransform(ge::Vec2(0.0f, 1.0f), m) - origin;
    const ge::Vec2 p2 = ge::PointApplyTransform(ge::Vec2(1.0f, 0.0f), m) - origin;
    valuesFromAxes(p1, p2, m.m[0], m.m[1], m.m[4], m.m[5], m.m[12], m.m[13], out);
}

void TransformUtil::addValues(BaseData& target, const BaseData& source) {
    // Scales are added like the other values, not multiplied, so a difference record holds 0 for
    // an unchanged scale.
    target.x += source.x;
    target.y += source.y;
    target.skewX += source.skewX;
    target.skewY += source.skewY;
    target.scaleX += source.scaleX;
    target.scaleY += source.scaleY;
}

void TransformUtil::subtractValues(BaseData& target, const BaseData& source) {
    target.x -= source.x;
    target.y -= source.y;
    target.skewX -= source.skewX;
    target.skewY -= source.skewY;
    target.scaleX -= source.scaleX;
    target.scaleY -= source.scaleY;
}

bool TransformUtil::relativeToParent(BaseData& values, const BaseData& parent) {
    ge::AffineTransform own;
    ge::AffineTransform p;
    toAffineTransform(values, own);
    toAffineTransform(parent, p);
    const float det = p.a * p.d - p.b * p.c;
    // The second test also refuses a determinant so small that its reciprocal overflows, and one
    // that is not a number.
    if (det == 0.0f || !std::isfinite(1.0f / det)) {
        ge::log("studio: relativeToParent: the parent transform has no inverse");
        return false;
    }
    ge::AffineTransform q;
    q.a = p.d / det;
    q.b = -p.b / det;
    q.c = -p.c / det;
    q.d = p.a / det;
    q.tx = (p.c * p.ty - p.d * p.tx) / det;
    q.ty = (p.b * p.tx - p.a * p.ty) / det;

    // Own transform first, then the parent's inverse. With a parent at x 10 and scale 2, a child
    // at x 30 and scale 1 becomes x 30 * 0.5 - 5 = 10 and scale 0.5.
    ge::AffineTransform r;
    r.a = own.a * q.a + own.b * q.c;
    r.b = own.a * q.b + own.b * q.d;
    r.c = own.c * q.a + own.d * q.c;
    r.d = own.c * q.b + own.d * q.d;
    r.tx = own.tx * q.a + own.ty * q.c + q.tx;
    r.ty = own.tx * q.b + own.ty * q.d + q.ty;
    fromAffineTransform(r, values);
    return true;
}

}  // namespace studio
