#pragma once
// An oriented bounding box: a centre, three local axes and the half sizes
// along them, for hit and overlap tests between 3D objects.
#include "core/math/AABB.h"
#include "core/math/Mat4.h"
#include "core/math/Vec3.h"

namespace ge {

class OBB {
public:
    OBB() = default;
    explicit OBB(const AABB& aabb);
    // Fitted to the points' principal directions; a null array leaves the box all zero.
    OBB(const Vec3* verts, int num);

    bool containPoint(const Vec3& point) const;
    void set(const Vec3& center, const Vec3& xAxis, const Vec3& yAxis, const Vec3& zAxis, const Vec3& extents);
    void reset();
    // Writes the eight corners (see the .cpp for their order).
    void getCorners(Vec3* verts) const;
    // True when no separating axis is found.
    bool intersects(const OBB& box) const;
    void transform(const Mat4& mat);

    Vec3 _center{0, 0, 0};
    Vec3 _xAxis{0, 0, 0};
    Vec3 _yAxis{0, 0, 0};
    Vec3 _zAxis{0, 0, 0};
    Vec3 _extents{0, 0, 0};

private:
    Vec3 getFaceDirection(int index) const;
    Vec3 getEdgeDirection(int index) const;
    float projectMin(const Vec3& axis) const;
    float projectMax(const Vec3& axis) const;
};

// A half line: an origin and a direction.
class Ray {
public:
    Ray() = default;
    Ray(const Vec3& origin, const Vec3& direction) : _origin(origin), _direction(direction) {}

    void set(const Vec3& origin, const Vec3& direction) {
        _origin = origin;
        _direction = direction;
    }
    // Origin as a point, direction as a direction (normalised).
    void transform(const Mat4& matrix);
    // True when the ray meets the box at its origin or ahead of it.
    bool intersects(const OBB& obb) const;

    Vec3 _origin{0, 0, 0};
    Vec3 _direction{0, 0, 1};
};

}  // namespace ge
