#include "effects/ParticleExamples.h"

#include <new>

#include "core/Director.h"
#include "core/Log.h"
#include "effects/ParticleTextureData.h"
#include "renderer/Image.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"

namespace ge {

namespace {
constexpr const char* kDefaultTextureKey = "/__firePngData";
}  // namespace

Texture2D* getDefaultParticleTexture() {
    TextureCache* cache = Director::getInstance()->getTextureCache();
    if (!cache) return nullptr;
    if (Texture2D* texture = cache->getTextureForKey(kDefaultTextureKey)) return texture;
    Image* image = new (std::nothrow) Image();
    if (!image) return nullptr;
    Texture2D* texture = nullptr;
    if (image->initWithImageData(kParticleTexturePng, kParticleTexturePngSize)) {
        texture = cache->addImage(image, kDefaultTextureKey);
    } else {
        log("Particle system: the built-in particle texture cannot be decoded");
    }
    image->release();
    return texture;
}

ParticleFire* ParticleFire::create() { return createWith<ParticleFire>(&ParticleFire::init); }

ParticleFire* ParticleFire::createWithTotalParticles(int numberOfParticles) {
    return createWith<ParticleFire>(&ParticleFire::initWithParticleCount, numberOfParticles);
}

bool ParticleFire::initWithParticleCount(int numberOfParticles) {
    if (!ParticleSystemQuad::initWithParticleCount(numberOfParticles)) return false;
    const Size winSize = Director::getInstance()->getWinSize();
    const float total = static_cast<float>(_totalParticles);
    _duration = DURATION_INFINITY;
    _emitterMode = Mode::GRAVITY;
    setGravity(Vec2(0, 0));
    setSpeed(60.0f);
    setSpeedVar(20.0f);
    setRadialAccel(0.0f);
    setRadialAccelVar(0.0f);
    _angle = 90.0f;
    _angleVar = 10.0f;
    setPosition(Vec2(winSize.width / 2, 60));
    _posVar = Vec2(40, 20);
    _life = 3.0f;
    _lifeVar = 0.25f;
    _startSize = 54.0f;
    _startSizeVar = 10.0f;
    _endSize = START_SIZE_EQUAL_TO_END_SIZE;
    _emissionRate = total / 3.0f;
    _startColor = Color4F(0.76f, 0.25f, 0.12f, 1.0f);
    _startColorVar = Color4F(0.0f, 0.0f, 0.0f, 0.0f);
    _endColor = Color4F(0.0f, 0.0f, 0.0f, 1.0f);
    _endColorVar = Color4F(0.0f, 0.0f, 0.0f, 0.0f);
    if (Texture2D* texture = getDefaultParticleTexture()) setTexture(texture);
    setBlendAdditive(true);
    return true;
}

ParticleFireworks* ParticleFireworks::create() { return createWith<ParticleFireworks>(&ParticleFireworks::init); }

ParticleFireworks* ParticleFireworks::createWithTotalParticles(int numberOfParticles) {
    return createWith<ParticleFireworks>(&ParticleFireworks::initWithParticleCount, numberOfParticles);
}

bool ParticleFireworks::initWithParticleCount(int numberOfParticles) {
    if (!ParticleSystemQuad::initWithParticleCount(numberOfParticles)) return false;
    const Size winSize = Director::getInstance()->getWinSize();
    const float total = static_cast<float>(_totalParticles);
    _duration = DURATION_INFINITY;
    _emitterMode = Mode::GRAVITY;
    setGravity(Vec2(0, -90));
    setSpeed(180.0f);
    setSpeedVar(50.0f);
    setRadialAccel(0.0f);
    setRadialAccelVar(0.0f);
    _angle = 90.0f;
    _angleVar = 20.0f;
    setPosition(Vec2(winSize.width / 2, winSize.height / 2));
    _life = 3.5f;
    _lifeVar = 1.0f;
    _startSize = 8.0f;
    _startSizeVar = 2.0f;
    _endSize = START_SIZE_EQUAL_TO_END_SIZE;
    _emissionRate = total / 3.5f;
    _startColor = Color4F(0.5f, 0.5f, 0.5f, 1.0f);
    _startColorVar = Color4F(0.5f, 0.5f, 0.5f, 0.1f);
    _endColor = Color4F(0.1f, 0.1f, 0.1f, 0.2f);
    _endColorVar = Color4F(0.1f, 0.1f, 0.1f, 0.2f);
    if (Texture2D* texture = getDefaultParticleTexture()) setTexture(texture);
    setBlendAdditive(false);
    return true;
}

ParticleSun* ParticleSun::create() { return createWith<ParticleSun>(&ParticleSun::init); }

ParticleSun* ParticleSun::createWithTotalParticles(int numberOfParticles) {
    return createWith<ParticleSun>(&ParticleSun::initWithParticleCount, numberOfParticles);
}

bool ParticleSun::initWithParticleCount(int numberOfParticles) {
    if (!ParticleSystemQuad::initWithParticleCount(numberOfParticles)) return false;
    setBlendAdditive(true);
    const Size winSize = Director::getInstance()->getWinSize();
    const float total = static_cast<float>(_totalParticles);
    _duration = DURATION_INFINITY;
    _emitterMode = Mode::GRAVITY;
    setGravity(Vec2(0, 0));
    setSpeed(20.0f);
    setSpeedVar(5.0f);
    setRadialAccel(0.0f);
    setRadialAccelVar(0.0f);
    _angle = 90.0f;
    _angleVar = 360.0f;
    setPosition(Vec2(winSize.width / 2, winSize.height / 2));
    _posVar = Vec2(0, 0);
    _life = 1.0f;
    _lifeVar = 0.5f;
    _startSize = 30.0f;
    _startSizeVar = 10.0f;
    _endSize = START_SIZE_EQUAL_TO_END_SIZE;
    _emissionRate = total / 1.0f;
    _startColor = Color4F(0.76f, 0.25f, 0.12f, 1.0f);
    _startColorVar = Color4F(0.0f, 0.0f, 0.0f, 0.0f);
    _endColor = Color4F(0.0f, 0.0f, 0.0f, 1.0f);
    _endColorVar = Color4F(0.0f, 0.0f, 0.0f, 0.0f);
    if (Texture2D* texture = getDefaultParticleTexture()) setTexture(texture);
    return true;
}

ParticleGalaxy* ParticleGalaxy::create() { return createWith<ParticleGalaxy>(&ParticleGalaxy::init); }

ParticleGalaxy* ParticleGalaxy::createWithTotalParticles(int numberOfParticles) {
    return createWith<ParticleGalaxy>(&ParticleGalaxy::initWithParticleCount, numberOfParticles);
}

bool ParticleGalaxy::initWithParticleCount(int numberOfParticles) {
    if (!ParticleSystemQuad::initWithParticleCount(numberOfParticles)) return false;
    const Size winSize = Director::getInstance()->getWinSize();
    const float total = static_cast<float>(_totalParticles);
    _duration = DURATION_INFINITY;
    _emitterMode = Mode::GRAVITY;
    setGravity(Vec2(0, 0));
    setSpeed(60.0f);
    setSpeedVar(10.0f);
    setRadialAccel(-80.0f);
    setRadialAccelVar(0.0f);
    setTangentialAccel(80.0f);
    setTangentialAccelVar(0.0f);
    _angle = 90.0f;
    _angleVar = 360.0f;
    setPosition(Vec2(winSize.width / 2, winSize.height / 2));
    _posVar = Vec2(0, 0);
    _life = 4.0f;
    _lifeVar = 1.0f;
    _startSize = 37.0f;
    _startSizeVar = 10.0f;
    _endSize = START_SIZE_EQUAL_TO_END_SIZE;
    _emissionRate = total / 4.0f;
    _startColor = Color4F(0.12f, 0.25f, 0.76f, 1.0f);
    _startColorVar = Color4F(0.0f, 0.0f, 0.0f, 0.0f);
    _endColor = Color4F(0.0f, 0.0f, 0.0f, 1.0f);
    _endColorVar = Color4F(0.0f, 0.0f, 0.0f, 0.0f);
    if (Texture2D* texture = getDefaultParticleTexture()) setTexture(texture);
    setBlendAdditive(true);
    return true;
}

ParticleFlower* ParticleFlower::create() { return createWith<ParticleFlower>(&ParticleFlower::init); }

ParticleFlower* ParticleFlower::createWithTotalParticles(int numberOfParticles) {
    return createWith<ParticleFlower>(&ParticleFlower::initWithParticleCount, numberOfParticles);
}

bool ParticleFlower::initWithParticleCount(int numberOfParticles) {
    if (!ParticleSystemQuad::initWithParticleCount(numberOfParticles)) return false;
    const Size winSize = Director::getInstance()->getWinSize();
    const float total = static_cast<float>(_totalParticles);
    _duration = DURATION_INFINITY;
    _emitterMode = Mode::GRAVITY;
    setGravity(Vec2(0, 0));
    setSpeed(80.0f);
    setSpeedVar(10.0f);
    setRadialAccel(-60.0f);
    setRadialAccelVar(0.0f);
    setTangentialAccel(15.0f);
    setTangentialAccelVar(0.0f);
    _angle = 90.0f;
    _angleVar = 360.0f;
    setPosition(Vec2(winSize.width / 2, winSize.height / 2));
    _posVar = Vec2(0, 0);
    _life = 4.0f;
    _lifeVar = 1.0f;
    _startSize = 30.0f;
    _startSizeVar = 10.0f;
    _endSize = START_SIZE_EQUAL_TO_END_SIZE;
    _emissionRate = total / 4.0f;
    _startColor = Color4F(0.5f, 0.5f, 0.5f, 1.0f);
    _startColorVar = Color4F(0.5f, 0.5f, 0.5f, 0.5f);
    _endColor = Color4F(0.0f, 0.0f, 0.0f, 1.0f);
    _endColorVar = Color4F(0.0f, 0.0f, 0.0f, 0.0f);
    if (Texture2D* texture = getDefaultParticleTexture()) setTexture(texture);
    setBlendAdditive(true);
    return true;
}

ParticleMeteor* ParticleMeteor::create() { return createWith<ParticleMeteor>(&ParticleMeteor::init); }

ParticleMeteor* ParticleMeteor::createWithTotalParticles(int numberOfParticles) {
    return createWith<ParticleMeteor>(&ParticleMeteor::initWithParticleCount, numberOfParticles);
}

bool ParticleMeteor::initWithParticleCount(int numberOfParticles) {
    if (!ParticleSystemQuad::initWithParticleCount(numberOfParticles)) return false;
    const Size winSize = Director::getInstance()->getWinSize();
    const float total = static_cast<float>(_totalParticles);
    _duration = DURATION_INFINITY;
    _emitterMode = Mode::GRAVITY;
    setGravity(Vec2(-200, 200));
    setSpeed(15.0f);
    setSpeedVar(5.0f);
    setRadialAccel(0.0f);
    setRadialAccelVar(0.0f);
    setTangentialAccel(0.0f);
    setTangentialAccelVar(0.0f);
    _angle = 90.0f;
    _angleVar = 360.0f;
    setPosition(Vec2(winSize.width / 2, winSize.height / 2));
    _posVar = Vec2(0, 0);
    _life = 2.0f;
    _lifeVar = 1.0f;
    _startSize = 60.0f;
    _startSizeVar = 10.0f;
    _endSize = START_SIZE_EQUAL_TO_END_SIZE;
    _emissionRate = total / 2.0f;
    _startColor = Color4F(0.2f, 0.4f, 0.7f, 1.0f);
    _startColorVar = Color4F(0.0f, 0.0f, 0.2f, 0.1f);
    _endColor = Color4F(0.0f, 0.0f, 0.0f, 1.0f);
    _endColorVar = Color4F(0.0f, 0.0f, 0.0f, 0.0f);
    if (Texture2D* texture = getDefaultParticleTexture()) setTexture(texture);
    setBlendAdditive(true);
    return true;
}

ParticleSpiral* ParticleSpiral::create() { return createWith<ParticleSpiral>(&ParticleSpiral::init); }

ParticleSpiral* ParticleSpiral::createWithTotalParticles(int numberOfParticles) {
    return createWith<ParticleSpiral>(&ParticleSpiral::initWithParticleCount, numberOfParticles);
}

bool ParticleSpiral::initWithParticleCount(int numberOfParticles) {
    if (!ParticleSystemQuad::initWithParticleCount(numberOfParticles)) return false;
    const Size winSize = Director::getInstance()->getWinSize();
    const float total = static_cast<float>(_totalParticles);
    _duration = DURATION_INFINITY;
    _emitterMode = Mode::GRAVITY;
    setGravity(Vec2(0, 0));
    setSpeed(150.0f);
    setSpeedVar(0.0f);
    setRadialAccel(-380.0f);
    setRadialAccelVar(0.0f);
    setTangentialAccel(45.0f);
    setTangentialAccelVar(0.0f);
    _angle = 90.0f;
    _angleVar = 0.0f;
    setPosition(Vec2(winSize.width / 2, winSize.height / 2));
    _posVar = Vec2(0, 0);
    _life = 12.0f;
    _lifeVar = 0.0f;
    _startSize = 20.0f;
    _startSizeVar = 0.0f;
    _endSize = START_SIZE_EQUAL_TO_END_SIZE;
    _emissionRate = total / 12.0f;
    _startColor = Color4F(0.5f, 0.5f, 0.5f, 1.0f);
    _startColorVar = Color4F(0.5f, 0.5f, 0.5f, 0.0f);
    _endColor = Color4F(0.5f, 0.5f, 0.5f, 1.0f);
    _endColorVar = Color4F(0.5f, 0.5f, 0.5f, 0.0f);
    if (Texture2D* texture = getDefaultParticleTexture()) setTexture(texture);
    setBlendAdditive(false);
    return true;
}

ParticleExplosion* ParticleExplosion::create() { return createWith<ParticleExplosion>(&ParticleExplosion::init); }

ParticleExplosion* ParticleExplosion::createWithTotalParticles(int numberOfParticles) {
    return createWith<ParticleExplosion>(&ParticleExplosion::initWithParticleCount, numberOfParticles);
}

bool ParticleExplosion::initWithParticleCount(int numberOfParticles) {
    if (!ParticleSystemQuad::initWithParticleCount(numberOfParticles)) return false;
    const Size winSize = Director::getInstance()->getWinSize();
    const float total = static_cast<float>(_totalParticles);
    _duration = 0.1f;
    _emitterMode = Mode::GRAVITY;
    setGravity(Vec2(0, 0));
    setSpeed(70.0f);
    setSpeedVar(40.0f);
    setRadialAccel(0.0f);
    setRadialAccelVar(0.0f);
    setTangentialAccel(0.0f);
    setTangentialAccelVar(0.0f);
    _angle = 90.0f;
    _angleVar = 360.0f;
    setPosition(Vec2(winSize.width / 2, winSize.height / 2));
    _posVar = Vec2(0, 0);
    _life = 5.0f;
    _lifeVar = 2.0f;
    _startSize = 15.0f;
    _startSizeVar = 10.0f;
    _endSize = START_SIZE_EQUAL_TO_END_SIZE;
    _emissionRate = total / 0.1f;
    _startColor = Color4F(0.7f, 0.1f, 0.2f, 1.0f);
    _startColorVar = Color4F(0.5f, 0.5f, 0.5f, 0.0f);
    _endColor = Color4F(0.5f, 0.5f, 0.5f, 0.0f);
    _endColorVar = Color4F(0.5f, 0.5f, 0.5f, 0.0f);
    if (Texture2D* texture = getDefaultParticleTexture()) setTexture(texture);
    setBlendAdditive(false);
    return true;
}

ParticleSmoke* ParticleSmoke::create() { return createWith<ParticleSmoke>(&ParticleSmoke::init); }

ParticleSmoke* ParticleSmoke::createWithTotalParticles(int numberOfParticles) {
    return createWith<ParticleSmoke>(&ParticleSmoke::initWithParticleCount, numberOfParticles);
}

bool ParticleSmoke::initWithParticleCount(int numberOfParticles) {
    if (!ParticleSystemQuad::initWithParticleCount(numberOfParticles)) return false;
    const Size winSize = Director::getInstance()->getWinSize();
    const float total = static_cast<float>(_totalParticles);
    _duration = DURATION_INFINITY;
    _emitterMode = Mode::GRAVITY;
    setGravity(Vec2(0, 0));
    setSpeed(25.0f);
    setSpeedVar(10.0f);
    setRadialAccel(0.0f);
    setRadialAccelVar(0.0f);
    _angle = 90.0f;
    _angleVar = 5.0f;
    setPosition(Vec2(winSize.width / 2, 0));
    _posVar = Vec2(20, 0);
    _life = 4.0f;
    _lifeVar = 1.0f;
    _startSize = 60.0f;
    _startSizeVar = 10.0f;
    _endSize = START_SIZE_EQUAL_TO_END_SIZE;
    _emissionRate = total / 4.0f;
    _startColor = Color4F(0.8f, 0.8f, 0.8f, 1.0f);
    _startColorVar = Color4F(0.02f, 0.02f, 0.02f, 0.0f);
    _endColor = Color4F(0.0f, 0.0f, 0.0f, 1.0f);
    _endColorVar = Color4F(0.0f, 0.0f, 0.0f, 0.0f);
    if (Texture2D* texture = getDefaultParticleTexture()) setTexture(texture);
    setBlendAdditive(false);
    return true;
}

ParticleSnow* ParticleSnow::create() { return createWith<ParticleSnow>(&ParticleSnow::init); }

ParticleSnow* ParticleSnow::createWithTotalParticles(int numberOfParticles) {
    return createWith<ParticleSnow>(&ParticleSnow::initWithParticleCount, numberOfParticles);
}

bool ParticleSnow::initWithParticleCount(int numberOfParticles) {
    if (!ParticleSystemQuad::initWithParticleCount(numberOfParticles)) return false;
    const Size winSize = Director::getInstance()->getWinSize();
    _duration = DURATION_INFINITY;
    _emitterMode = Mode::GRAVITY;
    setGravity(Vec2(0, -1));
    setSpeed(5.0f);
    setSpeedVar(1.0f);
    setRadialAccel(0.0f);
    setRadialAccelVar(1.0f);
    setTangentialAccel(0.0f);
    setTangentialAccelVar(1.0f);
    _angle = -90.0f;
    _angleVar = 5.0f;
    setPosition(Vec2(winSize.width / 2, winSize.height + 10));
    _posVar = Vec2(winSize.width / 2, 0);
    _life = 45.0f;
    _lifeVar = 15.0f;
    _startSize = 10.0f;
    _startSizeVar = 5.0f;
    _endSize = START_SIZE_EQUAL_TO_END_SIZE;
    _emissionRate = 10;
    _startColor = Color4F(1.0f, 1.0f, 1.0f, 1.0f);
    _startColorVar = Color4F(0.0f, 0.0f, 0.0f, 0.0f);
    _endColor = Color4F(1.0f, 1.0f, 1.0f, 0.0f);
    _endColorVar = Color4F(0.0f, 0.0f, 0.0f, 0.0f);
    if (Texture2D* texture = getDefaultParticleTexture()) setTexture(texture);
    setBlendAdditive(false);
    return true;
}

ParticleRain* ParticleRain::create() { return createWith<ParticleRain>(&ParticleRain::init); }

ParticleRain* ParticleRain::createWithTotalParticles(int numberOfParticles) {
    return createWith<ParticleRain>(&ParticleRain::initWithParticleCount, numberOfParticles);
}

bool ParticleRain::initWithParticleCount(int numberOfParticles) {
    if (!ParticleSystemQuad::initWithParticleCount(numberOfParticles)) return false;
    const Size winSize = Director::getInstance()->getWinSize();
    _duration = DURATION_INFINITY;
    _emitterMode = Mode::GRAVITY;
    setGravity(Vec2(10, -10));
    setSpeed(130.0f);
    setSpeedVar(30.0f);
    setRadialAccel(0.0f);
    setRadialAccelVar(1.0f);
    setTangentialAccel(0.0f);
    setTangentialAccelVar(1.0f);
    _angle = -90.0f;
    _angleVar = 5.0f;
    setPosition(Vec2(winSize.width / 2, winSize.height));
    _posVar = Vec2(winSize.width / 2, 0);
    _life = 4.5f;
    _lifeVar = 0.0f;
    _startSize = 4.0f;
    _startSizeVar = 2.0f;
    _endSize = START_SIZE_EQUAL_TO_END_SIZE;
    _emissionRate = 20;
    _startColor = Color4F(0.7f, 0.8f, 1.0f, 1.0f);
    _startColorVar = Color4F(0.0f, 0.0f, 0.0f, 0.0f);
    _endColor = Color4F(0.7f, 0.8f, 1.0f, 0.5f);
    _endColorVar = Color4F(0.0f, 0.0f, 0.0f, 0.0f);
    if (Texture2D* texture = getDefaultParticleTexture()) setTexture(texture);
    setBlendAdditive(false);
    return true;
}

}  // namespace ge
