#pragma once
// Moves along a smooth curve through control points: a cardinal spline whose
// tension sets how tightly it bends (0.5 gives the Catmull-Rom curve).
//
// The "To" actions take absolute points; the "By" actions take points
// relative to the position the node has when the action starts.
#include <vector>

#include "actions/ActionInterval.h"
#include "core/RefPtr.h"
#include "core/math/Vec2.h"
#include "scene/PointArray.h"

namespace ge {

// The cardinal spline through p1..p2 (p0 and p3 shape the ends) at t in 0..1.
Vec2 cardinalSplineAt(const Vec2& p0, const Vec2& p1, const Vec2& p2, const Vec2& p3, float tension, float t);

class CardinalSplineTo : public ActionInterval {
public:
    // Null (and a log line) without points.
    static CardinalSplineTo* create(float duration, PointArray* points, float tension);

    CardinalSplineTo() = default;
    ~CardinalSplineTo() override;

    // Holds (retains) the points, which may be null; always succeeds. An
    // action without points leaves its target where it is.
    bool initWithDuration(float duration, PointArray* points, float tension);

    PointArray* getPoints() const { return _points.get(); }
    float getTension() const { return _tension; }

    // Puts the target at a point of the path.
    virtual void updatePosition(Vec2& newPosition);

    CardinalSplineTo* clone() const override;
    // The path in opposite order.
    CardinalSplineTo* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float time) override;

protected:
    RefPtr<PointArray> _points;
    float _tension = 0.0f;
    float _deltaT = 0.0f;  // progress between two control points
    // Moves made by others during the action add up with the path.
    Vec2 _previousPosition;
    Vec2 _accumulatedDiff;
};

class CardinalSplineBy : public CardinalSplineTo {
public:
    static CardinalSplineBy* create(float duration, PointArray* points, float tension);

    CardinalSplineBy() = default;

    // The point relative to where the target started.
    void updatePosition(Vec2& newPosition) override;

    CardinalSplineBy* clone() const override;
    // The same path run backwards from where this one ends.
    CardinalSplineBy* reverse() const override;
    void startWithTarget(Node* target) override;

protected:
    Vec2 _startPosition;
};

class CatmullRomTo : public CardinalSplineTo {
public:
    static CatmullRomTo* create(float duration, PointArray* points);
    // Tension 0.5.
    bool initWithDuration(float duration, PointArray* points);

    CatmullRomTo* clone() const override;
    CatmullRomTo* reverse() const override;
};

class CatmullRomBy : public CardinalSplineBy {
public:
    static CatmullRomBy* create(float duration, PointArray* points);
    bool initWithDuration(float duration, PointArray* points);

    CatmullRomBy* clone() const override;
    CatmullRomBy* reverse() const override;
};

}  // namespace ge
