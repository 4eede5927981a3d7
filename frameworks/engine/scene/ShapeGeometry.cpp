/*
 * Turns circles, bezier curves and cardinal splines into arrays of points for line or fan drawing.
 * Each builder asks allocate for room, returns the empty result if that was refused, and otherwise
 * writes all the slots. Segment counts are checked before the memory is requested, and the caller
 * receives ownership through the returned ShapePoints.
 */
#include "scene/ShapeGeometry.h"

#include <algorithm>
#include <cmath>

#include "core/Log.h"

namespace ge::shapes {

// The count is stored after the allocation succeeded, so empty() covers a refused size and a
// failed malloc alike. The memory starts uninitialised; the builders must fill each element.
ShapePoints::ShapePoints(unsigned int count) {
    if (count == 0 || count > kMaxShapePoints) return;
    _points.reset(static_cast<Vec2*>(std::malloc(sizeof(Vec2) * count)));
    if (_points) _count = count;
}

namespace {

// Room for segments + 1 (+ extra) points, or empty with a log line.
ShapePoints allocate(const char* shape, unsigned int segments, unsigned int extra) {
    // Comparing against the reduced limit avoids adding to segments first, which could wrap:
    // 4294967295 + 1 is 0. With one extra point, 16777214 segments is the largest accepted count
    // and gives exactly 16777216 points.
    if (segments == 0 || segments > kMaxShapePoints - 1 - extra) {
        log("ge: %s: %u segments cannot be drawn", shape, segments);
        return {};
    }
    ShapePoints points(segments + 1 + extra);
    if (points.empty()) log("ge: %s: out of memory for %u segments", shape, segments);
    return points;
}

}  // namespace

ShapePoints circle(const Vec2& center, float radius, float angle, unsigned int segments, float scaleX, float scaleY,
                   bool withCenter) {
    ShapePoints points = allocate("circle", segments, withCenter ? 1 : 0);
    if (points.empty()) return points;
    const float step = 2.0f * static_cast<float>(M_PI) / static_cast<float>(segments);
    // The inclusive bound adds the closing point. Radius 10 with 4 segments, angle 0 and unit
    // scales gives about (10,0), (0,10), (-10,0), (0,-10), (10,0) around the centre.
    for (unsigned int i = 0; i <= segments; ++i) {
        const float rads = static_cast<float>(i) * step;
        // The scales apply after the angle, so an ellipse stays aligned with the axes and the
        // angle just moves its starting point.
        points[i] = Vec2(radius * std::cos(rads + angle) * scaleX + center.x,
                         radius * std::sin(rads + angle) * scaleY + center.y);
    }
    if (withCenter) points[segments + 1] = center;
    return points;
}

ShapePoints quadBezier(const Vec2& origin, const Vec2& control, const Vec2& destination, unsigned int segments) {
    ShapePoints points = allocate("quadratic bezier", segments, 0);
    if (points.empty()) return points;
    float t = 0.0f;
    // From (0,0) over control (5,10) to (10,0) with 2 segments, t = 0 gives (0,0) and t = 0.5
    // gives (5,5).
    for (unsigned int i = 0; i < segments; ++i) {
        const float u = 1.0f - t;
        points[i] = Vec2(u * u * origin.x + 2.0f * u * t * control.x + t * t * destination.x,
                         u * u * origin.y + 2.0f * u * t * control.y + t * t * destination.y);
        t += 1.0f / static_cast<float>(segments);
    }
    // Written directly because t is a running sum and its rounding error could miss the end point.
    points[segments] = destination;
    return points;
}

ShapePoints cubicBezier(const Vec2& origin, const Vec2& control1, const Vec2& control2, const Vec2& destination,
                        unsigned int segments) {
    ShapePoints points = allocate("cubic bezier", segments, 0);
    if (points.empty()) return points;
    float t = 0.0f;
    for (unsigned int i = 0; i < segments; ++i) {
        const float u = 1.0f - t;
        // The four weights add up to 1; at t = 0.5 they are 0.125, 0.375, 0.375 and 0.125.
        const float a = u * u * u;
        const float b = 3.0f * u * u * t;
        const float c = 3.0f * u * t * t;
        const float d = t * t * t;
        points[i] = Vec2(a * origin.x + b * control1.x + c * control2.x + d * destination.x,
                         a * origin.y + b * control1.y + c * control2.y + d * destination.y);
        t += 1.0f / static_cast<float>(segments);
    }
    points[segments] = destination;
    return points;
}

ShapePoints cardinalSpline(const Vec2* controlPoints, unsigned int controlCount, float tension,
                           unsigned int segments) {
    if (!controlPoints || controlCount == 0) {
        log("ge: cardinal spline: no control points");
        return {};
    }
    ShapePoints points = allocate("cardinal spline", segments, 0);
    if (points.empty()) return points;
    // Clamping repeats the first or last control point where a span needs neighbours outside the
    // array.
    const auto at = [&](long index) {
        return controlPoints[std::clamp<long>(index, 0, static_cast<long>(controlCount) - 1)];
    };
    // One span per control point, so in the final span p1, p2 and p3 are all the last point. With
    // 4 points and 8 segments, i = 4 gives dt = 0.5, p = 2 and lt = 0, which lands on
    // controlPoints[2].
    const float delta = 1.0f / static_cast<float>(controlCount);
    // Tension 1 makes s zero and the curve runs straight between points; tension 0 gives s = 0.5,
    // the Catmull-Rom form.
    const float s = (1.0f - tension) / 2.0f;
    for (unsigned int i = 0; i <= segments; ++i) {
        const float dt = static_cast<float>(i) / static_cast<float>(segments);
        long p;
        float lt;
        // The division would give an index one past the last span here. Using the last span with
        // lt = 1 makes b3 the sole non-zero weight, so the curve ends on the last control point.
        if (dt == 1.0f) {
            p = static_cast<long>(controlCount) - 1;
            lt = 1.0f;
        } else {
            p = static_cast<long>(dt / delta);
            lt = (dt - delta * static_cast<float>(p)) / delta;
        }
        const Vec2 p0 = at(p - 1), p1 = at(p), p2 = at(p + 1), p3 = at(p + 2);
        const float t2 = lt * lt;
        const float t3 = t2 * lt;
        const float b1 = s * (2 * t2 - t3 - lt);
        const float b2 = s * (t2 - t3) + (2 * t3 - 3 * t2 + 1);
        const float b3 = s * (t3 - 2 * t2 + lt) + (3 * t2 - 2 * t3);
        const float b4 = s * (t3 - t2);
        points[i] = Vec2(p0.x * b1 + p1.x * b2 + p2.x * b3 + p3.x * b4, p0.y * b1 + p1.y * b2 + p2.y * b3 + p3.y * b4);
    }
    return points;
}

}  // namespace ge::shapes
