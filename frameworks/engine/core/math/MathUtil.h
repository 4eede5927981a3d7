#pragma once
// The element kernels behind Mat4: column-major 4x4 arrays of sixteen floats,
// element k being column k / 4, row k % 4. Destinations may alias inputs.

namespace ge {

class MathUtil {
public:
    // dst = m times scalar, element by element.
    static void multiplyMatrix(const float* m, float scalar, float* dst);
    // dst = m1 x m2, each element accumulated with fused multiply-add over k
    // from 0 up.
    static void multiplyMatrix(const float* m1, const float* m2, float* dst);
    // True when m has the 2D form of a node's matrix: columns 0 and 1 hold x
    // and y parts only (elements 2, 3, 6, 7 zero), column 2 is a z scale only
    // (8, 9, 11 zero) and element 15 is one; z scale and z translation may be
    // anything.
    static bool isAffine2D(const float* m);
    // dst = m1 x m2 for an m2 of the 2D form, with fewer operations. For
    // finite elements every element equals multiplyMatrix's (a zero may differ
    // in sign).
    static void multiplyMatrixAffine2D(const float* m1, const float* m2, float* dst);
    static void transposeMatrix(const float* m, float* dst);
    // The first three components of m x (x, y, z, w).
    static void transformVec4(const float* m, float x, float y, float z, float w, float* dst);
    // dst = m x v (four components).
    static void transformVec4(const float* m, const float* v, float* dst);
    // dst = a x b for three-component vectors.
    static void crossVec3(const float* a, const float* b, float* dst);
};

}  // namespace ge
