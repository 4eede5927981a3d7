#include "renderer/RendererEnvironment.h"

#include "core/Configuration.h"

namespace ge::renderenv {

namespace {
Renderer* s_latestRenderer = nullptr;
}

Renderer* currentRenderer() {
    return s_latestRenderer;
}

bool isVisitingNonDefaultCamera() {
    return false;
}

bool depthInVisitingCamera(const Mat4& transform, float* depth) {
    return false;
}

Size winSizeInPoints() {
    return Size(0.0f, 0.0f);
}

bool supportsShareableVAO() {
    return Configuration::getInstance()->supportsShareableVAO();
}

void rendererCreated(Renderer* renderer) {
    s_latestRenderer = renderer;
}

void rendererDestroyed(Renderer* renderer) {
    if (s_latestRenderer == renderer) {
        s_latestRenderer = nullptr;
    }
}

}  // namespace ge::renderenv
