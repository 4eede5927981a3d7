#pragma once
// 4x4 float matrix, column-major: the element in row r and column c is
// m[c * 4 + r]; a translation sits in m[12], m[13], m[14]. Points and
// directions are column vectors multiplied on the right (m x v).
#include "core/math/Vec3.h"
#include "core/math/Vec4.h"

namespace ge {

struct Quaternion;

class Mat4 {
public:
    float m[16];

    // The identity.
    constexpr Mat4() : m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1} {}
    // Elements given row by row (m11 m12 m13 m14 is the first row) and stored
    // column-major.
    constexpr Mat4(float m11, float m12, float m13, float m14,
                   float m21, float m22, float m23, float m24,
                   float m31, float m32, float m33, float m34,
                   float m41, float m42, float m43, float m44)
        : m{m11, m21, m31, m41, m12, m22, m32, m42, m13, m23, m33, m43, m14, m24, m34, m44} {}
    // Sixteen floats already in column-major order.
    explicit Mat4(const float* mat);

    void set(float m11, float m12, float m13, float m14,
             float m21, float m22, float m23, float m24,
             float m31, float m32, float m33, float m34,
             float m41, float m42, float m43, float m44);
    void set(const float* mat);
    void set(const Mat4& mat) { *this = mat; }
    void setIdentity();
    void setZero();
    bool isIdentity() const;

    // View matrix looking from eye towards target.
    static void createLookAt(const Vec3& eye, const Vec3& target, const Vec3& up, Mat4* dst);
    static void createLookAt(float eyeX, float eyeY, float eyeZ,
                             float targetX, float targetY, float targetZ,
                             float upX, float upY, float upZ, Mat4* dst);
    // fieldOfView in degrees. When the half angle is a multiple of a right
    // angle, dst is left untouched.
    static void createPerspective(float fieldOfView, float aspectRatio,
                                  float zNearPlane, float zFarPlane, Mat4* dst);
    static void createOrthographicOffCenter(float left, float right, float bottom, float top,
                                            float zNearPlane, float zFarPlane, Mat4* dst);
    static void createScale(float xScale, float yScale, float zScale, Mat4* dst);
    static void createScale(const Vec3& scale, Mat4* dst);
    static void createRotation(const Quaternion& quat, Mat4* dst);
    // Angles in radians.
    static void createRotationX(float angle, Mat4* dst);
    static void createRotationY(float angle, Mat4* dst);
    static void createRotationZ(float angle, Mat4* dst);
    static void createTranslation(float x, float y, float z, Mat4* dst);
    static void createTranslation(const Vec3& translation, Mat4* dst);

    float determinant() const;
    // Splits into scale, rotation and translation; each pointer may be null.
    // False (rotation not written) when an axis has near-zero scale.
    bool decompose(Vec3* scale, Quaternion* rotation, Vec3* translation) const;
    bool getRotation(Quaternion* rotation) const;
    Vec3 getTranslation() const { return Vec3(m[12], m[13], m[14]); }

    // False, leaving the matrix unchanged, when it is singular (absolute
    // determinant at most 2e-37).
    bool inverse();
    // An inverted copy, or an unchanged copy when the matrix is singular.
    Mat4 getInversed() const;
    void transpose();
    Mat4 getTransposed() const;

    // this = this x mat.
    void multiply(const Mat4& mat);
    // dst = this x mat.
    void multiply(const Mat4& mat, Mat4* dst) const;
    static void multiply(const Mat4& m1, const Mat4& m2, Mat4* dst);
    void multiply(float scalar);

    // this = this x the given transform.
    void rotate(const Quaternion& q);
    void rotateX(float angle);
    void rotateY(float angle);
    void rotateZ(float angle);
    void scale(float value);
    void scale(float xScale, float yScale, float zScale);
    void scale(const Vec3& s);
    void translate(float x, float y, float z);
    void translate(const Vec3& t);

    // Directions: (x, y, z, 0).
    void transformVector(Vec3* vector) const;
    void transformVector(const Vec3& vector, Vec3* dst) const;
    // m x (x, y, z, w), first three components; w = 1 transforms a point.
    void transformVector(float x, float y, float z, float w, Vec3* dst) const;
    void transformVector(Vec4* vector) const;
    void transformVector(const Vec4& vector, Vec4* dst) const;
    // Points: (x, y, z, 1).
    void transformPoint(Vec3* point) const;
    void transformPoint(const Vec3& point, Vec3* dst) const;

    Mat4 operator*(const Mat4& mat) const;
    Mat4& operator*=(const Mat4& mat);
    Vec4 operator*(const Vec4& v) const;
    bool operator==(const Mat4& mat) const;
    bool operator!=(const Mat4& mat) const { return !(*this == mat); }

    static const Mat4 IDENTITY;
    static const Mat4 ZERO;
};

inline constexpr Mat4 Mat4::IDENTITY{};
inline constexpr Mat4 Mat4::ZERO{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

}  // namespace ge
