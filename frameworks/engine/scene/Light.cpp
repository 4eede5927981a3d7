/*
 * Turns scene nodes into light sources that mesh drawing can read. A light entering under a Scene
 * joins that scene's list and has it published again; leaving reverses both. Drawing then gets a
 * LightData value from the light, built on call from the current world transform and displayed
 * colour, with range and cone cosines added by the kinds that have them.
 */
#include "scene/Light.h"

#include <algorithm>
#include <cmath>

#include "scene/Scene.h"

namespace ge {

namespace {

constexpr float kRadiansToDegrees = 57.29578f;

}  // namespace

void BaseLight::onEnter() {
    if (Scene* scene = getScene()) {
        auto& lights = scene->_lights;
        // A light already in the list is not added again, so a repeated enter leaves one entry.
        if (std::find(lights.begin(), lights.end(), this) == lights.end()) lights.push_back(this);
        scene->publishLights();
    }
    Node::onEnter();
}

void BaseLight::onExit() {
    if (Scene* scene = getScene()) {
        auto& lights = scene->_lights;
        // Done before Node::onExit, whose exit hook may move the light back into a running tree
        // and so register it again; removing it afterwards would undo that.
        lights.erase(std::remove(lights.begin(), lights.end(), this), lights.end());
        scene->publishLights();
    }
    Node::onExit();
}

BaseLight::~BaseLight() { renderenv::forgetLight(this); }

LightData BaseLight::getLightData() const {
    LightData data;
    data.type = getLightType();
    data.flag = static_cast<unsigned int>(_lightFlag);
    data.enabled = _enabled;
    data.color = getDisplayedColor();
    data.intensity = _intensity;
    const Mat4 world = getNodeToWorldTransform();
    data.position = Vec3(world.m[12], world.m[13], world.m[14]);
    data.direction = directionOf(world);
    return data;
}

LightData PointLight::getLightData() const {
    LightData data = BaseLight::getLightData();
    data.range = _range;
    return data;
}

LightData SpotLight::getLightData() const {
    LightData data = BaseLight::getLightData();
    data.range = _range;
    data.cosInnerAngle = _cosInnerAngle;
    data.cosOuterAngle = _cosOuterAngle;
    return data;
}

void BaseLight::setRotationFromDirection(const Vec3& d) {
    // Pitch, then yaw. Just the ratios of the components count, so d needs no unit length: (1, 0,
    // 0) gives x 0 and y -90, while (0, -1, -1) gives x -45 and y 0.
    float x = -std::atan2(-d.y, std::sqrt(d.x * d.x + d.z * d.z)) * kRadiansToDegrees;
    float y = std::atan2(-d.x, -d.z) * kRadiansToDegrees;
    setRotation3D(Vec3(x, y, 0.0f));
}

Vec3 BaseLight::directionOf(const Mat4& transform) {
    return Vec3(-transform.m[8], -transform.m[9], -transform.m[10]);
}

DirectionLight* DirectionLight::create(const Vec3& direction, const Color3B& color) {
    return createWith<DirectionLight>([&](DirectionLight* light) {
        light->setDirection(direction);
        light->setColor(color);
        return true;
    });
}

PointLight* PointLight::create(const Vec3& position, const Color3B& color, float range) {
    return createWith<PointLight>([&](PointLight* light) {
        light->setPosition3D(position);
        light->setColor(color);
        light->_range = range;
        return true;
    });
}

SpotLight* SpotLight::create(const Vec3& direction, const Vec3& position, const Color3B& color,
                             float innerAngle, float outerAngle, float range) {
    return createWith<SpotLight>([&](SpotLight* light) {
        light->setDirection(direction);
        light->setPosition3D(position);
        light->setColor(color);
        light->setInnerAngle(innerAngle);
        light->setOuterAngle(outerAngle);
        light->_range = range;
        return true;
    });
}

void SpotLight::setInnerAngle(float angle) {
    _innerAngle = angle;
    // The cosine is kept beside the angle, so getLightData copies it instead of computing it at
    // each call.
    _cosInnerAngle = std::cos(angle);
}

void SpotLight::setOuterAngle(float angle) {
    _outerAngle = angle;
    _cosOuterAngle = std::cos(angle);
}

AmbientLight* AmbientLight::create(const Color3B& color) {
    return createWith<AmbientLight>([&](AmbientLight* light) {
        light->setColor(color);
        return true;
    });
}

}  // namespace ge
