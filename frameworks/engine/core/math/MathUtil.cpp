#include "core/math/MathUtil.h"

#include <cmath>
#include <cstring>

namespace ge {

void MathUtil::multiplyMatrix(const float* m, float scalar, float* dst) {
    for (int i = 0; i < 16; ++i) {
        dst[i] = m[i] * scalar;
    }
}

namespace {

// The product kernels are written column by column with the rows innermost so
// that each column is one vector of four lanes. Every element is rounded as
// the general product rounds it: the k = 0 product, then one fused
// multiply-add per further k. The build targets no FMA instructions, where
// std::fma is a library call; on x86-64 the kernels are compiled a second time
// for FMA hardware and chosen once at run time.

#define GE_MATH_KERNEL inline __attribute__((always_inline))

GE_MATH_KERNEL void multiplyGeneral(const float* m1, const float* m2, float* dst) {
    float product[16];  // dst may be m1 or m2
#pragma GCC unroll 4
    for (int c = 0; c < 4; ++c) {
        const float* col = m2 + c * 4;
        float* out = product + c * 4;
        for (int r = 0; r < 4; ++r) out[r] = m1[r] * col[0];
#pragma GCC unroll 3
        for (int k = 1; k < 4; ++k) {
            for (int r = 0; r < 4; ++r) out[r] = std::fma(m1[k * 4 + r], col[k], out[r]);
        }
    }
    std::memcpy(dst, product, sizeof(product));
}

// m2 has the 2D form (see MathUtil.h): the terms the general kernel would add
// as exact zeros are left out, and the product by m2[15] = 1 is an addition.
// A zero tz adds a zero as the general kernel does.
GE_MATH_KERNEL void multiplyAffine2D(const float* m1, const float* m2, float* dst) {
    const float a = m2[0], b = m2[1], c = m2[4], d = m2[5];
    const float sz = m2[10], tx = m2[12], ty = m2[13], tz = m2[14];
    float product[16];
    for (int r = 0; r < 4; ++r) {
        product[r] = std::fma(m1[4 + r], b, m1[r] * a);
        product[4 + r] = std::fma(m1[4 + r], d, m1[r] * c);
        product[8 + r] = m1[8 + r] * sz;
        const float t = std::fma(m1[8 + r], tz, std::fma(m1[4 + r], ty, m1[r] * tx));
        product[12 + r] = t + m1[12 + r];
    }
    std::memcpy(dst, product, sizeof(product));
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__)) && !defined(__FMA__)
#define GE_MATH_FMA_DISPATCH 1

__attribute__((target("fma"))) void multiplyGeneralFma(const float* m1, const float* m2, float* dst) {
    multiplyGeneral(m1, m2, dst);
}

__attribute__((target("fma"))) void multiplyAffine2DFma(const float* m1, const float* m2, float* dst) {
    multiplyAffine2D(m1, m2, dst);
}

bool cpuHasFma() {
    static const bool hasFma = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("fma") != 0;
    }();
    return hasFma;
}
#endif

}  // namespace

void MathUtil::multiplyMatrix(const float* m1, const float* m2, float* dst) {
#ifdef GE_MATH_FMA_DISPATCH
    if (cpuHasFma()) {
        multiplyGeneralFma(m1, m2, dst);
        return;
    }
#endif
    multiplyGeneral(m1, m2, dst);
}

bool MathUtil::isAffine2D(const float* m) {
    return m[2] == 0.0f && m[3] == 0.0f && m[6] == 0.0f && m[7] == 0.0f && m[8] == 0.0f &&
           m[9] == 0.0f && m[11] == 0.0f && m[15] == 1.0f;
}

void MathUtil::multiplyMatrixAffine2D(const float* m1, const float* m2, float* dst) {
#ifdef GE_MATH_FMA_DISPATCH
    if (cpuHasFma()) {
        multiplyAffine2DFma(m1, m2, dst);
        return;
    }
#endif
    multiplyAffine2D(m1, m2, dst);
}

void MathUtil::transposeMatrix(const float* m, float* dst) {
    float t[16];
    for (int c = 0; c < 4; ++c) {
        for (int r = 0; r < 4; ++r) {
            t[r * 4 + c] = m[c * 4 + r];
        }
    }
    std::memcpy(dst, t, sizeof(t));
}

void MathUtil::transformVec4(const float* m, float x, float y, float z, float w, float* dst) {
    const float ox = x * m[0] + y * m[4] + z * m[8] + w * m[12];
    const float oy = x * m[1] + y * m[5] + z * m[9] + w * m[13];
    const float oz = x * m[2] + y * m[6] + z * m[10] + w * m[14];
    dst[0] = ox;
    dst[1] = oy;
    dst[2] = oz;
}

void MathUtil::transformVec4(const float* m, const float* v, float* dst) {
    const float x = v[0], y = v[1], z = v[2], w = v[3];
    dst[0] = x * m[0] + y * m[4] + z * m[8] + w * m[12];
    dst[1] = x * m[1] + y * m[5] + z * m[9] + w * m[13];
    dst[2] = x * m[2] + y * m[6] + z * m[10] + w * m[14];
    dst[3] = x * m[3] + y * m[7] + z * m[11] + w * m[15];
}

void MathUtil::crossVec3(const float* a, const float* b, float* dst) {
    const float x = a[1] * b[2] - a[2] * b[1];
    const float y = a[2] * b[0] - a[0] * b[2];
    const float z = a[0] * b[1] - a[1] * b[0];
    dst[0] = x;
    dst[1] = y;
    dst[2] = z;
}

}  // namespace ge

#undef GE_MATH_FMA_DISPATCH
#undef GE_MATH_KERNEL
