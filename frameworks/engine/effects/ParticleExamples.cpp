/*
 * Builds the ready-made effects from constant parameter tables. Each effect's
 * initWithParticleCount passes itself, the particle count and its table to applyPreset, which
 * initialises the quad system, sets the parameters one by one and attaches the shared default
 * texture. The create functions reach the same point, either through init with a default count or
 * directly with the caller's count. Positions are worked out from the window size at the moment of
 * initialisation, so a later resize does not move an effect.
 */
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

// The cache key under which every preset finds the same texture. It is a key only; no file is
// opened by this name.
constexpr const char* kDefaultTextureKey = "/__firePngData";

// One coordinate as a share of the window's side plus an offset in points.
struct WindowCoordinate {
    // With a side of 640, a share of 0.5 and an offset of 0 give 320, while a share of 1 and an
    // offset of 10 give 650, just past the edge.
    float share;
    float offset;
    float at(float side) const { return share * side + offset; }
};

// The parameters of one preset; every one runs in gravity mode and keeps
// each particle's start size.
struct PresetParameters {
    // Seconds of emission, or DURATION_INFINITY to emit until stopped.
    float duration;
    Vec2 gravity;
    float speed, speedVar;
    float radialAccel, radialAccelVar;
    // When false, the two tangential values below are placeholders and the system keeps what it
    // already has.
    bool setsTangentialAccel;
    float tangentialAccel, tangentialAccelVar;
    float angle, angleVar;
    WindowCoordinate x, y;
    // When false, the position variance is left untouched and the two coordinates below are not
    // read.
    bool setsPosVar;
    WindowCoordinate posVarX, posVarY;
    float life, lifeVar;
    float startSize, startSizeVar;
    // Tying the rate to the total lets a system refill in about one lifetime whatever count the
    // caller picks.
    float lifetimesPerEmission;  // rate = total / this; 0: the fixed rate
    float fixedRate;
    Color4F startColor, startColorVar, endColor, endColorVar;
    bool additive;
};

// Rises straight up within 10 degrees from 60 points above the bottom. No acceleration acts, so an
// average particle travels 60 * 3 = 180 points while fading to black, which under additive
// blending adds no light.
const PresetParameters kFire = {
    ParticleSystem::DURATION_INFINITY, Vec2(0, 0), 60.0f, 20.0f, 0.0f, 0.0f, false, 0, 0, 90.0f, 10.0f,
    {0.5f, 0}, {0, 60}, true, {0, 40}, {0, 20}, 3.0f, 0.25f, 54.0f, 10.0f, 3.0f, 0,
    Color4F(0.76f, 0.25f, 0.12f, 1.0f), Color4F(0.0f, 0.0f, 0.0f, 0.0f), Color4F(0.0f, 0.0f, 0.0f, 1.0f), Color4F(0.0f, 0.0f, 0.0f, 0.0f), true};

// Shoots upward against a pull of 90 per second squared: a particle launched at 180 stops climbing
// after 2 seconds and falls for the rest of its 2.5 to 4.5 seconds.
const PresetParameters kFireworks = {
    ParticleSystem::DURATION_INFINITY, Vec2(0, -90), 180.0f, 50.0f, 0.0f, 0.0f, false, 0, 0, 90.0f, 20.0f,
    {0.5f, 0}, {0.5f, 0}, false, {0, 0}, {0, 0}, 3.5f, 1.0f, 8.0f, 2.0f, 3.5f, 0,
    Color4F(0.5f, 0.5f, 0.5f, 1.0f), Color4F(0.5f, 0.5f, 0.5f, 0.1f), Color4F(0.1f, 0.1f, 0.1f, 0.2f), Color4F(0.1f, 0.1f, 0.1f, 0.2f), false};

// An angle variance of 360 sends particles in all directions. They drift only about 20 points in a
// life of around one second, so they overlap into a glowing disc. applyPreset also singles this
// table out by its address.
const PresetParameters kSun = {
    ParticleSystem::DURATION_INFINITY, Vec2(0, 0), 20.0f, 5.0f, 0.0f, 0.0f, false, 0, 0, 90.0f, 360.0f,
    {0.5f, 0}, {0.5f, 0}, true, {0, 0}, {0, 0}, 1.0f, 0.5f, 30.0f, 10.0f, 1.0f, 0,
    Color4F(0.76f, 0.25f, 0.12f, 1.0f), Color4F(0.0f, 0.0f, 0.0f, 0.0f), Color4F(0.0f, 0.0f, 0.0f, 1.0f), Color4F(0.0f, 0.0f, 0.0f, 0.0f), true};

// The negative radial acceleration pulls particles back to the centre while the equal tangential
// one pushes them sideways, which bends their paths into arms.
const PresetParameters kGalaxy = {
    ParticleSystem::DURATION_INFINITY, Vec2(0, 0), 60.0f, 10.0f, -80.0f, 0.0f, true, 80.0f, 0.0f, 90.0f, 360.0f,
    {0.5f, 0}, {0.5f, 0}, true, {0, 0}, {0, 0}, 4.0f, 1.0f, 37.0f, 10.0f, 4.0f, 0,
    Color4F(0.12f, 0.25f, 0.76f, 1.0f), Color4F(0.0f, 0.0f, 0.0f, 0.0f), Color4F(0.0f, 0.0f, 0.0f, 1.0f), Color4F(0.0f, 0.0f, 0.0f, 0.0f), true};

// Like the galaxy, but the sideways push is a quarter of the inward pull, and the start colours
// vary across the full range of 0 to 1.
const PresetParameters kFlower = {
    ParticleSystem::DURATION_INFINITY, Vec2(0, 0), 80.0f, 10.0f, -60.0f, 0.0f, true, 15.0f, 0.0f, 90.0f, 360.0f,
    {0.5f, 0}, {0.5f, 0}, true, {0, 0}, {0, 0}, 4.0f, 1.0f, 30.0f, 10.0f, 4.0f, 0,
    Color4F(0.5f, 0.5f, 0.5f, 1.0f), Color4F(0.5f, 0.5f, 0.5f, 0.5f), Color4F(0.0f, 0.0f, 0.0f, 1.0f), Color4F(0.0f, 0.0f, 0.0f, 0.0f), true};

// Gravity does the work: from a start speed of about 15, it adds 200 per second on each axis, so
// the particles sweep up and to the left.
const PresetParameters kMeteor = {
    ParticleSystem::DURATION_INFINITY, Vec2(-200, 200), 15.0f, 5.0f, 0.0f, 0.0f, true, 0.0f, 0.0f, 90.0f, 360.0f,
    {0.5f, 0}, {0.5f, 0}, true, {0, 0}, {0, 0}, 2.0f, 1.0f, 60.0f, 10.0f, 2.0f, 0,
    Color4F(0.2f, 0.4f, 0.7f, 1.0f), Color4F(0.0f, 0.0f, 0.2f, 0.1f), Color4F(0.0f, 0.0f, 0.0f, 1.0f), Color4F(0.0f, 0.0f, 0.0f, 0.0f), true};

// Speed, angle, life and size have no variance, so particles follow one another along the same
// curve and only their colours differ.
const PresetParameters kSpiral = {
    ParticleSystem::DURATION_INFINITY, Vec2(0, 0), 150.0f, 0.0f, -380.0f, 0.0f, true, 45.0f, 0.0f, 90.0f, 0.0f,
    {0.5f, 0}, {0.5f, 0}, true, {0, 0}, {0, 0}, 12.0f, 0.0f, 20.0f, 0.0f, 12.0f, 0,
    Color4F(0.5f, 0.5f, 0.5f, 1.0f), Color4F(0.5f, 0.5f, 0.5f, 0.0f), Color4F(0.5f, 0.5f, 0.5f, 1.0f), Color4F(0.5f, 0.5f, 0.5f, 0.0f), false};

// Emits for a tenth of a second, and the rate is the total divided by that same tenth, so nearly
// the whole count bursts out at once. The end alpha is 0, so the particles fade away.
const PresetParameters kExplosion = {
    0.1f, Vec2(0, 0), 70.0f, 40.0f, 0.0f, 0.0f, true, 0.0f, 0.0f, 90.0f, 360.0f,
    {0.5f, 0}, {0.5f, 0}, true, {0, 0}, {0, 0}, 5.0f, 2.0f, 15.0f, 10.0f, 0.1f, 0,
    Color4F(0.7f, 0.1f, 0.2f, 1.0f), Color4F(0.5f, 0.5f, 0.5f, 0.0f), Color4F(0.5f, 0.5f, 0.5f, 0.0f), Color4F(0.5f, 0.5f, 0.5f, 0.0f), false};

// Starts on the bottom edge, spread 20 points to either side. Blending is not additive, so the
// grey can darken what lies behind it.
const PresetParameters kSmoke = {
    ParticleSystem::DURATION_INFINITY, Vec2(0, 0), 25.0f, 10.0f, 0.0f, 0.0f, false, 0, 0, 90.0f, 5.0f,
    {0.5f, 0}, {0, 0}, true, {0, 20}, {0, 0}, 4.0f, 1.0f, 60.0f, 10.0f, 4.0f, 0,
    Color4F(0.8f, 0.8f, 0.8f, 1.0f), Color4F(0.02f, 0.02f, 0.02f, 0.0f), Color4F(0.0f, 0.0f, 0.0f, 1.0f), Color4F(0.0f, 0.0f, 0.0f, 0.0f), false};

// Falls from 10 points above the top edge. The horizontal variance is half the width around the
// middle, which covers the whole window. The rate is fixed, so a larger count does not make it
// denser.
const PresetParameters kSnow = {
    ParticleSystem::DURATION_INFINITY, Vec2(0, -1), 5.0f, 1.0f, 0.0f, 1.0f, true, 0.0f, 1.0f, -90.0f, 5.0f,
    {0.5f, 0}, {1, 10}, true, {0.5f, 0}, {0, 0}, 45.0f, 15.0f, 10.0f, 5.0f, 0, 10,
    Color4F(1.0f, 1.0f, 1.0f, 1.0f), Color4F(0.0f, 0.0f, 0.0f, 0.0f), Color4F(1.0f, 1.0f, 1.0f, 0.0f), Color4F(0.0f, 0.0f, 0.0f, 0.0f), false};

// Spread over the full width like the snow, but about 26 times as fast and pulled slightly to the
// right by gravity.
const PresetParameters kRain = {
    ParticleSystem::DURATION_INFINITY, Vec2(10, -10), 130.0f, 30.0f, 0.0f, 1.0f, true, 0.0f, 1.0f, -90.0f, 5.0f,
    {0.5f, 0}, {1, 0}, true, {0.5f, 0}, {0, 0}, 4.5f, 0.0f, 4.0f, 2.0f, 0, 20,
    Color4F(0.7f, 0.8f, 1.0f, 1.0f), Color4F(0.0f, 0.0f, 0.0f, 0.0f), Color4F(0.7f, 0.8f, 1.0f, 0.5f), Color4F(0.0f, 0.0f, 0.0f, 0.0f), false};

// Returns false only when the base initialisation refuses the count; a missing texture is not a
// failure. The parameters come after that initialisation because it resets the blend function and
// the emitter mode.
bool applyPreset(ParticleSystemQuad* system, int count, const PresetParameters& p) {
    // The qualified call skips virtual dispatch. A plain call would reach the preset's own
    // override, which calls this function again without end.
    if (!system->ParticleSystemQuad::initWithParticleCount(count)) return false;
    // The address identifies the table, so the constant itself must be passed, not a copy. Set
    // before the texture, additive blending makes refreshBlendFunc leave the opacity flag off; in
    // the other presets the texture is set first, and a premultiplied one turns the flag on.
    if (&p == &kSun) system->setBlendAdditive(true);
    const Size winSize = Director::getInstance()->getWinSize();
    system->setDuration(p.duration);
    system->setEmitterMode(ParticleSystem::Mode::GRAVITY);
    system->setGravity(p.gravity);
    system->setSpeed(p.speed);
    system->setSpeedVar(p.speedVar);
    system->setRadialAccel(p.radialAccel);
    system->setRadialAccelVar(p.radialAccelVar);
    if (p.setsTangentialAccel) {
        system->setTangentialAccel(p.tangentialAccel);
        system->setTangentialAccelVar(p.tangentialAccelVar);
    }
    system->setAngle(p.angle);
    system->setAngleVar(p.angleVar);
    system->setPosition(Vec2(p.x.at(winSize.width), p.y.at(winSize.height)));
    if (p.setsPosVar) system->setPosVar(Vec2(p.posVarX.at(winSize.width), p.posVarY.at(winSize.height)));
    system->setLife(p.life);
    system->setLifeVar(p.lifeVar);
    system->setStartSize(p.startSize);
    system->setStartSizeVar(p.startSizeVar);
    // With this marker each particle keeps the size it was born with, so the size variance applies
    // only at birth.
    system->setEndSize(ParticleSystem::START_SIZE_EQUAL_TO_END_SIZE);
    const float total = static_cast<float>(system->getTotalParticles());
    // Uses the total the system reports after initialisation. Fire with 250 particles and a
    // divisor of 3 emits about 83 per second; snow has a divisor of 0 and takes its fixed 10.
    system->setEmissionRate(p.lifetimesPerEmission > 0 ? total / p.lifetimesPerEmission : p.fixedRate);
    system->setStartColor(p.startColor);
    system->setStartColorVar(p.startColorVar);
    system->setEndColor(p.endColor);
    system->setEndColorVar(p.endColorVar);
    if (Texture2D* texture = getDefaultParticleTexture()) system->setTexture(texture);
    // Comes after setTexture, which may have replaced the blend function to match the texture's
    // alpha.
    if (&p != &kSun) system->setBlendAdditive(p.additive);
    return true;
}

}  // namespace

Texture2D* getDefaultParticleTexture() {
    TextureCache* cache = Director::getInstance()->getTextureCache();
    if (!cache) return nullptr;
    // The built-in image is decoded only when the cache has no entry, so the presets after the
    // first pay nothing for it.
    if (Texture2D* texture = cache->getTextureForKey(kDefaultTextureKey)) return texture;
    Image* image = new (std::nothrow) Image();
    if (!image) return nullptr;
    Texture2D* texture = nullptr;
    if (image->initWithImageData(kParticleTexturePng, kParticleTexturePngSize)) {
        texture = cache->addImage(image, kDefaultTextureKey);
    } else {
        log("Particle system: the built-in particle texture cannot be decoded");
    }
    // Gives up the reference taken by new, on success and failure alike. The texture itself is
    // returned without a reference for the caller to release.
    image->release();
    return texture;
}

ParticleFire* ParticleFire::create() { return createWith<ParticleFire>(&ParticleFire::init); }

ParticleFire* ParticleFire::createWithTotalParticles(int numberOfParticles) {
    return createWith<ParticleFire>(&ParticleFire::initWithParticleCount, numberOfParticles);
}

bool ParticleFire::initWithParticleCount(int numberOfParticles) { return applyPreset(this, numberOfParticles, kFire); }

ParticleFireworks* ParticleFireworks::create() { return createWith<ParticleFireworks>(&ParticleFireworks::init); }

ParticleFireworks* ParticleFireworks::createWithTotalParticles(int numberOfParticles) {
    return createWith<ParticleFireworks>(&ParticleFireworks::initWithParticleCount, numberOfParticles);
}

bool ParticleFireworks::initWithParticleCount(int numberOfParticles) { return applyPreset(this, numberOfParticles, kFireworks); }

ParticleSun* ParticleSun::create() { return createWith<ParticleSun>(&ParticleSun::init); }

ParticleSun* ParticleSun::createWithTotalParticles(int numberOfParticles) {
    return createWith<ParticleSun>(&ParticleSun::initWithParticleCount, numberOfParticles);
}

bool ParticleSun::initWithParticleCount(int numberOfParticles) { return applyPreset(this, numberOfParticles, kSun); }

ParticleGalaxy* ParticleGalaxy::create() { return createWith<ParticleGalaxy>(&ParticleGalaxy::init); }

ParticleGalaxy* ParticleGalaxy::createWithTotalParticles(int numberOfParticles) {
    return createWith<ParticleGalaxy>(&ParticleGalaxy::initWithParticleCount, numberOfParticles);
}

bool ParticleGalaxy::initWithParticleCount(int numberOfParticles) { return applyPreset(this, numberOfParticles, kGalaxy); }

ParticleFlower* ParticleFlower::create() { return createWith<ParticleFlower>(&ParticleFlower::init); }

ParticleFlower* ParticleFlower::createWithTotalParticles(int numberOfParticles) {
    return createWith<ParticleFlower>(&ParticleFlower::initWithParticleCount, numberOfParticles);
}

bool ParticleFlower::initWithParticleCount(int numberOfParticles) { return applyPreset(this, numberOfParticles, kFlower); }

ParticleMeteor* ParticleMeteor::create() { return createWith<ParticleMeteor>(&ParticleMeteor::init); }

ParticleMeteor* ParticleMeteor::createWithTotalParticles(int numberOfParticles) {
    return createWith<ParticleMeteor>(&ParticleMeteor::initWithParticleCount, numberOfParticles);
}

bool ParticleMeteor::initWithParticleCount(int numberOfParticles) { return applyPreset(this, numberOfParticles, kMeteor); }

ParticleSpiral* ParticleSpiral::create() { return createWith<ParticleSpiral>(&ParticleSpiral::init); }

ParticleSpiral* ParticleSpiral::createWithTotalParticles(int numberOfParticles) {
    return createWith<ParticleSpiral>(&ParticleSpiral::initWithParticleCount, numberOfParticles);
}

bool ParticleSpiral::initWithParticleCount(int numberOfParticles) { return applyPreset(this, numberOfParticles, kSpiral); }

ParticleExplosion* ParticleExplosion::create() { return createWith<ParticleExplosion>(&ParticleExplosion::init); }

ParticleExplosion* ParticleExplosion::createWithTotalParticles(int numberOfParticles) {
    return createWith<ParticleExplosion>(&ParticleExplosion::initWithParticleCount, numberOfParticles);
}

// All particles leave within the same tenth of a second, so the count here sets how dense the
// burst is.
bool ParticleExplosion::initWithParticleCount(int numberOfParticles) { return applyPreset(this, numberOfParticles, kExplosion); }

ParticleSmoke* ParticleSmoke::create() { return createWith<ParticleSmoke>(&ParticleSmoke::init); }

ParticleSmoke* ParticleSmoke::createWithTotalParticles(int numberOfParticles) {
    return createWith<ParticleSmoke>(&ParticleSmoke::initWithParticleCount, numberOfParticles);
}

bool ParticleSmoke::initWithParticleCount(int numberOfParticles) { return applyPreset(this, numberOfParticles, kSmoke); }

ParticleSnow* ParticleSnow::create() { return createWith<ParticleSnow>(&ParticleSnow::init); }

ParticleSnow* ParticleSnow::createWithTotalParticles(int numberOfParticles) {
    return createWith<ParticleSnow>(&ParticleSnow::initWithParticleCount, numberOfParticles);
}

// At 10 per second and a longest life of 60 seconds, about 600 flakes can be alive, so the count
// acts only as a ceiling.
bool ParticleSnow::initWithParticleCount(int numberOfParticles) { return applyPreset(this, numberOfParticles, kSnow); }

ParticleRain* ParticleRain::create() { return createWith<ParticleRain>(&ParticleRain::init); }

ParticleRain* ParticleRain::createWithTotalParticles(int numberOfParticles) {
    return createWith<ParticleRain>(&ParticleRain::initWithParticleCount, numberOfParticles);
}

// At 20 per second and 4.5 seconds of life, about 90 drops are alive at a time, whatever larger
// count is given.
bool ParticleRain::initWithParticleCount(int numberOfParticles) { return applyPreset(this, numberOfParticles, kRain); }

}  // namespace ge
