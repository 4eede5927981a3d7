/*
 * Resets a command's shared fields for another use: order, 3D flag and covering promise are
 * overwritten each time, while an earlier depth survives only a 3D init without a visiting camera.
 */
#include "renderer/RenderCommand.h"

#include "renderer/RendererEnvironment.h"

namespace ge {

RenderCommand::~RenderCommand() = default;

void RenderCommand::init(float globalZOrder, const Mat4& transform, uint32_t flags) {
    _globalOrder = globalZOrder;
    _coversViewport = false;
    if (flags & FLAGS_RENDER_AS_3D) {
        // With no visiting camera the previous depth stays.
        float depth = 0.0f;
        if (renderenv::depthInVisitingCamera(transform, &depth)) {
            _depth = depth;
        }
        _is3D = true;
    } else {
        _is3D = false;
        _depth = 0.0f;
    }
}

}  // namespace ge
