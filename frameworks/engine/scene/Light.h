#pragma once
// Light nodes. Placed in a scene they register in its light list, which mesh
// drawing reads. A light's colour is its node colour, its direction its node
// rotation (rotation (0, 0, 0) points along -z), its position its node position.
#include "core/math/Color.h"
#include "core/math/Vec3.h"
#include "renderer/RendererEnvironment.h"
#include "scene/Node.h"

namespace ge {

// LightType and LightFlag are declared with the renderer's light data.

class BaseLight : public Node, public LightSource {
public:
    virtual LightType getLightType() const = 0;

    float getIntensity() const { return _intensity; }
    void setIntensity(float intensity) { _intensity = intensity; }
    LightFlag getLightFlag() const { return _lightFlag; }
    void setLightFlag(LightFlag flag) { _lightFlag = flag; }
    bool isEnabled() const { return _enabled; }
    void setEnabled(bool enabled) { _enabled = enabled; }

    void onEnter() override;
    void onExit() override;

    // The light as mesh drawing reads it: world position and direction,
    // displayed colour, intensity and the kind's own values.
    LightData getLightData() const override;

protected:
    BaseLight() = default;
    ~BaseLight() override;

    // Rotation that points the light's -z axis along the direction.
    void setRotationFromDirection(const Vec3& direction);
    // The negated third column of a transform: where -z points.
    static Vec3 directionOf(const Mat4& transform);

    float _intensity = 1.0f;
    LightFlag _lightFlag = LightFlag::LIGHT0;
    bool _enabled = true;
};

class DirectionLight : public BaseLight {
public:
    static DirectionLight* create(const Vec3& direction, const Color3B& color);
    LightType getLightType() const override { return LightType::DIRECTIONAL; }

    void setDirection(const Vec3& direction) { setRotationFromDirection(direction); }
    Vec3 getDirection() const { return directionOf(getNodeToParentTransform()); }
    Vec3 getDirectionInWorld() const { return directionOf(getNodeToWorldTransform()); }

    DirectionLight() = default;

protected:
};

class PointLight : public BaseLight {
public:
    static PointLight* create(const Vec3& position, const Color3B& color, float range);
    LightType getLightType() const override { return LightType::POINT; }
    LightData getLightData() const override;

    float getRange() const { return _range; }
    void setRange(float range) { _range = range; }

    PointLight() = default;

protected:
    float _range = 0.0f;
};

class SpotLight : public BaseLight {
public:
    // Angles in radians.
    static SpotLight* create(const Vec3& direction, const Vec3& position, const Color3B& color,
                             float innerAngle, float outerAngle, float range);
    LightType getLightType() const override { return LightType::SPOT; }
    LightData getLightData() const override;

    void setDirection(const Vec3& direction) { setRotationFromDirection(direction); }
    Vec3 getDirection() const { return directionOf(getNodeToParentTransform()); }
    Vec3 getDirectionInWorld() const { return directionOf(getNodeToWorldTransform()); }

    float getRange() const { return _range; }
    void setRange(float range) { _range = range; }
    void setInnerAngle(float angle);
    float getInnerAngle() const { return _innerAngle; }
    float getCosInnerAngle() const { return _cosInnerAngle; }
    void setOuterAngle(float angle);
    float getOuterAngle() const { return _outerAngle; }
    float getCosOuterAngle() const { return _cosOuterAngle; }

    SpotLight() = default;

protected:
    float _range = 0.0f;
    float _innerAngle = 0.0f;
    float _cosInnerAngle = 1.0f;
    float _outerAngle = 0.0f;
    float _cosOuterAngle = 1.0f;
};

class AmbientLight : public BaseLight {
public:
    static AmbientLight* create(const Color3B& color);
    LightType getLightType() const override { return LightType::AMBIENT; }

    AmbientLight() = default;

protected:
};

}  // namespace ge
