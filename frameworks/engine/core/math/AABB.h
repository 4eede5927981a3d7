#pragma once
// Axis-aligned bounding box of the 3D code. A box whose minimum lies above
// its maximum on some axis is empty; the reset state is such a box, which
// any point or box merged into it replaces.
#include "core/math/Vec3.h"

namespace ge {

class Mat4;

class AABB {
public:
    Vec3 _min;
    Vec3 _max;

    // The reset state.
    AABB() { reset(); }
    AABB(const Vec3& min, const Vec3& max) : _min(min), _max(max) {}

    void reset();
    // Stores the corners as given (no reordering).
    void set(const Vec3& min, const Vec3& max) { _min = min; _max = max; }
    bool isEmpty() const;
    Vec3 getCenter() const;
    // The eight corners: the face at maximum z counter-clockwise from its
    // upper left corner, then the face at minimum z from its upper right.
    void getCorners(Vec3* dst) const;
    // Every bound inclusive.
    bool containPoint(const Vec3& point) const;
    void merge(const AABB& box);
    // Grows the box to include each point; num <= 0 changes nothing.
    void updateMinMax(const Vec3* points, int num);
    // Replaces the box by the box around its transformed corners.
    void transform(const Mat4& mat);
};

}  // namespace ge
