#pragma once
// The control points of a spline: the cardinal-spline actions move along
// them and the draw node draws through them.
#include <cstddef>
#include <vector>

#include "core/Clonable.h"
#include "core/Ref.h"
#include "core/math/Vec2.h"

namespace ge {

// The control points of a spline, in order.
class PointArray : public Ref, public Clonable {
public:
    // An empty array with room for `capacity` points.
    static PointArray* create(size_t capacity = 0);

    void addControlPoint(const Vec2& point);
    // Before `index`; an index past the end appends.
    void insertControlPoint(const Vec2& point, size_t index);
    // Out-of-range indices are ignored (and logged).
    void replaceControlPoint(const Vec2& point, size_t index);
    void removeControlPointAtIndex(size_t index);
    // The point, or (0, 0) with a log line when the index is out of range.
    Vec2 getControlPointAtIndex(size_t index) const;

    size_t pointCount() const { return _points.size(); }
    // The point at the index clamped to [0, count - 1]; (0, 0) when empty.
    Vec2 pointAtClamped(long index) const;

    const std::vector<Vec2>& getControlPoints() const { return _points; }
    void setControlPoints(std::vector<Vec2> points) { _points = std::move(points); }

    // A new autoreleased array with the points in opposite order.
    PointArray* reverse() const;
    void reverseInline();
    PointArray* clone() const override;

private:
    std::vector<Vec2> _points;
};

}  // namespace ge
