/*
 * Keeps the visiting camera and the scene's lights as file-level state that the scene layer sets
 * and drawing code reads, and passes the other questions on to the Director and the Configuration.
 */
#include "renderer/RendererEnvironment.h"

#include <algorithm>
#include <utility>

#include "core/Configuration.h"
#include "core/Director.h"

namespace ge::renderenv {

namespace {

bool g_cameraVisiting = false;
VisitingCameraData g_camera;

const void* g_lightsOwner = nullptr;
std::vector<const LightSource*> g_lights;

}  // namespace

Renderer* currentRenderer() {
    return Director::getInstance()->getRenderer();
}

void setVisitingCamera(const VisitingCameraData* camera) {
    g_cameraVisiting = camera != nullptr;
    if (camera) g_camera = *camera;
}

bool isVisitingNonDefaultCamera() {
    // While a scene runs, only its default camera culls.
    if (!Director::getInstance()->getRunningScene()) return false;
    // With a scene running, having no visiting camera counts as non-default too.
    return !(g_cameraVisiting && g_camera.isSceneDefault);
}

bool depthInVisitingCamera(const Mat4& transform, float* depth) {
    if (!g_cameraVisiting) {
        return false;
    }
    const float* v = g_camera.worldToView.m;
    // Only the view-space z of the node's origin is needed, negated because the view looks down
    // -z: with an identity view, a node at z = -5 has depth 5.
    const float* t = transform.m;
    *depth = -(v[2] * t[12] + v[6] * t[13] + v[10] * t[14] + v[14]);
    return true;
}

void setSceneLights(const void* owner, std::vector<const LightSource*> lights) {
    g_lightsOwner = owner;
    g_lights = std::move(lights);
}

void clearSceneLights(const void* owner) {
    // A scene that ends after another has handed over its lights must not empty the newer list.
    if (owner != g_lightsOwner) return;
    g_lightsOwner = nullptr;
    g_lights.clear();
}

void forgetLight(const LightSource* light) {
    g_lights.erase(std::remove(g_lights.begin(), g_lights.end(), light), g_lights.end());
}

const std::vector<const LightSource*>& sceneLights() { return g_lights; }

Size winSizeInPoints() {
    return Director::getInstance()->getWinSize();
}

bool supportsShareableVAO() {
    return Configuration::getInstance()->supportsShareableVAO();
}

}  // namespace ge::renderenv
