#pragma once
// Tolerances shared by the math types.

namespace ge {

// Equality tolerance of Vec2, Size and Rect comparisons (2^-23).
inline constexpr float MATH_FLOAT_EPSILON = 1.1920929e-7f;
// Vectors shorter than this are not normalised; matrices whose determinant
// is at most this are treated as singular.
inline constexpr float MATH_TOLERANCE = 2e-37f;
// The quaternion's normalisation threshold and the matrix decomposition's
// trace threshold.
inline constexpr float MATH_EPSILON = 0.000001f;

inline constexpr float MATH_PI = 3.14159265358979323846f;

inline constexpr float degreesToRadians(float degrees) { return degrees * 0.017453292f; }
inline constexpr float radiansToDegrees(float radians) { return radians * 57.29577951f; }

}  // namespace ge
