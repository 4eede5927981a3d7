/*
 * Declares eleven effects that share one shape and differ in their default count and in the
 * parameters their initWithParticleCount applies. create runs init, which hands the default count
 * to that method, while createWithTotalParticles hands over the caller's count directly. The
 * constructors are protected and CreateAccess is a friend, so callers get instances from these two
 * functions. The count also sets the emission rate, except for snow and rain, whose rates are
 * fixed.
 */
#pragma once
// The ready-made particle effects: quad systems whose parameters are set in
// code. All run in gravity mode with the built-in particle texture, cached
// under "/__firePngData" and shared by every preset.
#include "effects/ParticleSystemQuad.h"

namespace ge {

class Texture2D;

// The built-in texture, decoded and cached on first use; null when it cannot
// be made.
Texture2D* getDefaultParticleTexture();

// The default 250 particles over a 3 second life give about 83 new ones per second.
class ParticleFire : public ParticleSystemQuad {
public:
    static ParticleFire* create();
    static ParticleFire* createWithTotalParticles(int numberOfParticles);
    ~ParticleFire() override = default;
    bool init() override { return initWithParticleCount(250); }
    bool initWithParticleCount(int numberOfParticles) override;

protected:
    ParticleFire() = default;
    friend struct CreateAccess;
};

// Has the largest default count, 1500, which at a divisor of 3.5 means about 429 particles per
// second.
class ParticleFireworks : public ParticleSystemQuad {
public:
    static ParticleFireworks* create();
    static ParticleFireworks* createWithTotalParticles(int numberOfParticles);
    ~ParticleFireworks() override = default;
    bool init() override { return initWithParticleCount(1500); }
    bool initWithParticleCount(int numberOfParticles) override;

protected:
    ParticleFireworks() = default;
    friend struct CreateAccess;
};

// Lives are short, around a second, so 350 particles are renewed at 350 per second.
class ParticleSun : public ParticleSystemQuad {
public:
    static ParticleSun* create();
    static ParticleSun* createWithTotalParticles(int numberOfParticles);
    ~ParticleSun() override = default;
    bool init() override { return initWithParticleCount(350); }
    bool initWithParticleCount(int numberOfParticles) override;

protected:
    ParticleSun() = default;
    friend struct CreateAccess;
};

// Emits 200 / 4 = 50 particles per second by default.
class ParticleGalaxy : public ParticleSystemQuad {
public:
    static ParticleGalaxy* create();
    static ParticleGalaxy* createWithTotalParticles(int numberOfParticles);
    ~ParticleGalaxy() override = default;
    bool init() override { return initWithParticleCount(200); }
    bool initWithParticleCount(int numberOfParticles) override;

protected:
    ParticleGalaxy() = default;
    friend struct CreateAccess;
};

// Emits 250 / 4 = 62.5 particles per second by default.
class ParticleFlower : public ParticleSystemQuad {
public:
    static ParticleFlower* create();
    static ParticleFlower* createWithTotalParticles(int numberOfParticles);
    ~ParticleFlower() override = default;
    bool init() override { return initWithParticleCount(250); }
    bool initWithParticleCount(int numberOfParticles) override;

protected:
    ParticleFlower() = default;
    friend struct CreateAccess;
};

// Emits 150 / 2 = 75 particles per second by default.
class ParticleMeteor : public ParticleSystemQuad {
public:
    static ParticleMeteor* create();
    static ParticleMeteor* createWithTotalParticles(int numberOfParticles);
    ~ParticleMeteor() override = default;
    bool init() override { return initWithParticleCount(150); }
    bool initWithParticleCount(int numberOfParticles) override;

protected:
    ParticleMeteor() = default;
    friend struct CreateAccess;
};

// The 12 second life keeps the rate low: 500 / 12 is about 42 per second.
class ParticleSpiral : public ParticleSystemQuad {
public:
    static ParticleSpiral* create();
    static ParticleSpiral* createWithTotalParticles(int numberOfParticles);
    ~ParticleSpiral() override = default;
    bool init() override { return initWithParticleCount(500); }
    bool initWithParticleCount(int numberOfParticles) override;

protected:
    ParticleSpiral() = default;
    friend struct CreateAccess;
};

// The one effect here that ends by itself: 700 particles at 7000 per second fill its 0.1 second
// duration.
class ParticleExplosion : public ParticleSystemQuad {
public:
    static ParticleExplosion* create();
    static ParticleExplosion* createWithTotalParticles(int numberOfParticles);
    ~ParticleExplosion() override = default;
    bool init() override { return initWithParticleCount(700); }
    bool initWithParticleCount(int numberOfParticles) override;

protected:
    ParticleExplosion() = default;
    friend struct CreateAccess;
};

// Emits 200 / 4 = 50 particles per second by default.
class ParticleSmoke : public ParticleSystemQuad {
public:
    static ParticleSmoke* create();
    static ParticleSmoke* createWithTotalParticles(int numberOfParticles);
    ~ParticleSmoke() override = default;
    bool init() override { return initWithParticleCount(200); }
    bool initWithParticleCount(int numberOfParticles) override;

protected:
    ParticleSmoke() = default;
    friend struct CreateAccess;
};

// Emits 10 particles per second whatever the count, so the sky takes most of a minute to fill.
class ParticleSnow : public ParticleSystemQuad {
public:
    static ParticleSnow* create();
    static ParticleSnow* createWithTotalParticles(int numberOfParticles);
    ~ParticleSnow() override = default;
    bool init() override { return initWithParticleCount(700); }
    bool initWithParticleCount(int numberOfParticles) override;

protected:
    ParticleSnow() = default;
    friend struct CreateAccess;
};

// Emits 20 particles per second whatever the count; a higher number reserves more memory but
// brings no heavier rain.
class ParticleRain : public ParticleSystemQuad {
public:
    static ParticleRain* create();
    static ParticleRain* createWithTotalParticles(int numberOfParticles);
    ~ParticleRain() override = default;
    bool init() override { return initWithParticleCount(1000); }
    bool initWithParticleCount(int numberOfParticles) override;

protected:
    ParticleRain() = default;
    friend struct CreateAccess;
};

}  // namespace ge
