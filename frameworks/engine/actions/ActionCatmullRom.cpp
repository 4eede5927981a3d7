/*
 * Moves a node along a cardinal spline: progress becomes a segment index and a position within
 * that segment, and four neighbouring control points are blended there. CardinalSplineTo::update
 * does this for the whole family. The relative classes differ in updatePosition, which adds the
 * start position, and in how they reverse; the Catmull-Rom classes fix the tension.
 * startWithTarget has to run before update, because it sets the step between points and the
 * position from which outside moves are measured.
 */
#include "actions/ActionCatmullRom.h"

#include <algorithm>
#include <cmath>

#include "core/Log.h"
#include "scene/Node.h"

namespace ge {

// --- the curve ---

Vec2 cardinalSplineAt(const Vec2& p0, const Vec2& p1, const Vec2& p2, const Vec2& p3, float tension, float t) {
    const float t2 = t * t;
    const float t3 = t2 * t;
    // Tangents at p1 and p2 are s * (p2 - p0) and s * (p3 - p1).
    const float s = (1.0f - tension) / 2.0f;
    // The four weights add up to 1 for any t, so shifting all the points shifts the curve by the
    // same amount. At t = 0 only b2 is left and at t = 1 only b3, which is why the curve passes
    // through p1 and p2. With tension 0.5, s is 0.25 and t = 0.5 gives -0.03125, 0.53125, 0.53125
    // and -0.03125.
    const float b1 = s * (-t3 + 2.0f * t2 - t);
    const float b2 = s * (-t3 + t2) + (2.0f * t3 - 3.0f * t2 + 1.0f);
    const float b3 = s * (t3 - 2.0f * t2 + t) + (-2.0f * t3 + 3.0f * t2);
    const float b4 = s * (t3 - t2);
    return Vec2(p0.x * b1 + p1.x * b2 + p2.x * b3 + p3.x * b4, p0.y * b1 + p1.y * b2 + p2.y * b3 + p3.y * b4);
}

namespace {

// Guards the create functions only; initWithDuration accepts null or empty points, and update then
// does nothing.
bool hasPoints(PointArray* points, const char* who) {
    if (points && points->pointCount() > 0) return true;
    log("ge: %s::create: the spline needs at least one control point", who);
    return false;
}

}  // namespace

// --- CardinalSplineTo ---

CardinalSplineTo* CardinalSplineTo::create(float duration, PointArray* points, float tension) {
    if (!hasPoints(points, "CardinalSplineTo")) return nullptr;
    return createWith<CardinalSplineTo>(&CardinalSplineTo::initWithDuration, duration, points, tension);
}

CardinalSplineTo::~CardinalSplineTo() = default;

bool CardinalSplineTo::initWithDuration(float duration, PointArray* points, float tension) {
    ActionInterval::initWithDuration(duration);
    _points = points;
    _tension = tension;
    return true;
}

CardinalSplineTo* CardinalSplineTo::clone() const {
    // Built through initWithDuration, not create, so an action without points can be copied too.
    // The array is cloned so that the two actions don't share one.
    return createWith<CardinalSplineTo>(&CardinalSplineTo::initWithDuration, _duration, _points ? _points->clone() : nullptr,
                                        _tension);
}

CardinalSplineTo* CardinalSplineTo::reverse() const {
    // Without points there is no path to turn round; an easing wrapped around this action then
    // returns null from its own reverse as well.
    if (!_points) return nullptr;
    return createWith<CardinalSplineTo>(&CardinalSplineTo::initWithDuration, _duration, _points->reverse(), _tension);
}

void CardinalSplineTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    const size_t count = _points ? _points->pointCount() : 0;
    // n points span n - 1 segments, so 5 points give 0.25. A single point would divide by zero and
    // gets 1 instead.
    _deltaT = count > 1 ? 1.0f / static_cast<float>(count - 1) : 1.0f;
    _previousPosition = target ? target->getPosition() : Vec2::ZERO;
    _accumulatedDiff = Vec2::ZERO;
}

void CardinalSplineTo::update(float time) {
    if (!_target || !_points || _points->pointCount() == 0) return;
    const size_t count = _points->pointCount();
    long segment = 0;
    float local = 1.0f;
    if (count > 1) {
        // At the end the segment begins at the last point and local stays 1, so the blend yields
        // the following point, which is clamped back to the last one.
        if (time >= 1.0f) {
            segment = static_cast<long>(count) - 1;
        } else {
            // With 5 points, time 0.6 gives segment 2 and local (0.6 - 0.5) / 0.25 = 0.4. A
            // negative time, which a back or elastic ease can pass, stays in segment 0 with a
            // negative local.
            segment = static_cast<long>(std::max(time, 0.0f) / _deltaT);
            // A time just under 1 can round up in the division; this keeps the index within the
            // array.
            segment = std::min(segment, static_cast<long>(count) - 1);
            local = (time - _deltaT * static_cast<float>(segment)) / _deltaT;
        }
    }
    // The neighbours run past both ends, from -1 in the first segment to beyond the last point,
    // and rely on the clamped lookup.
    Vec2 position = cardinalSplineAt(_points->pointAtClamped(segment - 1), _points->pointAtClamped(segment),
                                     _points->pointAtClamped(segment + 1), _points->pointAtClamped(segment + 2),
                                     _tension, local);

    // Whatever else moved the node since the last step stays added.
    _accumulatedDiff += _target->getPosition() - _previousPosition;
    position += _accumulatedDiff;
    updatePosition(position);
}

void CardinalSplineTo::updatePosition(Vec2& newPosition) {
    if (!_target) return;
    _target->setPosition(newPosition);
    // Remembering what was written here lets the next update see only the moves made by others.
    _previousPosition = newPosition;
}

// --- CardinalSplineBy ---

CardinalSplineBy* CardinalSplineBy::create(float duration, PointArray* points, float tension) {
    if (!hasPoints(points, "CardinalSplineBy")) return nullptr;
    return createWith<CardinalSplineBy>(&CardinalSplineBy::initWithDuration, duration, points, tension);
}

void CardinalSplineBy::startWithTarget(Node* target) {
    CardinalSplineTo::startWithTarget(target);
    _startPosition = target ? target->getPosition() : Vec2::ZERO;
}

void CardinalSplineBy::updatePosition(Vec2& newPosition) {
    if (!_target) return;
    Vec2 position = newPosition + _startPosition;
    _target->setPosition(position);
    // Stores the absolute position: the relative one would make update count the start position as
    // an outside move at each step.
    _previousPosition = position;
}

CardinalSplineBy* CardinalSplineBy::clone() const {
    return createWith<CardinalSplineBy>(&CardinalSplineBy::initWithDuration, _duration, _points ? _points->clone() : nullptr,
                                        _tension);
}

namespace {

// The points of a relative path run backwards, relative to where it ended.
PointArray* reversedRelative(const PointArray* points) {
    // Points (0,0), (10,0), (10,5) reverse to (10,5), (10,0), (0,0); less the end (10,5) they
    // become (0,0), (0,-5), (-10,-5), which leads from the end back to the start.
    PointArray* back = points->reverse();
    const Vec2 end = points->pointAtClamped(static_cast<long>(points->pointCount()) - 1);
    std::vector<Vec2> shifted = back->getControlPoints();
    for (Vec2& point : shifted) point -= end;
    back->setControlPoints(std::move(shifted));
    return back;
}

}  // namespace

CardinalSplineBy* CardinalSplineBy::reverse() const {
    if (!_points) return nullptr;
    return createWith<CardinalSplineBy>(&CardinalSplineBy::initWithDuration, _duration,
                                        reversedRelative(_points.get()), _tension);
}

// --- Catmull-Rom ---

CatmullRomTo* CatmullRomTo::create(float duration, PointArray* points) {
    if (!hasPoints(points, "CatmullRomTo")) return nullptr;
    return createWith<CatmullRomTo>(&CatmullRomTo::initWithDuration, duration, points);
}

bool CatmullRomTo::initWithDuration(float duration, PointArray* points) {
    // The tension is set here, so clone and reverse have none to pass on.
    return CardinalSplineTo::initWithDuration(duration, points, 0.5f);
}

CatmullRomTo* CatmullRomTo::clone() const {
    return createWith<CatmullRomTo>(&CatmullRomTo::initWithDuration, _duration, _points ? _points->clone() : nullptr);
}

CatmullRomTo* CatmullRomTo::reverse() const {
    if (!_points) return nullptr;
    return createWith<CatmullRomTo>(&CatmullRomTo::initWithDuration, _duration, _points->reverse());
}

CatmullRomBy* CatmullRomBy::create(float duration, PointArray* points) {
    if (!hasPoints(points, "CatmullRomBy")) return nullptr;
    return createWith<CatmullRomBy>(&CatmullRomBy::initWithDuration, duration, points);
}

bool CatmullRomBy::initWithDuration(float duration, PointArray* points) {
    return CardinalSplineTo::initWithDuration(duration, points, 0.5f);
}

CatmullRomBy* CatmullRomBy::clone() const {
    return createWith<CatmullRomBy>(&CatmullRomBy::initWithDuration, _duration, _points ? _points->clone() : nullptr);
}

CatmullRomBy* CatmullRomBy::reverse() const {
    if (!_points) return nullptr;
    return createWith<CatmullRomBy>(&CatmullRomBy::initWithDuration, _duration, reversedRelative(_points.get()));
}

}  // namespace ge
