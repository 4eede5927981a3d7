#pragma once
// The particle emitter and simulator: a node that spawns particles at a
// rate, moves, colours, resizes and turns each one every update until its
// life runs out, and hands every living particle with its drawing position
// to its drawing subclass (updateParticleQuad). It draws nothing itself.
//
// Systems are made from a definition file (an XML property list read into a
// value map) or empty with a capacity. Random spreads come from one engine
// wide source that setRandomSeed makes reproducible.
#include <cstdint>
#include <functional>
#include <string>

#include "core/RefPtr.h"
#include "core/WeakRef.h"
#include "core/Value.h"
#include "core/math/Color.h"
#include "core/math/Vec2.h"
#include "renderer/TextureProtocol.h"
#include "scene/Node.h"

namespace ge {

class ParticleBatchNode;

struct ParticleRecord {
    Vec2 pos;
    Vec2 startPos;
    Color4F color;
    Color4F deltaColor;
    float size = 0;
    float deltaSize = 0;
    float rotation = 0;
    float deltaRotation = 0;
    float timeToLive = 0;
    int atlasIndex = 0;
    // gravity mode
    Vec2 dir;
    float radialAccel = 0;
    float tangentialAccel = 0;
    // radius mode
    float angle = 0;
    float degreesPerSecond = 0;  // radians per second
    float radius = 0;
    float deltaRadius = 0;
};

class ParticleSystem : public Node, public TextureProtocol {
public:
    enum class Mode { GRAVITY = 0, RADIUS = 1 };
    enum class PositionType { FREE = 0, RELATIVE = 1, GROUPED = 2 };
    static constexpr int DURATION_INFINITY = -1;
    static constexpr int START_SIZE_EQUAL_TO_END_SIZE = -1;
    static constexpr int START_RADIUS_EQUAL_TO_END_RADIUS = -1;
    // Counts beyond this are refused before any allocation.
    static constexpr int kMaxParticles = 1 << 20;

    static ParticleSystem* create(const std::string& plistFile);
    static ParticleSystem* createWithTotalParticles(int numberOfParticles);

    // The source of every random spread: a uniform number in [-1, 1).
    // Seeding makes runs reproducible; a function replaces the generator
    // (an empty one restores it).
    static void setRandomSeed(uint32_t seed);
    static void setRandomFunction(std::function<float()> function);
    static float randomMinus1To1();

    ~ParticleSystem() override;

    bool init() override;
    virtual bool initWithParticleCount(int numberOfParticles);
    bool initWithPlistFile(const std::string& plistFile);
    bool initWithDefinition(const ValueMap& dictionary);
    bool initWithDefinition(const ValueMap& dictionary, const std::string& dirname);

    void setScaleX(float scaleX) override;
    void setScaleY(float scaleY) override;
    void setScale(float scale) override;
    using Node::setScale;
    void setRotation(float rotation) override;
    void onEnter() override;
    void onExit() override;
    void update(float dt) override;

    virtual void updateParticleQuad(ParticleRecord* particle, const Vec2& newPosition);
    virtual void postStep();
    virtual void updateWithNoTime();

    bool addParticle();
    void resetSystem();
    void stopSystem();
    bool isFull() const;
    int getParticleCount() const { return _particleCount; }
    virtual bool isActive() const { return _isActive; }

    virtual bool isAutoRemoveOnFinish() const { return _isAutoRemoveOnFinish; }
    virtual void setAutoRemoveOnFinish(bool value) { _isAutoRemoveOnFinish = value; }

    virtual const Vec2& getGravity() const { return _gravity; }
    virtual void setGravity(const Vec2& gravity) { _gravity = gravity; }
    virtual float getSpeed() const { return _speed; }
    virtual void setSpeed(float speed) { _speed = speed; }
    virtual float getSpeedVar() const { return _speedVar; }
    virtual void setSpeedVar(float speed) { _speedVar = speed; }
    virtual float getTangentialAccel() const { return _tangentialAccel; }
    virtual void setTangentialAccel(float t) { _tangentialAccel = t; }
    virtual float getTangentialAccelVar() const { return _tangentialAccelVar; }
    virtual void setTangentialAccelVar(float t) { _tangentialAccelVar = t; }
    virtual float getRadialAccel() const { return _radialAccel; }
    virtual void setRadialAccel(float t) { _radialAccel = t; }
    virtual float getRadialAccelVar() const { return _radialAccelVar; }
    virtual void setRadialAccelVar(float t) { _radialAccelVar = t; }
    virtual bool getRotationIsDir() const { return _rotationIsDir; }
    virtual void setRotationIsDir(bool t) { _rotationIsDir = t; }
    virtual float getStartRadius() const { return _startRadius; }
    virtual void setStartRadius(float r) { _startRadius = r; }
    virtual float getStartRadiusVar() const { return _startRadiusVar; }
    virtual void setStartRadiusVar(float r) { _startRadiusVar = r; }
    virtual float getEndRadius() const { return _endRadius; }
    virtual void setEndRadius(float r) { _endRadius = r; }
    virtual float getEndRadiusVar() const { return _endRadiusVar; }
    virtual void setEndRadiusVar(float r) { _endRadiusVar = r; }
    virtual float getRotatePerSecond() const { return _rotatePerSecond; }
    virtual void setRotatePerSecond(float d) { _rotatePerSecond = d; }
    virtual float getRotatePerSecondVar() const { return _rotatePerSecondVar; }
    virtual void setRotatePerSecondVar(float d) { _rotatePerSecondVar = d; }

    virtual bool isBlendAdditive() const;
    virtual void setBlendAdditive(bool value);
    virtual ParticleBatchNode* getBatchNode() const { return _batchNode; }
    // The batch node a system draws into is its parent: the batch sets it
    // when it adopts the system and clears it when it lets go (or goes), so
    // the system never holds a freed batch. Any other batch is refused with
    // a log line.
    virtual void setBatchNode(ParticleBatchNode* batchNode);
    int getAtlasIndex() const { return _atlasIndex; }
    // The first of the system's quads in its batch's atlas; a negative index,
    // or one whose run of quads would pass the atlas, is refused with a log
    // line.
    void setAtlasIndex(int index);

    virtual int getTotalParticles() const { return _totalParticles; }
    // Stores the number, kept within the records allocated (a larger total
    // could seed particles outside them).
    virtual void setTotalParticles(int totalParticles);

    Texture2D* getTexture() const override { return _texture.get(); }
    void setTexture(Texture2D* texture) override;
    void setBlendFunc(const BlendFunc& blendFunc) override;
    const BlendFunc& getBlendFunc() const override { return _blendFunc; }
    virtual void refreshBlendFunc();
    virtual void setOpacityModifyRGB(bool value) { _opacityModifyRGB = value; }
    virtual bool isOpacityModifyRGB() const { return _opacityModifyRGB; }

    float getDuration() const { return _duration; }
    void setDuration(float duration) { _duration = duration; }
    float getLife() const { return _life; }
    void setLife(float life) { _life = life; }
    float getLifeVar() const { return _lifeVar; }
    void setLifeVar(float lifeVar) { _lifeVar = lifeVar; }
    float getAngle() const { return _angle; }
    void setAngle(float angle) { _angle = angle; }
    float getAngleVar() const { return _angleVar; }
    void setAngleVar(float angleVar) { _angleVar = angleVar; }
    Mode getEmitterMode() const { return _emitterMode; }
    void setEmitterMode(Mode mode) { _emitterMode = mode; }
    float getStartSize() const { return _startSize; }
    void setStartSize(float v) { _startSize = v; }
    float getStartSizeVar() const { return _startSizeVar; }
    void setStartSizeVar(float v) { _startSizeVar = v; }
    float getEndSize() const { return _endSize; }
    void setEndSize(float v) { _endSize = v; }
    float getEndSizeVar() const { return _endSizeVar; }
    void setEndSizeVar(float v) { _endSizeVar = v; }
    const Color4F& getStartColor() const { return _startColor; }
    void setStartColor(const Color4F& c) { _startColor = c; }
    const Color4F& getStartColorVar() const { return _startColorVar; }
    void setStartColorVar(const Color4F& c) { _startColorVar = c; }
    const Color4F& getEndColor() const { return _endColor; }
    void setEndColor(const Color4F& c) { _endColor = c; }
    const Color4F& getEndColorVar() const { return _endColorVar; }
    void setEndColorVar(const Color4F& c) { _endColorVar = c; }
    float getStartSpin() const { return _startSpin; }
    void setStartSpin(float v) { _startSpin = v; }
    float getStartSpinVar() const { return _startSpinVar; }
    void setStartSpinVar(float v) { _startSpinVar = v; }
    float getEndSpin() const { return _endSpin; }
    void setEndSpin(float v) { _endSpin = v; }
    float getEndSpinVar() const { return _endSpinVar; }
    void setEndSpinVar(float v) { _endSpinVar = v; }
    float getEmissionRate() const { return _emissionRate; }
    void setEmissionRate(float rate) { _emissionRate = rate; }
    PositionType getPositionType() const { return _positionType; }
    void setPositionType(PositionType type) { _positionType = type; }
    const Vec2& getSourcePosition() const { return _sourcePosition; }
    void setSourcePosition(const Vec2& pos) { _sourcePosition = pos; }
    const Vec2& getPosVar() const { return _posVar; }
    void setPosVar(const Vec2& pos) { _posVar = pos; }

    // Read-only views for tests and drawing subclasses.
    float getElapsed() const { return _elapsed; }
    float getEmitCounter() const { return _emitCounter; }
    int getYCoordFlipped() const { return _yCoordFlipped; }
    const std::string& getConfigName() const { return _configName; }
    const std::string& getPlistFile() const { return _plistFile; }
    const ParticleRecord* getParticles() const { return _particles; }
    int getAllocatedParticles() const { return _allocatedParticles; }

protected:
    ParticleSystem() = default;
    friend struct CreateAccess;

    void seedParticle(ParticleRecord* particle);
    // The square pixels of a particle at its largest size, start or end,
    // with its variance.
    double largestParticleArea() const;
    // Clears the batch quad of a dying particle (the batched quad system).
    virtual void disableBatchedParticle(int atlasSlot);
    // The texture of a definition's embedded image (base64 of a zlib or
    // gzip wrapped image file), kept in the texture cache under `key` (one
    // of its own when `key` is empty); null (logged) when it is no usable
    // image.
    static RefPtr<Texture2D> embeddedTexture(const std::string& text, const std::string& key);
    // Reads a definition whose files (its picture) are named relative to
    // `document`, the definition's name as the game asked for it ("" for
    // none, a folder ending in '/' for a caller's folder).
    bool initWithDefinitionNamedBy(const ValueMap& dictionary, const std::string& document);

    bool _isAutoRemoveOnFinish = false;
    std::string _plistFile;
    float _elapsed = 0;
    Vec2 _gravity;
    float _speed = 0, _speedVar = 0;
    float _tangentialAccel = 0, _tangentialAccelVar = 0;
    float _radialAccel = 0, _radialAccelVar = 0;
    bool _rotationIsDir = false;
    float _startRadius = 0, _startRadiusVar = 0;
    float _endRadius = 0, _endRadiusVar = 0;
    float _rotatePerSecond = 0, _rotatePerSecondVar = 0;
    ParticleRecord* _particles = nullptr;
    std::string _configName;
    float _emitCounter = 0;
    int _particleIdx = 0;
    WeakRef<ParticleBatchNode> _batchNode;  // not retained; null once it ends
    int _atlasIndex = 0;
    bool _transformSystemDirty = false;
    int _allocatedParticles = 0;
    bool _isActive = true;
    int _particleCount = 0;
    float _duration = 0;
    Vec2 _sourcePosition;
    Vec2 _posVar;
    float _life = 0, _lifeVar = 0;
    float _angle = 0, _angleVar = 0;
    Mode _emitterMode = Mode::GRAVITY;
    float _startSize = 0, _startSizeVar = 0;
    float _endSize = 0, _endSizeVar = 0;
    Color4F _startColor, _startColorVar;
    Color4F _endColor, _endColorVar;
    float _startSpin = 0, _startSpinVar = 0;
    float _endSpin = 0, _endSpinVar = 0;
    float _emissionRate = 0;
    int _totalParticles = 0;
    RefPtr<Texture2D> _texture;
    BlendFunc _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    bool _opacityModifyRGB = false;
    int _yCoordFlipped = 1;
    PositionType _positionType = PositionType::FREE;
};

}  // namespace ge
