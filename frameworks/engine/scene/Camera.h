#pragma once
// A node that supplies the view and projection for drawing its scene. A scene
// renders once per camera that has entered it; each pass draws the nodes
// whose camera mask shares a bit with the camera's flag.
#include <cstdint>

#include "core/math/Mat4.h"
#include "core/WeakRef.h"
#include "core/math/Vec3.h"
#include "scene/Node.h"

namespace ge {

class Scene;

// Bits of the camera flag / node camera mask.
enum class CameraFlag : unsigned short {
    DEFAULT = 1,
    USER1 = 1 << 1,
    USER2 = 1 << 2,
    USER3 = 1 << 3,
    USER4 = 1 << 4,
    USER5 = 1 << 5,
    USER6 = 1 << 6,
    USER7 = 1 << 7,
    USER8 = 1 << 8,
};

class Camera : public Node {
public:
    // What getType reports: the kind of projection the camera was built with.
    enum class Type { PERSPECTIVE = 1, ORTHOGRAPHIC = 2 };

    // A camera following the Director's projection (see initDefault).
    static Camera* create();
    // Field of view in degrees.
    static Camera* createPerspective(float fieldOfView, float aspectRatio, float nearPlane, float farPlane);
    static Camera* createOrthographic(float zoomX, float zoomY, float nearPlane, float farPlane);

    // The camera being rendered through, or null outside a scene's render.
    static Camera* getVisitingCamera() { return s_visitingCamera; }

    // Rebuilds the projection from the Director's window size and projection
    // kind (perspective looking at the window's centre, or orthographic).
    bool initDefault();

    const Mat4& getProjectionMatrix() const { return _projection; }
    // The inverse of the node-to-world transform, cached.
    const Mat4& getViewMatrix() const;
    const Mat4& getViewProjectionMatrix() const;

    // Turns the camera to look at the target (points in the parent's space).
    virtual void lookAt(const Vec3& target, const Vec3& up);
    // Window point (x, y, depth 0..1) to world space.
    void unproject(const Size& viewport, const Vec3* src, Vec3* dst) const;
    // Distance in front of the camera of a transform's origin.
    float getDepthInView(const Mat4& transform) const;

    unsigned short getCameraFlag() const { return _cameraFlag; }
    void setCameraFlag(unsigned short flag) { _cameraFlag = flag; }
    Type getType() const { return _type; }

    void setPosition3D(const Vec3& position) override;
    void onEnter() override;
    void onExit() override;

    // Moves this camera into the scene's camera list (out of the old one).
    void setScene(Scene* scene);

    Camera() = default;
    ~Camera() override;

protected:
    friend class Scene;

    bool initPerspective(float fieldOfView, float aspectRatio, float nearPlane, float farPlane);
    bool initOrthographic(float zoomX, float zoomY, float nearPlane, float farPlane);

    WeakRef<Scene> _scene;  // not retained; null once it ends
    Mat4 _projection;
    mutable Mat4 _view;
    mutable Mat4 _viewInv;
    mutable Mat4 _viewProjection;
    Vec3 _up;
    Type _type = Type::PERSPECTIVE;
    float _fieldOfView = 0.0f;
    float _zoom[2] = {0.0f, 0.0f};
    float _aspectRatio = 0.0f;
    float _nearPlane = 0.0f;
    float _farPlane = 0.0f;
    mutable bool _viewProjectionDirty = true;
    unsigned short _cameraFlag = 1;

    // Sets the camera being visited (null: none) and hands its view to the
    // renderer (renderenv::setVisitingCamera).
    static void setVisitingCamera(Camera* camera);

    static Camera* s_visitingCamera;
};

}  // namespace ge
