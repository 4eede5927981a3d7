#pragma once
// What the render commands and the renderer read from the rest of the
// engine, gathered in one place: the Director's renderer and window size,
// the GL capabilities, and what they need of the scene being drawn. The
// renderer knows no scene classes: the scene layer hands it the camera being
// visited as plain data (Camera) and the running scene's lights as sources
// of plain light data (Scene, the light nodes), read when a mesh draws.
#include <vector>

#include "core/math/Color.h"
#include "core/math/Geometry.h"
#include "core/math/Mat4.h"
#include "core/math/Vec3.h"

namespace ge {

class Renderer;

enum class LightType { DIRECTIONAL = 0, POINT = 1, SPOT = 2, AMBIENT = 3 };

// Bits of the light flag, matched against what a mesh accepts.
enum class LightFlag : unsigned int {
    LIGHT0 = 1,
    LIGHT1 = 1 << 1,
    LIGHT2 = 1 << 2,
    LIGHT3 = 1 << 3,
    LIGHT4 = 1 << 4,
    LIGHT5 = 1 << 5,
    LIGHT6 = 1 << 6,
    LIGHT7 = 1 << 7,
};

// The camera the scene is drawing through.
struct VisitingCameraData {
    // The inverse of the camera's node-to-world transform.
    Mat4 worldToView;
    // Whether it is the running scene's default camera.
    bool isSceneDefault = false;
};

// One light of the running scene, in world space.
struct LightData {
    LightType type = LightType::AMBIENT;
    unsigned int flag = 0;
    bool enabled = false;
    Color3B color;  // the displayed colour
    float intensity = 0.0f;
    Vec3 position;
    Vec3 direction;  // where the light's -z axis points (directional and spot lights)
    float range = 0.0f;
    float cosInnerAngle = 0.0f;  // spot lights
    float cosOuterAngle = 0.0f;
};

// What a light node gives the renderer: its data at the time of asking.
class LightSource {
public:
    virtual LightData getLightData() const = 0;

protected:
    ~LightSource() = default;
};

}  // namespace ge

namespace ge::renderenv {

// The Director's renderer (the Director is created on first use).
Renderer* currentRenderer();

// The camera being visited (copied), or null when none is.
void setVisitingCamera(const VisitingCameraData* camera);

// True when the running scene's default camera is not the camera being
// visited.
bool isVisitingNonDefaultCamera();

// Depth of `transform` in the visiting camera's view; false when no camera
// is being visited.
bool depthInVisitingCamera(const Mat4& transform, float* depth);

// The running scene's lights, in its order, as the scene last handed them
// over; `owner` is the scene, so that a scene going away takes only its own
// list. A light going away leaves the list (forgetLight).
void setSceneLights(const void* owner, std::vector<const LightSource*> lights);
void clearSceneLights(const void* owner);
void forgetLight(const LightSource* light);
const std::vector<const LightSource*>& sceneLights();

// The Director's window size in points.
Size winSizeInPoints();

// Whether vertex array objects can be used (GL configuration).
bool supportsShareableVAO();

}  // namespace ge::renderenv
