#pragma once
// Rotation quaternion (x, y, z, w), w being the scalar part.

namespace ge {

class Mat4;

struct Quaternion {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 1.0f;

    // The identity rotation.
    constexpr Quaternion() = default;
    constexpr Quaternion(float xx, float yy, float zz, float ww) : x(xx), y(yy), z(zz), w(ww) {}
    // Four floats in the order x, y, z, w.
    explicit Quaternion(const float* array) : x(array[0]), y(array[1]), z(array[2]), w(array[3]) {}

    // One shared identity quaternion.
    static const Quaternion& identity();

    void set(float xx, float yy, float zz, float ww) { x = xx; y = yy; z = zz; w = ww; }
    bool isIdentity() const { return x == 0.0f && y == 0.0f && z == 0.0f && w == 1.0f; }
    // All four components exactly 0.
    bool isZero() const { return x == 0.0f && y == 0.0f && z == 0.0f && w == 0.0f; }

    // The rotation part of a matrix (Mat4::getRotation).
    static void createFromRotationMatrix(const Mat4& m, Quaternion* dst);

    // Scales to unit length; left unchanged when the length is exactly 1 or
    // below 0.000001.
    void normalize();

    // this = this * q (the rotation q first, then this).
    void multiply(const Quaternion& q);
    Quaternion operator*(const Quaternion& q) const { Quaternion r(*this); r.multiply(q); return r; }
    bool operator==(const Quaternion& q) const { return x == q.x && y == q.y && z == q.z && w == q.w; }
    bool operator!=(const Quaternion& q) const { return !(*this == q); }

    // Fast spherical interpolation along the shorter arc, without
    // trigonometric functions; t is not clamped. dst may alias q1 or q2.
    static void slerp(const Quaternion& q1, const Quaternion& q2, float t, Quaternion* dst);
    static void slerp(float q1x, float q1y, float q1z, float q1w,
                      float q2x, float q2y, float q2z, float q2w, float t,
                      float* dstx, float* dsty, float* dstz, float* dstw);
};

}  // namespace ge
