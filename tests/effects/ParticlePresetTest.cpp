/*
 * Compares the defaults of the particle presets with a table, then steps two of them through time
 * to see one stop and the other go on. Each test starts from a fixed random seed with log output
 * to stdout off, and resets the engine afterwards. The table's rows hold functions rather than
 * systems, so a preset is created only when the loop reaches its row.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "EngineTest.h"
#include "core/Director.h"
#include "effects/ParticleExamples.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"

namespace ge::test {
namespace {

class ParticlePreset : public GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        setLogToStdout(false);
        ParticleSystem::setRandomSeed(3);
    }
    void TearDown() override { resetEngine(); }
};

struct PresetCase {
    const char* name;
    std::function<ParticleSystemQuad*()> create;
    int count;
    float rate;
    // A duration of -1 sets no end: the fire below is still active after 60 seconds, while the
    // explosion stops after its 0.1.
    float duration;
    bool additive;
};

TEST_F(ParticlePreset, DefaultsMatchTheirTable) {
    // The last two rows change only the particle count. Fire's rate follows it, 250 / 3 becoming
    // 30 / 3 = 10, while rain keeps 20 a second for 100 particles as for 1000.
    const std::vector<PresetCase> cases = {
        {"Fire", [] { return ParticleFire::create(); }, 250, 250 / 3.0f, -1, true},
        {"Fireworks", [] { return ParticleFireworks::create(); }, 1500, 1500 / 3.5f, -1, false},
        {"Sun", [] { return ParticleSun::create(); }, 350, 350, -1, true},
        {"Galaxy", [] { return ParticleGalaxy::create(); }, 200, 50, -1, true},
        {"Flower", [] { return ParticleFlower::create(); }, 250, 62.5f, -1, true},
        {"Meteor", [] { return ParticleMeteor::create(); }, 150, 75, -1, true},
        {"Spiral", [] { return ParticleSpiral::create(); }, 500, 500 / 12.0f, -1, false},
        {"Explosion", [] { return ParticleExplosion::create(); }, 700, 7000, 0.1f, false},
        {"Smoke", [] { return ParticleSmoke::create(); }, 200, 50, -1, false},
        {"Snow", [] { return ParticleSnow::create(); }, 700, 10, -1, false},
        {"Rain", [] { return ParticleRain::create(); }, 1000, 20, -1, false},
        {"Rain of 100", [] { return ParticleRain::createWithTotalParticles(100); }, 100, 20, -1, false},
        {"Fire of 30", [] { return ParticleFire::createWithTotalParticles(30); }, 30, 10, -1, true},
    };
    Texture2D* shared = nullptr;
    for (const PresetCase& c : cases) {
        SCOPED_TRACE(c.name);
        ParticleSystemQuad* system = c.create();
        ASSERT_NE(system, nullptr);
        EXPECT_EQ(system->getTotalParticles(), c.count);
        // The tolerance scales with the rate: 0.07 for the explosion's 7000, 0.0001 for the snow's
        // 10.
        EXPECT_NEAR(system->getEmissionRate(), c.rate, c.rate * 1e-5f);
        EXPECT_FLOAT_EQ(system->getDuration(), c.duration);
        EXPECT_EQ(system->isBlendAdditive(), c.additive);
        EXPECT_EQ(system->getEmitterMode(), ParticleSystem::Mode::GRAVITY);
        EXPECT_FLOAT_EQ(system->getEndSize(), -1.0f);
        // Every preset shares the one built-in texture.
        ASSERT_NE(system->getTexture(), nullptr);
        if (!shared) shared = system->getTexture();
        EXPECT_EQ(system->getTexture(), shared);
    }
    EXPECT_EQ(Director::getInstance()->getTextureCache()->getTextureForKey("/__firePngData"), shared);
    EXPECT_EQ(shared->getPixelsWide(), 32);
    EXPECT_EQ(shared->getPixelsHigh(), 32);
}

TEST_F(ParticlePreset, ExplosionEmitsEverythingAtOnceThenStops) {
    ParticleExplosion* explosion = ParticleExplosion::create();
    ASSERT_NE(explosion, nullptr);
    // At 7000 a second, 700 particles take 0.1 seconds. Six steps of 1/60 only just reach that, so
    // a seventh carries the time to about 0.117, clear of rounding.
    for (int i = 0; i < 7; ++i) explosion->update(1 / 60.0f);
    EXPECT_EQ(explosion->getParticleCount(), 700);
    EXPECT_FALSE(explosion->isActive());
    for (int i = 0; i < explosion->getParticleCount(); ++i) {
        const float life = explosion->getParticles()[i].timeToLive;
        // A particle born with the shortest life, 3 seconds, has lost at most the seven steps run
        // so far.
        ASSERT_GE(life, 3.0f - 7 / 60.0f);
        ASSERT_LE(life, 7.0f);
    }

    ParticleFire* fire = ParticleFire::create();
    ASSERT_NE(fire, nullptr);
    for (int i = 0; i < 600; ++i) fire->update(0.1f);
    EXPECT_TRUE(fire->isActive());
}

}  // namespace
}  // namespace ge::test
