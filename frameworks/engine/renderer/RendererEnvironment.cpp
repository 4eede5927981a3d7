#include "renderer/RendererEnvironment.h"

#include "core/Configuration.h"
#include "core/Director.h"
#include "scene/Camera.h"
#include "scene/Scene.h"

namespace ge::renderenv {

Renderer* currentRenderer() {
    return Director::getInstance()->getRenderer();
}

bool isVisitingNonDefaultCamera() {
    const Scene* scene = Director::getInstance()->getRunningScene();
    return scene && scene->getDefaultCamera() != Camera::getVisitingCamera();
}

bool depthInVisitingCamera(const Mat4& transform, float* depth) {
    const Camera* camera = Camera::getVisitingCamera();
    if (!camera) {
        return false;
    }
    *depth = camera->getDepthInView(transform);
    return true;
}

Size winSizeInPoints() {
    return Director::getInstance()->getWinSize();
}

bool supportsShareableVAO() {
    return Configuration::getInstance()->supportsShareableVAO();
}

}  // namespace ge::renderenv
