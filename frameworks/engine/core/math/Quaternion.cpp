/*
 * Supplies the quaternion operations that are too long for the header. Matrix conversion is handed
 * to Mat4, while the product and the normalisation update the object in place. The object form of
 * slerp unpacks its operands into the scalar form, which does the interpolation and assumes inputs
 * of about unit length.
 */
#include "core/math/Quaternion.h"

#include <cmath>

#include "core/math/MathBase.h"
#include "core/math/Mat4.h"

namespace ge {

const Quaternion& Quaternion::identity() {
    static const Quaternion value(0.0f, 0.0f, 0.0f, 1.0f);
    return value;
}

void Quaternion::createFromRotationMatrix(const Mat4& m, Quaternion* dst) {
    m.getRotation(dst);
}

void Quaternion::normalize() {
    float n = x * x + y * y + z * z + w * w;
    if (n == 1.0f) {
        return;
    }
    n = std::sqrt(n);
    if (n < MATH_EPSILON) {
        return;
    }
    n = 1.0f / n;
    x *= n;
    y *= n;
    z *= n;
    w *= n;
}

void Quaternion::multiply(const Quaternion& q) {
    // All four results are computed before any field changes, since each needs the old x, y, z and
    // w; this also lets q be the object itself.
    const float nx = w * q.x + x * q.w + y * q.z - z * q.y;
    const float ny = w * q.y - x * q.z + y * q.w + z * q.x;
    const float nz = w * q.z + x * q.y - y * q.x + z * q.w;
    const float nw = w * q.w - x * q.x - y * q.y - z * q.z;
    set(nx, ny, nz, nw);
}

void Quaternion::slerp(const Quaternion& q1, const Quaternion& q2, float t, Quaternion* dst) {
    float rx, ry, rz, rw;
    slerp(q1.x, q1.y, q1.z, q1.w, q2.x, q2.y, q2.z, q2.w, t, &rx, &ry, &rz, &rw);
    dst->set(rx, ry, rz, rw);
}

void Quaternion::slerp(float q1x, float q1y, float q1z, float q1w,
                       float q2x, float q2y, float q2z, float q2w, float t,
                       float* dstx, float* dsty, float* dstz, float* dstw) {
    // Endpoints and equal inputs are returned bit for bit, without the polynomial's rounding.
    if (t == 0.0f || (q1x == q2x && q1y == q2y && q1z == q2z && q1w == q2w)) {
        *dstx = q1x; *dsty = q1y; *dstz = q1z; *dstw = q1w;
        return;
    }
    if (t == 1.0f) {
        *dstx = q2x; *dsty = q2y; *dstz = q2z; *dstw = q2w;
        return;
    }

    // A polynomial fit of the slerp weights: accurate to float precision over
    // the whole arc, and much cheaper than acos/sin.
    const float cosTheta = q1w * q2w + q1x * q2x + q1y * q2y + q1z * q2z;
    float alpha = cosTheta >= 0.0f ? 1.0f : -1.0f;  // fold q1 onto q2's side
    const float halfY = 1.0f + alpha * cosTheta;

    // Splits the arc at its midpoint: t = 0.25 gives f2a = 0.5, f2b = 0 and f1 = 0.5, so the
    // result lies halfway between q1 and the midpoint.
    float f2b = t - 0.5f;
    float u = f2b >= 0.0f ? f2b : -f2b;
    float f2a = u - f2b;
    f2b += u;
    u += u;
    float f1 = 1.0f - u;

    // h scales the folded sum q1 + q2 to unit length; equal inputs give halfY = 2, a sum of length
    // 2 and h near 0.5.
    float h = 1.09f - (0.476537f - 0.0903321f * halfY) * halfY;
    h *= 1.5f - halfY * h * h;  // one Newton step towards 1 / sqrt(halfY)
    const float vers = 1.0f - halfY * h;

    auto ratio = [vers](float s) {
        return 1.0f + vers * (s - 1.0f) *
                          (-0.33333334f + vers * (s - 4.0f) *
                                              (0.033333335f + vers * (s - 9.0f) *
                                                                  (-0.0015873016f +
                                                                   (s - 16.0f) * (vers * 4.409171e-5f))));
    };
    const float ratio1 = ratio(f1 * f1);
    const float ratio2 = ratio(u * u);

    f1 *= h * ratio1;
    f2a *= ratio2;
    f2b *= ratio2;
    // Carries the fold's sign into q1's weight, so with a negative cosTheta a small t yields
    // nearly -q1, the same rotation.
    alpha *= f1 + f2a;
    const float beta = f1 + f2b;

    const float w = alpha * q1w + beta * q2w;
    const float x = alpha * q1x + beta * q2x;
    const float y = alpha * q1y + beta * q2y;
    const float z = alpha * q1z + beta * q2z;

    // Corrects small length errors of the inputs.
    const float k = 1.5f - 0.5f * (w * w + x * x + y * y + z * z);
    *dstw = w * k;
    *dstx = x * k;
    *dsty = y * k;
    *dstz = z * k;
}

}  // namespace ge
