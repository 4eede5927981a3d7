/*
 * Wraps a vector of points with tolerant index handling: inserting clamps the index, while
 * replacing, removing and reading check it. The copying methods build a new array, so changing the
 * copy leaves this one alone.
 */
#include "scene/PointArray.h"

#include <algorithm>

#include "core/Log.h"

namespace ge {

PointArray* PointArray::create(size_t capacity) {
    return createWith<PointArray>([capacity](PointArray* points) {
        points->_points.reserve(capacity);
        return true;
    });
}

void PointArray::addControlPoint(const Vec2& point) { _points.push_back(point); }

void PointArray::insertControlPoint(const Vec2& point, size_t index) {
    // The minimum keeps the iterator within the vector: index 9 in an array of 3 points becomes 3,
    // which is the end.
    _points.insert(_points.begin() + static_cast<std::ptrdiff_t>(std::min(index, _points.size())), point);
}

void PointArray::replaceControlPoint(const Vec2& point, size_t index) {
    if (index >= _points.size()) {
        log("ge: PointArray: no point at index %zu of %zu", index, _points.size());
        return;
    }
    _points[index] = point;
}

void PointArray::removeControlPointAtIndex(size_t index) {
    if (index >= _points.size()) {
        log("ge: PointArray: no point at index %zu of %zu", index, _points.size());
        return;
    }
    _points.erase(_points.begin() + static_cast<std::ptrdiff_t>(index));
}

Vec2 PointArray::getControlPointAtIndex(size_t index) const {
    if (index >= _points.size()) {
        log("ge: PointArray: no point at index %zu of %zu", index, _points.size());
        return Vec2::ZERO;
    }
    return _points[index];
}

// The index is signed so that a caller can ask for neighbours beyond either end of the curve. With
// 4 points, -1 gives the first and 9 gives the last. The empty case must be handled first, as the
// upper bound would be -1.
Vec2 PointArray::pointAtClamped(long index) const {
    if (_points.empty()) return Vec2::ZERO;
    const long last = static_cast<long>(_points.size()) - 1;
    return _points[static_cast<size_t>(std::clamp(index, 0L, last))];
}

// The order is reversed in the copy, so an action still using this array is not disturbed.
PointArray* PointArray::reverse() const {
    PointArray* copy = clone();
    copy->reverseInline();
    return copy;
}

void PointArray::reverseInline() { std::reverse(_points.begin(), _points.end()); }

PointArray* PointArray::clone() const {
    PointArray* copy = create(_points.size());
    copy->_points = _points;
    return copy;
}

}  // namespace ge
