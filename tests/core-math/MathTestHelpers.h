/*
 * Compares a matrix or a quaternion with a plain float array, element by element, and reports the
 * first element out of tolerance as a gtest failure message. The tolerance is absolute and
 * inclusive, so 0 demands equal values.
 */
#pragma once
// Comparisons shared by the math tests.
#include <gtest/gtest.h>

#include "core/math/Mat4.h"
#include "core/math/Quaternion.h"

namespace ge::test {

inline ::testing::AssertionResult matrixNear(const Mat4& actual, const float (&expected)[16],
                                             float tolerance) {
    for (int i = 0; i < 16; ++i) {
        // The negated <= makes a NaN difference fail, because a comparison with NaN is false; a
        // plain > would let it pass.
        if (!(std::fabs(actual.m[i] - expected[i]) <= tolerance)) {
            return ::testing::AssertionFailure()
                   << "m[" << i << "] = " << actual.m[i] << ", expected " << expected[i];
        }
    }
    return ::testing::AssertionSuccess();
}

inline ::testing::AssertionResult quaternionNear(const Quaternion& q, const float (&expected)[4],
                                                 float tolerance) {
    const float got[4] = {q.x, q.y, q.z, q.w};
    for (int i = 0; i < 4; ++i) {
        if (!(std::fabs(got[i] - expected[i]) <= tolerance)) {
            return ::testing::AssertionFailure()
                   << "(" << q.x << ", " << q.y << ", " << q.z << ", " << q.w << ") component " << i
                   << ", expected " << expected[i];
        }
    }
    return ::testing::AssertionSuccess();
}

}  // namespace ge::test
