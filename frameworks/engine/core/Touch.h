#pragma once
// One finger on the screen. Points are in design units with the origin at
// the top left of the view; the getLocation family converts them to GL
// coordinates.
#include "core/Ref.h"
#include "core/math/Vec2.h"

namespace ge {

class Touch : public Ref {
public:
    Touch() = default;

    // The first call makes start, previous and current point equal.
    void setTouchInfo(int id, float x, float y);

    int getId() const { return _id; }

    Vec2 getLocation() const;
    Vec2 getPreviousLocation() const;
    Vec2 getStartLocation() const;
    Vec2 getDelta() const;
    Vec2 getLocationInView() const { return _point; }
    Vec2 getPreviousLocationInView() const { return _prevPoint; }
    Vec2 getStartLocationInView() const { return _startPoint; }

private:
    int _id = 0;
    bool _startPointCaptured = false;
    Vec2 _startPoint;
    Vec2 _point;
    Vec2 _prevPoint;
};

}  // namespace ge
