/*
 * Builds, combines, splits and inverts 4x4 float matrices stored column by column in m, with the
 * translation in elements 12 to 14. The static create functions write their matrix to dst, and
 * rotate, scale and translate build such a matrix in a temporary and pass it to multiply, which
 * places it to the right of the current one. Products and vector transforms are computed by
 * MathUtil. Points are transformed with w 1 and directions with w 0, so only points pick up the
 * translation.
 */
#include "core/math/Mat4.h"

#include <cmath>
#include <cstring>

#include "core/math/MathBase.h"
#include "core/math/MathUtil.h"
#include "core/math/Quaternion.h"

namespace ge {

Mat4::Mat4(const float* mat) {
    set(mat);
}

void Mat4::set(float m11, float m12, float m13, float m14,
               float m21, float m22, float m23, float m24,
               float m31, float m32, float m33, float m34,
               float m41, float m42, float m43, float m44) {
    *this = Mat4(m11, m12, m13, m14, m21, m22, m23, m24, m31, m32, m33, m34, m41, m42, m43, m44);
}

void Mat4::set(const float* mat) {
    // mat must supply sixteen floats and must not overlap m, as memcpy requires.
    std::memcpy(m, mat, sizeof(m));
}

void Mat4::setIdentity() {
    *this = IDENTITY;
}

void Mat4::setZero() {
    std::memset(m, 0, sizeof(m));
}

bool Mat4::isIdentity() const {
    return *this == IDENTITY;
}

void Mat4::createLookAt(const Vec3& eye, const Vec3& target, const Vec3& up, Mat4* dst) {
    createLookAt(eye.x, eye.y, eye.z, target.x, target.y, target.z, up.x, up.y, up.z, dst);
}

void Mat4::createLookAt(float eyeX, float eyeY, float eyeZ,
                        float targetX, float targetY, float targetZ,
                        float upX, float upY, float upZ, Mat4* dst) {
    const Vec3 eye(eyeX, eyeY, eyeZ);
    Vec3 up(upX, upY, upZ);
    up.normalize();

    // The z axis points from the target back to the eye, so the view looks along negative z. The
    // eye must differ from the target, or there is no direction to normalise.
    Vec3 zaxis = eye - Vec3(targetX, targetY, targetZ);
    zaxis.normalize();
    Vec3 xaxis;
    // The operand order makes the axes right-handed: up (0, 1, 0) crossed with z (0, 0, 1) gives x
    // (1, 0, 0). An up vector parallel to the viewing direction gives a zero cross product and no
    // usable x axis.
    Vec3::cross(up, zaxis, &xaxis);
    xaxis.normalize();
    Vec3 yaxis;
    Vec3::cross(zaxis, xaxis, &yaxis);
    yaxis.normalize();

    float* d = dst->m;
    // The axes go into the rows, not the columns, because the view matrix is the inverse of the
    // camera's placement and the inverse of a rotation is its transpose.
    d[0] = xaxis.x; d[1] = yaxis.x; d[2] = zaxis.x; d[3] = 0.0f;
    d[4] = xaxis.y; d[5] = yaxis.y; d[6] = zaxis.y; d[7] = 0.0f;
    d[8] = xaxis.z; d[9] = yaxis.z; d[10] = zaxis.z; d[11] = 0.0f;
    // Moves the eye to the origin, measured along the new axes. An eye at (0, 0, 5) looking at the
    // origin gives d[14] = -5, so the target lies 5 units ahead on negative z.
    d[12] = -Vec3::dot(xaxis, eye);
    d[13] = -Vec3::dot(yaxis, eye);
    d[14] = -Vec3::dot(zaxis, eye);
    d[15] = 1.0f;
}

void Mat4::createPerspective(float fieldOfView, float aspectRatio,
                             float zNearPlane, float zFarPlane, Mat4* dst) {
    // The field of view is in degrees and spans the vertical extent; aspectRatio is width over
    // height, as it only divides the x factor. The near and far planes must differ.
    const float theta = degreesToRadians(fieldOfView) * 0.5f;
    // tan is infinite or zero there: keep whatever dst holds.
    if (std::fabs(std::fmod(theta, MATH_PI * 0.5f)) < MATH_EPSILON) {
        // Nothing tells the caller about this exit, so dst has to hold a meaningful matrix
        // beforehand if 0 or 180 degrees can be passed.
        return;
    }
    const float divisor = std::tan(theta);
    const float factor = 1.0f / (zFarPlane - zNearPlane);

    dst->setZero();
    dst->m[0] = (1.0f / aspectRatio) * (1.0f / divisor);
    dst->m[5] = 1.0f / divisor;
    dst->m[10] = -(zNearPlane + zFarPlane) * factor;
    // Copies -z into w, so the later division by w shrinks distant things. With near 1 and far 3,
    // m[10] is -2 and m[14] is -3: z = -1 gives -1 / 1 = -1, and z = -3 gives 3 / 3 = 1.
    dst->m[11] = -1.0f;
    dst->m[14] = -2.0f * zFarPlane * zNearPlane * factor;
}

void Mat4::createOrthographicOffCenter(float left, float right, float bottom, float top,
                                       float zNearPlane, float zFarPlane, Mat4* dst) {
    // Maps the given box to -1..1 on each axis, so opposite bounds must differ. For left 0 and
    // right 800, m[0] is 0.0025 and m[12] is -1, which sends x = 0 to -1 and x = 800 to 1. The
    // planes are distances along negative z: z = -zNearPlane becomes -1.
    dst->setZero();
    dst->m[0] = 2.0f / (right - left);
    dst->m[5] = 2.0f / (top - bottom);
    dst->m[10] = 2.0f / (zNearPlane - zFarPlane);
    dst->m[12] = (left + right) / (left - right);
    dst->m[13] = (bottom + top) / (bottom - top);
    dst->m[14] = (zNearPlane + zFarPlane) / (zNearPlane - zFarPlane);
    dst->m[15] = 1.0f;
}

void Mat4::createScale(float xScale, float yScale, float zScale, Mat4* dst) {
    *dst = IDENTITY;
    dst->m[0] = xScale;
    dst->m[5] = yScale;
    dst->m[10] = zScale;
}

void Mat4::createScale(const Vec3& scale, Mat4* dst) {
    createScale(scale.x, scale.y, scale.z, dst);
}

// q must have unit length, since it is not normalised here and any other length distorts the
// result. A quarter turn about z has z and w near 0.7071, so zz2 and wz2 are about 1, giving d[0]
// = 0, d[1] = 1 and d[4] = -1, as createRotationZ does.
void Mat4::createRotation(const Quaternion& q, Mat4* dst) {
    const float x2 = q.x + q.x;
    const float y2 = q.y + q.y;
    const float z2 = q.z + q.z;

    const float xx2 = q.x * x2, yy2 = q.y * y2, zz2 = q.z * z2;
    const float xy2 = q.x * y2, xz2 = q.x * z2, yz2 = q.y * z2;
    const float wx2 = q.w * x2, wy2 = q.w * y2, wz2 = q.w * z2;

    float* d = dst->m;
    d[0] = 1.0f - yy2 - zz2; d[1] = xy2 + wz2; d[2] = xz2 - wy2; d[3] = 0.0f;
    d[4] = xy2 - wz2; d[5] = 1.0f - xx2 - zz2; d[6] = yz2 + wx2; d[7] = 0.0f;
    d[8] = xz2 + wy2; d[9] = yz2 - wx2; d[10] = 1.0f - xx2 - yy2; d[11] = 0.0f;
    d[12] = 0.0f; d[13] = 0.0f; d[14] = 0.0f; d[15] = 1.0f;
}

// The angle is in radians; a positive one turns +y towards +z.
void Mat4::createRotationX(float angle, Mat4* dst) {
    *dst = IDENTITY;
    const float c = std::cos(angle), s = std::sin(angle);
    dst->m[5] = c;
    dst->m[6] = s;
    dst->m[9] = -s;
    dst->m[10] = c;
}

// The signs sit opposite to those of the X and Z versions, because a positive turn about y takes
// +z towards +x, and hence +x towards -z.
void Mat4::createRotationY(float angle, Mat4* dst) {
    *dst = IDENTITY;
    const float c = std::cos(angle), s = std::sin(angle);
    dst->m[0] = c;
    dst->m[2] = -s;
    dst->m[8] = s;
    dst->m[10] = c;
}

void Mat4::createRotationZ(float angle, Mat4* dst) {
    *dst = IDENTITY;
    const float c = std::cos(angle), s = std::sin(angle);
    dst->m[0] = c;
    dst->m[1] = s;
    dst->m[4] = -s;
    dst->m[5] = c;
}

void Mat4::createTranslation(float x, float y, float z, Mat4* dst) {
    *dst = IDENTITY;
    dst->m[12] = x;
    dst->m[13] = y;
    dst->m[14] = z;
}

void Mat4::createTranslation(const Vec3& t, Mat4* dst) {
    createTranslation(t.x, t.y, t.z, dst);
}

namespace {

// The twelve 2x2 minors that both the determinant and the inverse use.
struct Minors {
    // The a values come from the first two columns and the b values from the last two, with
    // matching numbers for the same pair of rows.
    float a0, a1, a2, a3, a4, a5, b0, b1, b2, b3, b4, b5;

    explicit Minors(const float* m)
        : a0(m[0] * m[5] - m[1] * m[4]), a1(m[0] * m[6] - m[2] * m[4]),
          a2(m[0] * m[7] - m[3] * m[4]), a3(m[1] * m[6] - m[2] * m[5]),
          a4(m[1] * m[7] - m[3] * m[5]), a5(m[2] * m[7] - m[3] * m[6]),
          b0(m[8] * m[13] - m[9] * m[12]), b1(m[8] * m[14] - m[10] * m[12]),
          b2(m[8] * m[15] - m[11] * m[12]), b3(m[9] * m[14] - m[10] * m[13]),
          b4(m[9] * m[15] - m[11] * m[13]), b5(m[10] * m[15] - m[11] * m[14]) {}

    // Laplace expansion over the first two columns: each a minor is multiplied by the b minor of
    // the two remaining rows. The identity has a0 and b5 equal to 1 and the rest 0, giving 1.
    float determinant() const { return a0 * b5 - a1 * b4 + a2 * b3 + a3 * b2 - a4 * b1 + a5 * b0; }
};

}  // namespace

float Mat4::determinant() const {
    return Minors(m).determinant();
}

// Each output may be null and is then skipped. The result describes the matrix only if it is a
// scale followed by a rotation and a translation; shear is not detected. Translation and scale are
// written before the check that can return false, so they are filled in even when the rotation
// fails.
bool Mat4::decompose(Vec3* scale, Quaternion* rotation, Vec3* translation) const {
    if (translation) {
        translation->set(m[12], m[13], m[14]);
    }
    if (!scale && !rotation) {
        return true;
    }

    Vec3 xaxis(m[0], m[1], m[2]);
    Vec3 yaxis(m[4], m[5], m[6]);
    Vec3 zaxis(m[8], m[9], m[10]);
    // Scaling before rotating stretches whole columns, so each column's length is the size of the
    // scale on that axis.
    const float scaleX = xaxis.length();
    const float scaleY = yaxis.length();
    float scaleZ = zaxis.length();
    // A mirrored matrix shows up as a negative z scale.
    if (determinant() < 0.0f) {
        // The determinant cannot tell which axis was mirrored. A scale of (-1, 1, 1) therefore
        // comes back as (1, 1, -1) with a half turn about y, which together form the same matrix.
        scaleZ = -scaleZ;
    }
    if (scale) {
        scale->set(scaleX, scaleY, scaleZ);
    }
    if (!rotation) {
        return true;
    }
    // A nearly zero axis has no direction to recover and would blow up in the divisions below;
    // rotation is left untouched.
    if (scaleX < MATH_TOLERANCE || scaleY < MATH_TOLERANCE || std::fabs(scaleZ) < MATH_TOLERANCE) {
        return false;
    }

    xaxis *= 1.0f / scaleX;
    yaxis *= 1.0f / scaleY;
    // Dividing by the signed scaleZ also flips the z axis of a mirrored matrix, leaving a pure
    // rotation that a quaternion can express.
    zaxis *= 1.0f / scaleZ;

    // For a pure rotation this equals 4 * w * w. The identity gives 4, so s is 0.25 and w is 1.
    const float trace = xaxis.x + yaxis.y + zaxis.z + 1.0f;
    if (trace > MATH_EPSILON) {
        const float s = 0.5f / std::sqrt(trace);
        rotation->w = 0.25f / s;
        rotation->x = (yaxis.z - zaxis.y) * s;
        rotation->y = (zaxis.x - xaxis.z) * s;
        rotation->z = (xaxis.y - yaxis.x) * s;
    } else if (xaxis.x > yaxis.y && xaxis.x > zaxis.z) {
        // Near a half turn w is close to 0 and cannot be divided by, so the largest diagonal entry
        // picks the component to take from the square root. This keeps the divisor well away from
        // 0; the other two branches do the same for y and z.
        const float s = 0.5f / std::sqrt(1.0f + xaxis.x - yaxis.y - zaxis.z);
        rotation->w = (yaxis.z - zaxis.y) * s;
        rotation->x = 0.25f / s;
        rotation->y = (yaxis.x + xaxis.y) * s;
        rotation->z = (zaxis.x + xaxis.z) * s;
    } else if (yaxis.y > zaxis.z) {
        const float s = 0.5f / std::sqrt(1.0f + yaxis.y - xaxis.x - zaxis.z);
        rotation->w = (zaxis.x - xaxis.z) * s;
        rotation->x = (yaxis.x + xaxis.y) * s;
        rotation->y = 0.25f / s;
        rotation->z = (zaxis.y + yaxis.z) * s;
    } else {
        const float s = 0.5f / std::sqrt(1.0f + zaxis.z - xaxis.x - yaxis.y);
        rotation->w = (xaxis.y - yaxis.x) * s;
        rotation->x = (zaxis.x + xaxis.z) * s;
        rotation->y = (zaxis.y + yaxis.z) * s;
        rotation->z = 0.25f / s;
    }
    return true;
}

bool Mat4::getRotation(Quaternion* rotation) const {
    return decompose(nullptr, rotation, nullptr);
}

bool Mat4::inverse() {
    const Minors n(m);
    const float det = n.determinant();
    // The threshold is absolute and depends on scale: a uniform scale of 0.01 already has a
    // determinant of only 0.000001. On failure m keeps its contents.
    if (std::fabs(det) <= MATH_TOLERANCE) {
        return false;
    }

    // The adjugate (transposed cofactors) scaled by 1 / det.
    float inv[16];
    // Every term still reads the original m, so the result is collected in inv and reaches m only
    // in the final multiplication.
    inv[0] = m[5] * n.b5 - m[6] * n.b4 + m[7] * n.b3;
    inv[1] = -m[1] * n.b5 + m[2] * n.b4 - m[3] * n.b3;
    inv[2] = m[13] * n.a5 - m[14] * n.a4 + m[15] * n.a3;
    inv[3] = -m[9] * n.a5 + m[10] * n.a4 - m[11] * n.a3;

    inv[4] = -m[4] * n.b5 + m[6] * n.b2 - m[7] * n.b1;
    inv[5] = m[0] * n.b5 - m[2] * n.b2 + m[3] * n.b1;
    inv[6] = -m[12] * n.a5 + m[14] * n.a2 - m[15] * n.a1;
    inv[7] = m[8] * n.a5 - m[10] * n.a2 + m[11] * n.a1;

    inv[8] = m[4] * n.b4 - m[5] * n.b2 + m[7] * n.b0;
    inv[9] = -m[0] * n.b4 + m[1] * n.b2 - m[3] * n.b0;
    inv[10] = m[12] * n.a4 - m[13] * n.a2 + m[15] * n.a0;
    inv[11] = -m[8] * n.a4 + m[9] * n.a2 - m[11] * n.a0;

    inv[12] = -m[4] * n.b3 + m[5] * n.b1 - m[6] * n.b0;
    inv[13] = m[0] * n.b3 - m[1] * n.b1 + m[2] * n.b0;
    inv[14] = -m[12] * n.a3 + m[13] * n.a1 - m[14] * n.a0;
    inv[15] = m[8] * n.a3 - m[9] * n.a1 + m[10] * n.a0;

    MathUtil::multiplyMatrix(inv, 1.0f / det, m);
    return true;
}

Mat4 Mat4::getInversed() const {
    Mat4 copy(*this);
    // The return value is dropped, so a matrix that cannot be inverted comes back as an unchanged
    // copy. Callers that need to know must use inverse() directly.
    copy.inverse();
    return copy;
}

void Mat4::transpose() {
    // Source and destination are the same array, so transposeMatrix has to cope with that; the
    // in-place multiply calls below ask the same of multiplyMatrix.
    MathUtil::transposeMatrix(m, m);
}

Mat4 Mat4::getTransposed() const {
    Mat4 copy(*this);
    copy.transpose();
    return copy;
}

// Computes m x mat. The operand acts in the space already set up by this matrix: after scale(2),
// translate(1, 0, 0) moves the origin by 2.
void Mat4::multiply(const Mat4& mat) {
    MathUtil::multiplyMatrix(m, mat.m, m);
}

void Mat4::multiply(const Mat4& mat, Mat4* dst) const {
    MathUtil::multiplyMatrix(m, mat.m, dst->m);
}

void Mat4::multiply(const Mat4& m1, const Mat4& m2, Mat4* dst) {
    MathUtil::multiplyMatrix(m1.m, m2.m, dst->m);
}

void Mat4::multiply(float scalar) {
    MathUtil::multiplyMatrix(m, scalar, m);
}

void Mat4::rotate(const Quaternion& q) {
    Mat4 r;
    createRotation(q, &r);
    multiply(r);
}

void Mat4::rotateX(float angle) {
    Mat4 r;
    createRotationX(angle, &r);
    multiply(r);
}

void Mat4::rotateY(float angle) {
    Mat4 r;
    createRotationY(angle, &r);
    multiply(r);
}

void Mat4::rotateZ(float angle) {
    Mat4 r;
    createRotationZ(angle, &r);
    multiply(r);
}

void Mat4::scale(float value) {
    scale(value, value, value);
}

void Mat4::scale(float xScale, float yScale, float zScale) {
    Mat4 s;
    createScale(xScale, yScale, zScale, &s);
    multiply(s);
}

void Mat4::scale(const Vec3& s) {
    scale(s.x, s.y, s.z);
}

void Mat4::translate(float x, float y, float z) {
    Mat4 t;
    createTranslation(x, y, z, &t);
    multiply(t);
}

void Mat4::translate(const Vec3& t) {
    translate(t.x, t.y, t.z);
}

void Mat4::transformVector(Vec3* vector) const {
    // The components are passed by value, so the same vector can be both input and output.
    transformVector(vector->x, vector->y, vector->z, 0.0f, vector);
}

void Mat4::transformVector(const Vec3& vector, Vec3* dst) const {
    transformVector(vector.x, vector.y, vector.z, 0.0f, dst);
}

// The transformed w is dropped without dividing by it, so a point sent through a perspective
// matrix comes out in undivided clip coordinates.
void Mat4::transformVector(float x, float y, float z, float w, Vec3* dst) const {
    float out[3];
    MathUtil::transformVec4(m, x, y, z, w, out);
    dst->set(out[0], out[1], out[2]);
}

void Mat4::transformVector(Vec4* vector) const {
    transformVector(*vector, vector);
}

void Mat4::transformVector(const Vec4& vector, Vec4* dst) const {
    // Input and output are kept in local arrays, because the one-argument overload passes the same
    // vector as source and destination.
    const float in[4] = {vector.x, vector.y, vector.z, vector.w};
    float out[4];
    MathUtil::transformVec4(m, in, out);
    dst->set(out[0], out[1], out[2], out[3]);
}

void Mat4::transformPoint(Vec3* point) const {
    transformVector(point->x, point->y, point->z, 1.0f, point);
}

void Mat4::transformPoint(const Vec3& point, Vec3* dst) const {
    transformVector(point.x, point.y, point.z, 1.0f, dst);
}

Mat4 Mat4::operator*(const Mat4& mat) const {
    Mat4 result;
    multiply(mat, &result);
    return result;
}

Mat4& Mat4::operator*=(const Mat4& mat) {
    multiply(mat);
    return *this;
}

Vec4 Mat4::operator*(const Vec4& v) const {
    Vec4 result;
    transformVector(v, &result);
    return result;
}

// Compares exactly, with no tolerance, so isIdentity() can be false after a rotation and its
// reverse. A matrix containing NaN is unequal to itself.
bool Mat4::operator==(const Mat4& mat) const {
    for (int i = 0; i < 16; ++i) {
        if (m[i] != mat.m[i]) {
            return false;
        }
    }
    return true;
}

}  // namespace ge
