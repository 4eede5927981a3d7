// Particle systems from Lua: a fire preset and a system read from a
// definition file running in a scene, checked by pixels after stepped
// frames; the forms and errors of the particle classes.
#include "LuaFrameSupport.h"
#include "effects/ParticleBatchNode.h"
#include "effects/ParticleExamples.h"
#include "renderer/TextureAtlas.h"
#include "scene/Scene.h"

namespace ge::test {
namespace {

// Fixture for the particle tests: each test drives the classes through Lua chunks, then checks
// them from C++ by value, by error text or by pixel.
class ParticleBindings : public LuaFrameTest {
protected:
    // Resources are looked up in the particles subfolder, so the scripts can name
    // embedded_gzip.plist without a path.
    std::string resourceFolder() const override { return std::string(GE_TEST_FIXTURES) + "/particles"; }
    void SetUp() override {
        LuaFrameTest::SetUp();
        // A fixed seed repeats the same random spread on each run; the pixel checks depend on it.
        ParticleSystem::setRandomSeed(11);
    }
};

TEST_F(ParticleBindings, AFirePresetAndADefinitionFileRunInAScene) {
    // Position and size variance are zeroed so that the fire leaves one point at a constant start
    // size of 12. Speed 0 keeps the file's particles at their emitter instead of rising away from
    // the pixels read below. What C++ reads later is left global; the rest is local.
    ok(R"(
        scene = ge.Scene:create()
        local fire = ge.ParticleFire:create()
        fire:setPosition(16, 8)
        fire:setPosVar({x = 0, y = 0})
        fire:setStartSize(12)
        fire:setStartSizeVar(0)
        scene:addChild(fire)
        -- embedded_gzip.plist: an embedded 8 x 8 texture; particles of size
        -- 8 shrinking to 4, additive, rising at 10 points a second.
        local fromFile = ge.ParticleSystemQuad:create("embedded_gzip.plist")
        fromFile:setPosition(48, 40)
        fromFile:setSpeed(0)
        scene:addChild(fromFile)
        fireClass = tolua.type(fire)
        fileTexture = fromFile:getTexture()
    )");
    EXPECT_EQ(eval("fireClass"), "ge.ParticleFire");
    EXPECT_EQ(eval("tolua.type(fileTexture)"), "ge.Texture2D");
    Scene* scene = global<Scene>("scene");
    ASSERT_NE(scene, nullptr);
    // The script does not retain the scene, so it has to be running before the first frame drains
    // the autorelease pool.
    Director::getInstance()->runWithScene(scene);
    for (int i = 0; i < 30; ++i) frame();

    // Fire rises from (16, 8): lit above it, dark on the far side.
    const RGBA dark{0, 0, 0, 255};
    EXPECT_NE(pixel(16, 20), dark);
    EXPECT_GT(pixel(16, 20)[0], pixel(16, 20)[2]);  // reddish
    // The file's particles stand at (48, 40): left texels red, right green,
    // tinted by the start colour (1, 0.5, 0.25).
    EXPECT_NE(pixel(47, 40), dark);
    // Both points lie clear of the emitters: a quad of size 8 centred on (48, 40) spans 44 to 52
    // on each axis, so (56, 56) is outside it.
    EXPECT_EQ(pixel(8, 56), dark);
    EXPECT_EQ(pixel(56, 56), dark);
}

TEST_F(ParticleBindings, FormsResultsAndErrors) {
    ok(R"(
        local texture = ge.ParticleFire:create():getTexture()
        batch = ge.ParticleBatchNode:createWithTexture(texture)
        small = ge.ParticleBatchNode:createWithTexture(texture, 64)
        quad = ge.ParticleSystemQuad:create({maxParticles = 10, particleLifespan = 1, emitterType = 0})
        plain = ge.ParticleSystem:createWithTotalParticles(5)
        empty = ge.ParticleSystemQuad:create()
        plain:setLife(0.1)
        plain:setEmitterMode(7)
        rain = ge.ParticleRain:createWithTotalParticles(100)
    )");
    // These objects are held only by the autorelease pool. No frame runs in this test, so the
    // pointers and the Lua globals stay valid to its end.
    auto* batch = global<ParticleBatchNode>("batch");
    auto* small = global<ParticleBatchNode>("small");
    ASSERT_NE(batch, nullptr);
    ASSERT_NE(small, nullptr);
    // 500 is the capacity when the script gives none; the 64 given for the other batch is passed
    // through.
    EXPECT_EQ(batch->getTextureAtlas()->getCapacity(), 500);
    EXPECT_EQ(small->getTextureAtlas()->getCapacity(), 64);
    EXPECT_EQ(eval("quad:getTotalParticles()"), "10");
    EXPECT_EQ(eval("empty:getTotalParticles()"), "150");
    EXPECT_EQ(eval("tolua.type(plain)"), "ge.ParticleSystem");
    // The life is stored as a float, so 0.1 comes back as about 0.1000000015: unequal to Lua's
    // double, yet well within 1e-7 of it.
    EXPECT_EQ(eval("plain:getLife() == 0.1"), "false");
    EXPECT_EQ(eval("math.abs(plain:getLife() - 0.1) < 1e-7"), "true");
    EXPECT_EQ(eval("plain:getEmitterMode()"), "7");
    EXPECT_EQ(eval("plain:getBatchNode()"), "nil");
    EXPECT_EQ(eval("rain:getEmissionRate()"), "20");
    // A creation that fails gives nil and raises nothing, both for a missing file and for a total
    // of zero.
    EXPECT_EQ(eval("ge.ParticleSystemQuad:create('missing.plist')"), "nil");
    EXPECT_EQ(eval("ge.ParticleSystem:createWithTotalParticles(0)"), "nil");
    // Every base function reaches a preset.
    ok(R"(
        local fire = ge.ParticleFire:create()
        fire:setTextureWithRect(fire:getTexture(), {x = 0, y = 0, width = 16, height = 16})
        fire:setGravity({x = 1, y = 2})
        assert(fire:getGravity().y == 2)
        fire:setStartColor({r = 1, g = 0, b = 0, a = 1})
        assert(fire:getStartColor().r == 1)
        fire:setPosition(3, 4)
        assert(fire:getPositionX() == 3)
        batch:addChild(fire)
        assert(fire:getBatchNode() == batch)
        batch:removeChildAtIndex(0, true)
        assert(fire:getBatchNode() == nil)
    )");

    struct Case {
        const char* code;
        const char* error;
    };
    // The cases cover a wrong argument count, a right count with a value that does not convert,
    // and a value that fits no overload. The last one needs the global made by the first chunk.
    const Case cases[] = {
        {"ge.ParticleBatchNode:create()",
         "ge.ParticleBatchNode:create has wrong number of arguments: 0, was expecting 1"},
        {"ge.ParticleBatchNode:create({})", "invalid arguments in function 'lua_ge_ParticleBatchNode_create'"},
        {"ge.ParticleSystemQuad:create(true)",
         "ge.ParticleSystemQuad:create: argument 1 is a boolean,"
         " which fits none of its forms () | (string) | (ValueMap)"},
        {"plain:setScale(2, 3)", "ge.ParticleSystem:setScale has wrong number of arguments: 2, was expecting 1"},
    };
    // The error is matched as a substring. The second run happens only on failure, to put the
    // actual error in the message.
    for (const Case& c : cases) EXPECT_NE(run(c.code).find(c.error), std::string::npos) << c.code << ": " << run(c.code);
}

}  // namespace
}  // namespace ge::test
