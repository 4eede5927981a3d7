/*
 * Supplies view and projection matrices from a node's place in the scene, and keeps the camera
 * listed in the scene it has entered. The projection is built by the init methods, while the view
 * is the inverse of the node's world transform and is recomputed when that transform is seen to
 * differ. Their product is cached behind a dirty flag that both sides set. Entering and leaving
 * the tree adds the camera to its scene's list and takes it out, and the camera being rendered
 * through is kept in one static pointer.
 */
#include "scene/Camera.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/Director.h"
#include "core/Log.h"
#include "core/math/Quaternion.h"
#include "core/math/Vec4.h"
#include "renderer/RendererEnvironment.h"
#include "scene/Scene.h"

namespace ge {

namespace {
// 180 / pi: atan2 and asin give radians, while the node's rotation is set in degrees.
constexpr float kRadiansToDegrees = 57.29578f;
}  // namespace

Camera* Camera::s_visitingCamera = nullptr;

void Camera::setVisitingCamera(Camera* camera) {
    s_visitingCamera = camera;
    if (!camera) {
        renderenv::setVisitingCamera(nullptr);
        return;
    }
    VisitingCameraData data;
    data.worldToView = camera->getNodeToWorldTransform().getInversed();
    const Scene* running = Director::getInstance()->getRunningScene();
    // False as well when no scene is running.
    data.isSceneDefault = running && running->getDefaultCamera() == camera;
    renderenv::setVisitingCamera(&data);
}

Camera::~Camera() {
    // The static pointer does not retain the camera, so it is cleared here rather than left
    // dangling; the scene's list is cleared of it next.
    if (s_visitingCamera == this) setVisitingCamera(nullptr);
    setScene(nullptr);
}

Camera* Camera::create() { return createWith<Camera>(&Camera::initDefault); }

Camera* Camera::createPerspective(float fieldOfView, float aspectRatio, float nearPlane, float farPlane) {
    return createWith<Camera>(&Camera::initPerspective, fieldOfView, aspectRatio, nearPlane, farPlane);
}

Camera* Camera::createOrthographic(float zoomX, float zoomY, float nearPlane, float farPlane) {
    return createWith<Camera>(&Camera::initOrthographic, zoomX, zoomY, nearPlane, farPlane);
}

bool Camera::initPerspective(float fieldOfView, float aspectRatio, float nearPlane, float farPlane) {
    _type = Type::PERSPECTIVE;
    _fieldOfView = fieldOfView;
    _aspectRatio = aspectRatio;
    _nearPlane = nearPlane;
    _farPlane = farPlane;
    Mat4::createPerspective(fieldOfView, aspectRatio, nearPlane, farPlane, &_projection);
    // The product depends on the projection too, and getViewMatrix notices only changes of the
    // transform.
    _viewProjectionDirty = true;
    return true;
}

bool Camera::initOrthographic(float zoomX, float zoomY, float nearPlane, float farPlane) {
    _type = Type::ORTHOGRAPHIC;
    _zoom[0] = zoomX;
    _zoom[1] = zoomY;
    _nearPlane = nearPlane;
    _farPlane = farPlane;
    // The zoom values are the width and height of the visible box, whose lower left corner is the
    // camera's origin: with zoomX 800, x from 0 to 800 spans the view.
    Mat4::createOrthographicOffCenter(0, zoomX, 0, zoomY, nearPlane, farPlane, &_projection);
    _viewProjectionDirty = true;
    return true;
}

bool Camera::initDefault() {
    Director* director = Director::getInstance();
    const Size& size = director->getWinSize();
    switch (director->getProjection()) {
        case Director::PROJECTION_3D: {
            float zEye = director->getZEye();
            // The far plane lies half a window height beyond the z = 0 plane. With a height of 640
            // and zEye 554 it is 874 away, which reaches z = -320.
            initPerspective(60, size.width / size.height, 10, zEye + size.height / 2);
            setPosition3D(Vec3(size.width / 2, size.height / 2, zEye));
            lookAt(Vec3(size.width / 2, size.height / 2, 0), Vec3(0, 1, 0));
            break;
        }
        case Director::PROJECTION_2D:
            initOrthographic(size.width, size.height, -1024, 1024);
            setPosition3D(Vec3(0, 0, 0));
            // Undoes a rotation left from earlier, since this method may be called again on a
            // camera in use.
            setRotation3D(Vec3(0, 0, 0));
            break;
        default:
            // The projection the camera had stays, and the call still returns true.
            log("unrecognized projection");
            break;
    }
    return true;
}

const Mat4& Camera::getViewMatrix() const {
    Mat4 viewInv = getNodeToWorldTransform();
    // Compares the whole matrix with the one the cached view came from, so a move of any ancestor
    // is noticed too, and the inverse is computed only after a change.
    if (std::memcmp(viewInv.m, _viewInv.m, sizeof(viewInv.m)) != 0) {
        _viewProjectionDirty = true;
        _viewInv = viewInv;
        _view = viewInv.getInversed();
    }
    return _view;
}

const Mat4& Camera::getViewProjectionMatrix() const {
    // Called for its side effect: it refreshes _view and sets the dirty flag if the camera has
    // moved, so it must come before the test.
    getViewMatrix();
    if (_viewProjectionDirty) {
        _viewProjectionDirty = false;
        Mat4::multiply(_projection, _view, &_viewProjection);
    }
    return _viewProjection;
}

void Camera::lookAt(const Vec3& target, const Vec3& up) {
    Vec3 upAxis = up.getNormalized();
    // A camera looks along its negative z axis, so this axis points from the target back to the
    // camera. For a camera straight in front of the target with up (0, 1, 0), the axes come out as
    // x (1, 0, 0), y (0, 1, 0) and z (0, 0, 1), which is no rotation.
    Vec3 zAxis = (getPosition3D() - target).getNormalized();
    Vec3 xAxis;
    Vec3::cross(upAxis, zAxis, &xAxis);
    xAxis.normalize();
    Vec3 yAxis;
    Vec3::cross(zAxis, xAxis, &yAxis);
    yAxis.normalize();

    Mat4 rotation;
    rotation.m[0] = xAxis.x;
    rotation.m[1] = xAxis.y;
    rotation.m[2] = xAxis.z;
    rotation.m[3] = 0;
    rotation.m[4] = yAxis.x;
    rotation.m[5] = yAxis.y;
    rotation.m[6] = yAxis.z;
    rotation.m[7] = 0;
    rotation.m[8] = zAxis.x;
    rotation.m[9] = zAxis.y;
    rotation.m[10] = zAxis.z;
    rotation.m[11] = 0;

    Quaternion q;
    Quaternion::createFromRotationMatrix(rotation, &q);
    float rotx = std::atan2(2 * (q.w * q.x + q.y * q.z), 1 - 2 * (q.x * q.x + q.y * q.y));
    // Rounding can push the sine slightly past 1, for which asin would return NaN.
    float roty = std::asin(std::clamp(2 * (q.w * q.y - q.z * q.x), -1.0f, 1.0f));
    float rotz = -std::atan2(2 * (q.w * q.z + q.x * q.y), 1 - 2 * (q.y * q.y + q.z * q.z));
    setRotation3D(Vec3(rotx * kRadiansToDegrees, roty * kRadiansToDegrees, rotz * kRadiansToDegrees));
}

void Camera::unproject(const Size& viewport, const Vec3* src, Vec3* dst) const {
    // Window y runs downwards, so it is flipped. In an 800 x 600 viewport the point (400, 150,
    // 0.5) becomes (0.5, 0.75, 0.5), then (0, 0.5, 0) in the -1 to 1 range below.
    Vec4 screen(src->x / viewport.width, (viewport.height - src->y) / viewport.height, src->z, 1.0f);
    screen.x = screen.x * 2.0f - 1.0f;
    screen.y = screen.y * 2.0f - 1.0f;
    screen.z = screen.z * 2.0f - 1.0f;
    getViewProjectionMatrix().getInversed().transformVector(screen, &screen);
    // Undoes the perspective division; with a w of zero the coordinates are left undivided.
    if (screen.w != 0.0f) {
        screen.x /= screen.w;
        screen.y /= screen.w;
        screen.z /= screen.w;
    }
    dst->set(screen.x, screen.y, screen.z);
}

float Camera::getDepthInView(const Mat4& transform) const {
    Mat4 view = getNodeToWorldTransform().getInversed();
    const float* v = view.m;
    const float* t = transform.m;
    // Only the z row of the view is applied to the origin, and negated as the camera looks along
    // negative z. An unrotated camera at z = 100 and an origin at z = 30 give -(30 - 100) = 70; a
    // negative result lies behind the camera.
    return -(v[2] * t[12] + v[6] * t[13] + v[10] * t[14] + v[14]);
}

void Camera::setPosition3D(const Vec3& position) {
    Node::setPosition3D(position);
    markTransformDirty();
}

void Camera::onEnter() {
    // A scene already set through setScene is kept.
    if (!_scene) {
        if (Scene* scene = getScene()) setScene(scene);
    }
    Node::onEnter();
}

void Camera::onExit() {
    setScene(nullptr);
    Node::onExit();
}

void Camera::setScene(Scene* scene) {
    if (_scene == scene) return;
    if (_scene) {
        auto& cameras = _scene->_cameras;
        // The camera leaves the old list before it joins a new one, so it is not listed in two
        // scenes at once; null stops after this step.
        cameras.erase(std::remove(cameras.begin(), cameras.end(), this), cameras.end());
        // Forget the old scene, so that entering a scene again registers anew.
        _scene = nullptr;
    }
    if (scene) {
        _scene = scene;
        auto& cameras = scene->_cameras;
        if (std::find(cameras.begin(), cameras.end(), this) == cameras.end()) cameras.push_back(this);
    }
}

}  // namespace ge
