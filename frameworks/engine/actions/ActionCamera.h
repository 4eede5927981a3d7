#pragma once
// Actions that look at their target through a camera of its own: the
// target's additional transform becomes the look-at view of an eye, a centre
// and an up vector, turned about the target's anchor point.
#include "actions/ActionInterval.h"
#include "core/math/Vec3.h"

namespace ge {

class ActionCamera : public ActionInterval {
public:
    // Duration 0, centre (0, 0, 0), eye (0, 0, epsilon), up (0, 1, 0).
    ActionCamera();

    // Each stores the vector and, once the action has a target, recomputes
    // the target's transform from the view.
    void setEye(const Vec3& eye);
    void setEye(float x, float y, float z);
    void setCenter(const Vec3& center);
    void setUp(const Vec3& up);
    const Vec3& getEye() const { return _eye; }
    const Vec3& getCenter() const { return _center; }
    const Vec3& getUp() const { return _up; }

    ActionCamera* clone() const override;
    // The camera run backwards in time.
    ActionInterval* reverse() const override;

protected:
    void updateTransform();

    Vec3 _center;
    Vec3 _eye;
    Vec3 _up;
};

// Moves the eye around the target on a sphere: from a radius and two angles
// (degrees; Z from the view axis, X around it) by the deltas over the
// duration. Only the direction of the eye counts: the node turns in place.
class OrbitCamera : public ActionCamera {
public:
    // A NaN radius or angle is taken from the eye when the action starts.
    static OrbitCamera* create(float duration, float radius, float deltaRadius, float angleZ, float deltaAngleZ,
                               float angleX, float deltaAngleX);

    // The eye's distance from the centre (in units of the epsilon the eye
    // starts at), its angle from the view axis and around it, in radians.
    void sphericalRadius(float* newRadius, float* zenith, float* azimuth);

    OrbitCamera* clone() const override;
    // From where this one ends, by the opposite deltas.
    OrbitCamera* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float time) override;

private:
    float _radius = 0.0f;
    float _deltaRadius = 0.0f;
    float _angleZ = 0.0f;
    float _deltaAngleZ = 0.0f;
    float _angleX = 0.0f;
    float _deltaAngleX = 0.0f;
    // In radians, fixed at start.
    float _radZ = 0.0f;
    float _radDeltaZ = 0.0f;
    float _radX = 0.0f;
    float _radDeltaX = 0.0f;
};

}  // namespace ge
