/*
 * Turns a node as if a camera circled it, by building a look-at matrix from eye, centre and up
 * vectors and handing it to the node as an additional transform. Changing a vector rebuilds that
 * matrix at once. The orbit keeps a radius and two angles: starting it settles the angles in
 * radians, then each update converts them to a new eye position and sets it, which refreshes the
 * node. Starting must therefore come before updating.
 */
#include "actions/ActionCamera.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "core/math/Mat4.h"
#include "scene/Node.h"

namespace ge {

namespace {

float radians(float degrees) { return degrees * static_cast<float>(M_PI) / 180.0f; }
float degrees(float radians) { return radians * 180.0f / static_cast<float>(M_PI); }

}  // namespace

// --- ActionCamera ---

ActionCamera::ActionCamera() : _center(0.0f, 0.0f, 0.0f), _eye(0.0f, 0.0f, FLT_EPSILON), _up(0.0f, 1.0f, 0.0f) {}

void ActionCamera::setEye(const Vec3& eye) {
    _eye = eye;
    updateTransform();
}

void ActionCamera::setEye(float x, float y, float z) { setEye(Vec3(x, y, z)); }

void ActionCamera::setCenter(const Vec3& center) {
    _center = center;
    updateTransform();
}

void ActionCamera::setUp(const Vec3& up) {
    _up = up;
    updateTransform();
}

void ActionCamera::updateTransform() {
    // Vectors set before a target exists are only stored; the next setter call made with a target
    // applies them all.
    if (!_target) return;
    Mat4 lookAt;
    Mat4::createLookAt(_eye, _center, _up, &lookAt);

    // Turn about the anchor point rather than the node's origin.
    const Vec2 anchor = _target->getAnchorPointInPoints();
    Mat4 toAnchor, fromAnchor;
    Mat4::createTranslation(anchor.x, anchor.y, 0.0f, &toAnchor);
    Mat4::createTranslation(-anchor.x, -anchor.y, 0.0f, &fromAnchor);
    const Mat4 transform = toAnchor * lookAt * fromAnchor;
    _target->setAdditionalTransform(&transform);
}

ActionCamera* ActionCamera::clone() const {
    return createWith<ActionCamera>([this](ActionCamera* copy) {
        copy->_duration = _duration;
        copy->_center = _center;
        copy->_eye = _eye;
        copy->_up = _up;
        return true;
    });
}

// Plays a copy backwards in time, since the base holds no deltas to negate.
ActionInterval* ActionCamera::reverse() const { return ReverseTime::create(clone()); }

// --- OrbitCamera ---

OrbitCamera* OrbitCamera::create(float duration, float radius, float deltaRadius, float angleZ, float deltaAngleZ,
                                 float angleX, float deltaAngleX) {
    return createWith<OrbitCamera>([&](OrbitCamera* orbit) {
        const bool made = orbit->initWithDuration(duration);
        orbit->_radius = radius;
        orbit->_deltaRadius = deltaRadius;
        orbit->_angleZ = angleZ;
        orbit->_deltaAngleZ = deltaAngleZ;
        orbit->_angleX = angleX;
        orbit->_deltaAngleX = deltaAngleX;
        // Only the deltas are converted here; the start angles may still be NaN, so
        // startWithTarget converts them.
        orbit->_radDeltaZ = radians(deltaAngleZ);
        orbit->_radDeltaX = radians(deltaAngleX);
        return made;
    });
}

OrbitCamera* OrbitCamera::clone() const {
    return create(_duration, _radius, _deltaRadius, _angleZ, _deltaAngleZ, _angleX, _deltaAngleX);
}

// Starts where this orbit ends: radius 1 with delta 2 becomes radius 3 with delta -2. A NaN start
// stays NaN through the sum and is resolved when the reversed action starts.
OrbitCamera* OrbitCamera::reverse() const {
    return create(_duration, _radius + _deltaRadius, -_deltaRadius, _angleZ + _deltaAngleZ, -_deltaAngleZ,
                  _angleX + _deltaAngleX, -_deltaAngleX);
}

// Inverse of the eye computation in update. The initial eye, one epsilon along z from the centre,
// gives radius 1 and both angles 0.
void OrbitCamera::sphericalRadius(float* newRadius, float* zenith, float* azimuth) {
    const Vec3 d = _eye - _center;
    float r = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    float s = std::sqrt(d.x * d.x + d.y * d.y);
    // Keeps the divisions below from being 0/0 when the eye is on the z axis or at the centre.
    if (s == 0.0f) s = FLT_EPSILON;
    if (r == 0.0f) r = FLT_EPSILON;
    if (zenith) *zenith = std::acos(std::clamp(d.z / r, -1.0f, 1.0f));
    const float around = std::asin(std::clamp(d.y / s, -1.0f, 1.0f));
    // asin covers only -90 to 90 degrees, so negative x is mirrored: x = y = -1 gives -45, then
    // 225.
    if (azimuth) *azimuth = d.x < 0.0f ? static_cast<float>(M_PI) - around : around;
    if (newRadius) *newRadius = r / FLT_EPSILON;
}

void OrbitCamera::startWithTarget(Node* target) {
    ActionCamera::startWithTarget(target);
    float r = 0.0f, zenith = 0.0f, azimuth = 0.0f;
    sphericalRadius(&r, &zenith, &azimuth);
    // NaN means "begin from the current eye"; the resolved value replaces it.
    if (std::isnan(_radius)) _radius = r;
    if (std::isnan(_angleZ)) _angleZ = degrees(zenith);
    if (std::isnan(_angleX)) _angleX = degrees(azimuth);
    _radZ = radians(_angleZ);
    _radX = radians(_angleX);
}

void OrbitCamera::update(float time) {
    if (!_target) return;
    // The eye stays within an epsilon of the centre: only its direction
    // turns the node.
    const float r = (_radius + _deltaRadius * time) * FLT_EPSILON;
    const float za = _radZ + _radDeltaZ * time;
    const float xa = _radX + _radDeltaX * time;
    setEye(std::sin(za) * std::cos(xa) * r + _center.x, std::sin(za) * std::sin(xa) * r + _center.y,
           std::cos(za) * r + _center.z);
}

}  // namespace ge
