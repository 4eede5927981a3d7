/*
 * Keeps an axis-aligned box as two corners and grows, tests and transforms it one axis at a time.
 * Growth only lowers _min and raises _max, so a box that is to be rebuilt from points has to go
 * through reset() first, as transform does.
 */
#include "core/math/AABB.h"

#include <algorithm>

#include "core/math/Mat4.h"

namespace ge {

namespace {
// Coordinates between -99999 and 99999 replace both inverted bounds when they enter a reset box.
constexpr float kResetExtent = 99999.0f;
}

void AABB::reset() {
    _min.set(kResetExtent, kResetExtent, kResetExtent);
    _max.set(-kResetExtent, -kResetExtent, -kResetExtent);
}

bool AABB::isEmpty() const {
    // The comparison is strict, so a box around a single point, with _min equal to _max, is not
    // empty.
    return _min.x > _max.x || _min.y > _max.y || _min.z > _max.z;
}

Vec3 AABB::getCenter() const {
    return Vec3((_min.x + _max.x) * 0.5f, (_min.y + _max.y) * 0.5f, (_min.z + _max.z) * 0.5f);
}

void AABB::getCorners(Vec3* dst) const {
    const Vec3& n = _min;
    const Vec3& x = _max;
    dst[0].set(n.x, x.y, x.z);
    dst[1].set(n.x, n.y, x.z);
    dst[2].set(x.x, n.y, x.z);
    dst[3].set(x.x, x.y, x.z);
    dst[4].set(x.x, x.y, n.z);
    dst[5].set(x.x, n.y, n.z);
    dst[6].set(n.x, n.y, n.z);
    dst[7].set(n.x, x.y, n.z);
}

bool AABB::containPoint(const Vec3& p) const {
    return p.x >= _min.x && p.x <= _max.x && p.y >= _min.y && p.y <= _max.y &&
           p.z >= _min.z && p.z <= _max.z;
}

void AABB::merge(const AABB& box) {
    _min.set(std::min(_min.x, box._min.x), std::min(_min.y, box._min.y), std::min(_min.z, box._min.z));
    _max.set(std::max(_max.x, box._max.x), std::max(_max.y, box._max.y), std::max(_max.z, box._max.z));
}

void AABB::updateMinMax(const Vec3* points, int num) {
    for (int i = 0; i < num; ++i) {
        const Vec3& p = points[i];
        // Minimum and maximum are tested independently, because the first point put into a reset
        // box has to set both: (3, 4, 5) becomes _min and _max alike.
        if (p.x < _min.x) _min.x = p.x;
        if (p.y < _min.y) _min.y = p.y;
        if (p.z < _min.z) _min.z = p.z;
        if (p.x > _max.x) _max.x = p.x;
        if (p.y > _max.y) _max.y = p.y;
        if (p.z > _max.z) _max.z = p.z;
    }
}

void AABB::transform(const Mat4& mat) {
    Vec3 corners[8];
    getCorners(corners);
    for (Vec3& corner : corners) {
        mat.transformPoint(&corner);
    }
    // The corners are already copied out, so the old bounds can go. Without the reset, a box from
    // 0 to 1 moved by 5 would end as 0 to 6 instead of 5 to 6.
    reset();
    updateMinMax(corners, 8);
}

}  // namespace ge
