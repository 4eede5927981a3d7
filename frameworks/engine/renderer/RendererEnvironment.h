#pragma once
// What the render commands and the renderer read from the rest of the
// engine (the Director, the visiting camera, GL capabilities), gathered in
// one place.
#include "core/math/Geometry.h"
#include "core/math/Mat4.h"

namespace ge {
class Renderer;
}

namespace ge::renderenv {

// The Director's renderer (the Director is created on first use).
Renderer* currentRenderer();

// True when the running scene's default camera is not the camera being
// visited.
bool isVisitingNonDefaultCamera();

// Depth of `transform` in the visiting camera's view; false when no camera
// is being visited.
bool depthInVisitingCamera(const Mat4& transform, float* depth);

// The Director's window size in points.
Size winSizeInPoints();

// Whether vertex array objects can be used (GL configuration).
bool supportsShareableVAO();

}  // namespace ge::renderenv
