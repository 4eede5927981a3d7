#include "DemoScene.h"

#include <GLES2/gl2.h>

#include <cmath>

namespace {

// One full turn of the colour wheel takes this long.
constexpr float kCycleSeconds = 6.0f;

// A fully saturated colour for a hue in [0, 1).
void hueToRgb(float hue, float* r, float* g, float* b) {
    auto channel = [hue](float offset) {
        float k = std::fmod(hue * 6.0f + offset, 6.0f);
        return 1.0f - std::fmax(0.0f, std::fmin(std::fmin(k, 4.0f - k), 1.0f));
    };
    *r = channel(5.0f);
    *g = channel(3.0f);
    *b = channel(1.0f);
}

}  // namespace

DemoScene* DemoScene::create() {
    auto* scene = new DemoScene();
    if (!scene->init()) {
        delete scene;
        return nullptr;
    }
    scene->autorelease();
    return scene;
}

bool DemoScene::init() {
    if (!ge::Scene::init()) return false;
    scheduleUpdate();
    return true;
}

void DemoScene::update(float delta) {
    _elapsed += delta;
    float r = 0, g = 0, b = 0;
    hueToRgb(std::fmod(_elapsed / kCycleSeconds, 1.0f), &r, &g, &b);
    // The Director clears with this colour right after the update.
    glClearColor(r, g, b, 1.0f);
}
