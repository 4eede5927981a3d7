#pragma once
// What the render commands and the renderer read from the rest of the
// engine (the Director, the visiting camera, GL capabilities), gathered in
// one place so the renderer library needs nothing else from them.
#include <cstdint>

#include "core/math/Geometry.h"
#include "core/math/Mat4.h"

namespace ge {
class Renderer;
}

namespace ge::renderenv {

// The Director's renderer, or null when there is none.
Renderer* currentRenderer();

// True while a camera other than the running scene's default camera is
// being visited.
bool isVisitingNonDefaultCamera();

// Depth of `transform` in the visiting camera's view; false when no camera
// is being visited.
bool depthInVisitingCamera(const Mat4& transform, float* depth);

// The Director's window size in points.
Size winSizeInPoints();

// Whether vertex array objects can be used (GL configuration).
bool supportsShareableVAO();

// Renderers announce themselves so that the current one can be found while
// no Director owns one.
void rendererCreated(Renderer* renderer);
void rendererDestroyed(Renderer* renderer);

}  // namespace ge::renderenv
