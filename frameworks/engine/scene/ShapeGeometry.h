#pragma once
// Outline points of the curved shapes that the draw node and the immediate
// drawing functions share: circles, bezier curves and cardinal splines.
#include <cstdlib>
#include <memory>

#include "core/math/Vec2.h"

namespace ge::shapes {

// The most points one shape may have; larger requests are refused.
constexpr unsigned int kMaxShapePoints = 1u << 24;

// Points in memory from the C allocator; empty when the shape was refused.
class ShapePoints {
public:
    ShapePoints() = default;
    explicit ShapePoints(unsigned int count);
    bool empty() const { return _count == 0; }
    unsigned int size() const { return _count; }
    Vec2* data() const { return _points.get(); }
    Vec2& operator[](unsigned int i) const { return _points.get()[i]; }

private:
    struct Free {
        void operator()(Vec2* p) const { std::free(p); }
    };
    std::unique_ptr<Vec2, Free> _points;
    unsigned int _count = 0;
};

// segments + 1 points around the centre (the last equals the first), from
// `angle` radians on, stretched by the scales; the centre is appended when
// asked. Empty (logged) for 0 segments or too many.
ShapePoints circle(const Vec2& center, float radius, float angle, unsigned int segments, float scaleX, float scaleY,
                   bool withCenter);
// segments + 1 points from origin to destination.
ShapePoints quadBezier(const Vec2& origin, const Vec2& control, const Vec2& destination, unsigned int segments);
ShapePoints cubicBezier(const Vec2& origin, const Vec2& control1, const Vec2& control2, const Vec2& destination,
                        unsigned int segments);
// segments + 1 points of the spline through the control points (indices
// clamped to the array). Empty (logged) without control points.
ShapePoints cardinalSpline(const Vec2* controlPoints, unsigned int controlCount, float tension,
                           unsigned int segments);

}  // namespace ge::shapes
