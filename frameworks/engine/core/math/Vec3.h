/*
 * Defines a plain value type for three floats, with arithmetic in two styles: named methods and
 * compound operators change the object, while the binary operators return new values. The compound
 * operators mostly forward to the named methods, and distance and interpolation are built from the
 * binary operators. Only the cross product and normalisation are defined out of line.
 */
#pragma once
// Three-component float vector: 3D positions, directions, scales and colours.
#include <cmath>

namespace ge {

struct Vec3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    constexpr Vec3() = default;
    constexpr Vec3(float xx, float yy, float zz) : x(xx), y(yy), z(zz) {}

    void set(float xx, float yy, float zz) { x = xx; y = yy; z = zz; }

    void add(const Vec3& v) { x += v.x; y += v.y; z += v.z; }
    void subtract(const Vec3& v) { x -= v.x; y -= v.y; z -= v.z; }
    // dst = a - b.
    static void subtract(const Vec3& a, const Vec3& b, Vec3* dst) {
        // The three differences are evaluated before set runs, so dst may be a or b.
        dst->set(a.x - b.x, a.y - b.y, a.z - b.z);
    }
    void scale(float s) { x *= s; y *= s; z *= s; }
    void negate() { x = -x; y = -y; z = -z; }

    float dot(const Vec3& v) const { return x * v.x + y * v.y + z * v.z; }
    static float dot(const Vec3& a, const Vec3& b) { return a.dot(b); }
    // this = this x v (right-handed).
    void cross(const Vec3& v) { cross(*this, v, this); }
    // dst = a x b; dst may alias a or b.
    static void cross(const Vec3& a, const Vec3& b, Vec3* dst);

    float lengthSquared() const { return x * x + y * y + z * z; }
    // The squares are summed in float, so a component above about 1.8e19 overflows to infinity;
    // lengthSquared has the same limit but saves the root when lengths are only compared.
    float length() const { return std::sqrt(x * x + y * y + z * z); }
    float distanceSquared(const Vec3& v) const { return (*this - v).lengthSquared(); }
    float distance(const Vec3& v) const { return (*this - v).length(); }
    bool isZero() const { return x == 0.0f && y == 0.0f && z == 0.0f; }

    // Same rule as Vec2::normalize.
    void normalize();
    Vec3 getNormalized() const { Vec3 v(*this); v.normalize(); return v; }
    // alpha is not clamped: from 2 to 4, alpha 0.5 gives 3 and alpha 1.5 gives 5.
    Vec3 lerp(const Vec3& to, float alpha) const { return *this * (1.0f - alpha) + to * alpha; }

    Vec3 operator+(const Vec3& v) const { return Vec3(x + v.x, y + v.y, z + v.z); }
    Vec3 operator-(const Vec3& v) const { return Vec3(x - v.x, y - v.y, z - v.z); }
    Vec3 operator-() const { return Vec3(-x, -y, -z); }
    Vec3 operator*(float s) const { return Vec3(x * s, y * s, z * s); }
    Vec3 operator/(float s) const { return Vec3(x / s, y / s, z / s); }
    Vec3& operator+=(const Vec3& v) { add(v); return *this; }
    Vec3& operator-=(const Vec3& v) { subtract(v); return *this; }
    Vec3& operator*=(float s) { scale(s); return *this; }
    Vec3& operator/=(float s) { x /= s; y /= s; z /= s; return *this; }
    // Exact comparison without tolerance: 0 equals -0, and a vector holding a NaN is unequal even
    // to itself.
    bool operator==(const Vec3& v) const { return x == v.x && y == v.y && z == v.z; }
    bool operator!=(const Vec3& v) const { return !(*this == v); }

    static const Vec3 ZERO;
    static const Vec3 ONE;
    static const Vec3 UNIT_X;
    static const Vec3 UNIT_Y;
    static const Vec3 UNIT_Z;
};

inline Vec3 operator*(float s, const Vec3& v) { return v * s; }

// Defined after the class because a constexpr object needs the complete type; inline lets many
// source files include these definitions.
inline constexpr Vec3 Vec3::ZERO{0.0f, 0.0f, 0.0f};
inline constexpr Vec3 Vec3::ONE{1.0f, 1.0f, 1.0f};
inline constexpr Vec3 Vec3::UNIT_X{1.0f, 0.0f, 0.0f};
inline constexpr Vec3 Vec3::UNIT_Y{0.0f, 1.0f, 0.0f};
inline constexpr Vec3 Vec3::UNIT_Z{0.0f, 0.0f, 1.0f};

}  // namespace ge
