#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <zlib.h>

#include "EngineTest.h"
#include "ResourceRoot.h"
#include "TestPaths.h"
#include "TestSupport.h"
#include "core/Director.h"
#include "core/EngineSettings.h"
#include "core/FileUtils.h"
#include "core/LoadBudget.h"
#include "core/RefPtr.h"
#include "effects/ParticleSystem.h"
#include "effects/ParticleSystemQuad.h"
#include "renderer/Image.h"
#include "renderer/ImagePixels.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"
#include "scene/Node.h"

namespace ge::test {
namespace {

// The particle fixtures as resource root, a GL context for textures, and a
// fixed random seed.
class ParticleTest : public GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        setLogToStdout(false);
        ParticleSystem::setRandomSeed(1234);
    }
    void TearDown() override {
        ParticleSystem::setRandomFunction({});
        resetEngine();
    }

    ResourceRoot root{std::string(GE_TEST_FIXTURES) + "/particles"};
};

// A gravity-mode system of `count` particles that live `life` seconds and
// start at the node's origin.
ParticleSystem* plainSystem(int count, float rate, float life = 10) {
    ParticleSystem* system = ParticleSystem::createWithTotalParticles(count);
    if (!system) return nullptr;
    system->setDuration(ParticleSystem::DURATION_INFINITY);
    system->setEmissionRate(rate);
    system->setLife(life);
    system->setStartColor(Color4F(1, 1, 1, 1));
    system->setEndColor(Color4F(1, 1, 1, 1));
    system->setStartSize(4);
    system->setEndSize(4);
    return system;
}

struct DefinitionCase {
    const char* file;
    bool created;
    std::function<void(ParticleSystem*)> check;
};

TEST_F(ParticleTest, DefinitionFilesReadAsTheirKeysSay) {
    TextureCache* cache = Director::getInstance()->getTextureCache();
    const std::vector<DefinitionCase> cases = {
        {"forever.plist", true,
         [](ParticleSystem* s) {
             EXPECT_EQ(s->getTotalParticles(), 10);
             EXPECT_FLOAT_EQ(s->getEmissionRate(), 10.0f);  // total / life
             EXPECT_FLOAT_EQ(s->getDuration(), -1.0f);
             EXPECT_EQ(s->getPosition(), Vec2(32, 16));  // the node, not the source position
             EXPECT_EQ(s->getSourcePosition(), Vec2::ZERO);
             EXPECT_EQ(s->getEmitterMode(), ParticleSystem::Mode::GRAVITY);
             EXPECT_EQ(s->getYCoordFlipped(), 1);  // absent key
             EXPECT_TRUE(s->isBlendAdditive());    // 770, 1
             EXPECT_EQ(s->getTexture(), nullptr);
         }},
        {"flipped.plist", true, [](ParticleSystem* s) { EXPECT_EQ(s->getYCoordFlipped(), -1); }},
        {"radius.plist", true,
         [](ParticleSystem* s) {
             EXPECT_EQ(s->getEmitterMode(), ParticleSystem::Mode::RADIUS);
             EXPECT_EQ(s->getConfigName(), "galaxy");
             EXPECT_FLOAT_EQ(s->getStartRadius(), 150.0f);  // 150.7 read as an integer
             EXPECT_FLOAT_EQ(s->getEndRadius(), -1.0f);
             EXPECT_FLOAT_EQ(s->getRotatePerSecond(), 90.0f);
             EXPECT_EQ(s->getBlendFunc().src, 1u);  // 1.0 read as a float, then converted
             EXPECT_FLOAT_EQ(s->getEndSize(), -1.0f);
         }},
        {"embedded_gzip.plist", true,
         [cache](ParticleSystem* s) {
             ASSERT_NE(s->getTexture(), nullptr);
             EXPECT_EQ(s->getTexture()->getPixelsWide(), 8);
             EXPECT_EQ(cache->getTextureForKey("embedded_gzip.png"), s->getTexture());
         }},
        {"embedded_zlib.plist", true,
         [cache](ParticleSystem* s) {
             ASSERT_NE(s->getTexture(), nullptr);
             EXPECT_EQ(cache->getTextureForKey("embedded_zlib.png"), s->getTexture());
         }},
        {"embedded_empty.plist", true, [](ParticleSystem* s) { EXPECT_EQ(s->getTexture(), nullptr); }},
        {"bad_emitter.plist", false, nullptr},
        {"bad_base64.plist", false, nullptr},
        {"corrupt_image.plist", false, nullptr},
        {"not_compressed.plist", false, nullptr},
        {"zero_particles.plist", false, nullptr},
        {"absurd_particles.plist", false, nullptr},
        {"missing.plist", false, nullptr},
    };
    for (const DefinitionCase& c : cases) {
        SCOPED_TRACE(c.file);
        LogCapture log;
        ParticleSystem* system = ParticleSystem::create(c.file);
        if (!c.created) {
            EXPECT_EQ(system, nullptr);
            if (std::string(c.file) != "bad_emitter.plist") {
                EXPECT_FALSE(log.lines().empty());
            }
            continue;
        }
        ASSERT_NE(system, nullptr);
        c.check(system);
    }
    // A failed embedded texture leaves nothing in the cache.
    EXPECT_EQ(cache->getTextureForKey("corrupt_image.png"), nullptr);
}

// A definition names its picture relative to itself, as every document
// does: a folder in the name is kept ("img/spark.png" beside "fx/a.plist" is
// "fx/img/spark.png", "../img/spark.png" is "img/spark.png"), never swapped
// for a picture of the same file name beside the definition. Only a name
// whose file is nowhere (an editor's folder on its author's machine) falls
// back to its file name beside the definition.
TEST_F(ParticleTest, APictureNamedWithAFolderIsLookedUpRelativeToTheDefinition) {
    TempDir folder;
    ResourceRoot here(folder.str());
    FileUtils* files = FileUtils::getInstance();
    // Each picture a size of its own, to tell them apart.
    const struct {
        const char* path;
        int side;
    } pictures[] = {{"fx/spark.png", 1}, {"fx/img/spark.png", 2}, {"img/spark.png", 3}, {"fx/deep/img/spark.png", 4}};
    for (const auto& picture : pictures) {
        const std::filesystem::path path = std::filesystem::path(folder.str()) / picture.path;
        std::filesystem::create_directories(path.parent_path());
        const std::vector<unsigned char> pixels(static_cast<size_t>(picture.side * picture.side) * 4, 255);
        Image* image = new Image();
        ASSERT_TRUE(image->initWithRawData(pixels.data(), static_cast<ssize_t>(pixels.size()), picture.side,
                                           picture.side, 8));
        ASSERT_TRUE(image->saveToFile(path.string(), false));
        image->release();
    }
    ValueMap definition = files->getValueMapFromFile(std::string(GE_TEST_FIXTURES) + "/particles/forever.plist");
    ASSERT_FALSE(definition.empty());
    const struct {
        const char* definition;
        const char* picture;
        int side;  // 0: no picture
    } cases[] = {
        {"fx/a.plist", "img/spark.png", 2},
        {"fx/b.plist", "../img/spark.png", 3},
        {"fx/c.plist", "spark.png", 1},
        {"fx/d.plist", "./img/spark.png", 2},
        {"fx/deep/e.plist", "img/spark.png", 4},
        {"fx/deep/f.plist", "../../img/spark.png", 3},
        {"top.plist", "fx/img/spark.png", 2},
        // Nowhere as named: the file name beside the definition.
        {"fx/g.plist", "/Users/someone/Desktop/art/spark.png", 1},
        {"fx/h.plist", "missing/spark.png", 1},
        {"fx/i.plist", "missing/none.png", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.definition) + " naming " + c.picture);
        definition["textureFileName"] = Value(c.picture);
        ASSERT_TRUE(files->writeToFile(definition, folder.str() + "/" + c.definition));
        ParticleSystem* system = ParticleSystem::create(c.definition);
        ASSERT_NE(system, nullptr);
        if (c.side == 0) {
            EXPECT_EQ(system->getTexture(), nullptr);
            continue;
        }
        ASSERT_NE(system->getTexture(), nullptr);
        EXPECT_EQ(system->getTexture()->getPixelsWide(), c.side);
    }
}

// A definition's particles are charged the area they may fill in a frame,
// each at its largest (at most the screen), before the system is made: a
// kilobyte of 5,000 particles of 2,000 pixels is refused with the budget's
// one line, made on its own or within a scene's load, and so is a system
// grown within a load to as many particles; the fixtures above
// (up to 10 particles of 8 pixels) are made.
TEST_F(ParticleTest, ADefinitionAskingToFillTooMuchAreaIsRefusedAtLoad) {
    const std::function<bool()> makers[] = {
        [] { return ParticleSystem::create("huge_particles.plist") != nullptr; },
        [] {
            LoadBudget::Scope load("a scene");
            const bool made = ParticleSystem::create("huge_particles.plist") != nullptr;
            return made && !load.exceeded();
        },
    };
    for (const auto& make : makers) {
        SCOPED_TRACE(&make == &makers[0] ? "alone" : "in a load");
        LogCapture log;
        EXPECT_FALSE(make());
        std::vector<std::string> refusals;
        for (const std::string& line : log.lines()) {
            if (line.find("load budget:") != std::string::npos) refusals.push_back(line);
        }
        ASSERT_EQ(refusals.size(), 1u);
        EXPECT_NE(refusals[0].find("drawn area"), std::string::npos) << refusals[0];
    }
    // A system grown within a load is charged what its added particles fill.
    ValueMap definition = FileUtils::getInstance()->getValueMapFromFile("forever.plist");
    definition["maxParticles"] = Value(1);
    definition["startParticleSize"] = Value(2000.0f);
    LogCapture log;
    {
        LoadBudget::Scope load("a scene");
        ParticleSystemQuad* system = ParticleSystemQuad::create(definition);
        ASSERT_NE(system, nullptr);
        system->setTotalParticles(5000);
        EXPECT_EQ(system->getTotalParticles(), 1);
        EXPECT_TRUE(load.exceeded());
    }
    EXPECT_TRUE(log.contains("drawn area"));
}

// An embedded texture that inflates past the image file limit (the image
// byte limit and room for headers) is refused while inflating: a few
// kilobytes of definition never become the whole inflate limit's worth of
// memory.
TEST_F(ParticleTest, AnEmbeddedTextureStopsInflatingAtTheImageByteLimit) {
    EngineSettings::getInstance().setString(EngineSettings::kMaxImageBytes, "1048576");
    const std::string zeros(8u << 20, '\0');
    uLongf packedLength = compressBound(zeros.size());
    std::string packed(packedLength, '\0');
    ASSERT_EQ(compress2(reinterpret_cast<Bytef*>(packed.data()), &packedLength,
                        reinterpret_cast<const Bytef*>(zeros.data()), zeros.size(), 9),
              Z_OK);
    packed.resize(packedLength);
    static const char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    for (size_t i = 0; i < packed.size(); i += 3) {
        uint32_t group = static_cast<uint8_t>(packed[i]) << 16;
        if (i + 1 < packed.size()) group |= static_cast<uint8_t>(packed[i + 1]) << 8;
        if (i + 2 < packed.size()) group |= static_cast<uint8_t>(packed[i + 2]);
        text += kDigits[group >> 18 & 63];
        text += kDigits[group >> 12 & 63];
        text += i + 1 < packed.size() ? kDigits[group >> 6 & 63] : '=';
        text += i + 2 < packed.size() ? kDigits[group & 63] : '=';
    }
    ValueMap definition = FileUtils::getInstance()->getValueMapFromFile("forever.plist");
    ASSERT_FALSE(definition.empty());
    definition["textureFileName"] = Value("bomb.png");
    definition["textureImageData"] = Value(text);
    LogCapture log;
    struct Probe : ParticleSystem {};
    auto* system = new Probe();
    EXPECT_FALSE(system->initWithDefinition(definition));
    system->release();
    // The limit of an image file: the limit's pixels and room for headers.
    EXPECT_TRUE(log.contains("output larger than " + std::to_string(maxImageFileBytes()) + " bytes"));
    EngineSettings::getInstance().resetToDefaults();
}

TEST_F(ParticleTest, CountsOutsideTheRangeAreRefusedWithALogLine) {
    for (int count : {0, -1, ParticleSystem::kMaxParticles + 1, 2000000000}) {
        SCOPED_TRACE(count);
        LogCapture log;
        EXPECT_EQ(ParticleSystem::createWithTotalParticles(count), nullptr);
        EXPECT_TRUE(log.contains("Particle system: refused a particle count"));
    }
    ParticleSystem* one = ParticleSystem::createWithTotalParticles(1);
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(one->getAllocatedParticles(), 1);
}

TEST_F(ParticleTest, EmissionKeepsTheRemainderAndStopsAfterItsDuration) {
    // Rate 10, dt 0.25: 0.25 > 0.1, then 0.15 > 0.1: two particles, 0.05 kept.
    ParticleSystem* system = plainSystem(100, 10);
    ASSERT_NE(system, nullptr);
    system->update(0.25f);
    EXPECT_EQ(system->getParticleCount(), 2);
    EXPECT_NEAR(system->getEmitCounter(), 0.05f, 1e-5f);
    EXPECT_FLOAT_EQ(system->getElapsed(), 0.25f);

    // A finite duration stops in the first update past it; elapsed is clamped.
    ParticleSystem* finite = ParticleSystem::create("finite.plist");
    ASSERT_NE(finite, nullptr);
    finite->update(0.3f);
    EXPECT_TRUE(finite->isActive());
    finite->update(0.3f);
    EXPECT_FALSE(finite->isActive());
    EXPECT_FLOAT_EQ(finite->getElapsed(), 0.5f);
    EXPECT_FLOAT_EQ(finite->getEmitCounter(), 0.0f);
    const int count = finite->getParticleCount();
    finite->update(0.3f);
    EXPECT_EQ(finite->getParticleCount(), count);  // no more emission

    // Forever never stops.
    ParticleSystem* forever = ParticleSystem::create("forever.plist");
    ASSERT_NE(forever, nullptr);
    for (int i = 0; i < 40; ++i) forever->update(0.25f);
    EXPECT_TRUE(forever->isActive());
}

TEST_F(ParticleTest, ZeroNegativeOrNaNRatesEmitNothing) {
    for (float rate : {0.0f, -5.0f, std::nanf("")}) {
        SCOPED_TRACE(rate);
        ParticleSystem* system = plainSystem(10, rate);
        ASSERT_NE(system, nullptr);
        system->update(1.0f);
        EXPECT_EQ(system->getParticleCount(), 0);
        EXPECT_FLOAT_EQ(system->getElapsed(), 0.0f);
    }
}

TEST_F(ParticleTest, EndValuesOfMinusOneKeepTheStartValues) {
    ParticleSystem* sized = plainSystem(10, 100);
    ASSERT_NE(sized, nullptr);
    sized->setStartSizeVar(3);
    sized->setEndSize(ParticleSystem::START_SIZE_EQUAL_TO_END_SIZE);
    sized->update(0.05f);
    ASSERT_GT(sized->getParticleCount(), 0);
    std::vector<float> sizes;
    for (int i = 0; i < sized->getParticleCount(); ++i) sizes.push_back(sized->getParticles()[i].size);
    for (int i = 0; i < 5; ++i) sized->update(0.5f);
    for (size_t i = 0; i < sizes.size(); ++i) EXPECT_FLOAT_EQ(sized->getParticles()[i].size, sizes[i]);

    // radius.plist: min radius -1 keeps the start radius of 150.
    ParticleSystem* radius = ParticleSystem::create("radius.plist");
    ASSERT_NE(radius, nullptr);
    radius->update(0.25f);
    ASSERT_GT(radius->getParticleCount(), 0);
    for (int i = 0; i < 3; ++i) radius->update(0.2f);
    for (int i = 0; i < radius->getParticleCount(); ++i) {
        const ParticleRecord& p = radius->getParticles()[i];
        EXPECT_FLOAT_EQ(p.radius, 150.0f);
        EXPECT_NEAR(p.pos.length(), 150.0f, 1e-2f);
    }
}

TEST_F(ParticleTest, AFlippedYMirrorsEveryVerticalStep) {
    // Gravity pulls down at 100; with the flip the particle climbs.
    ParticleSystem* system = ParticleSystem::create("flipped.plist");
    ASSERT_NE(system, nullptr);
    system->setPositionType(ParticleSystem::PositionType::GROUPED);
    system->update(0.15f);
    ASSERT_EQ(system->getParticleCount(), 1);
    system->update(0.5f);
    EXPECT_GT(system->getParticles()[0].pos.y, 0.0f);
}

TEST_F(ParticleTest, ResetLetsEveryParticleDieInTheNextUpdate) {
    ParticleSystem* system = plainSystem(5, 100);
    ASSERT_NE(system, nullptr);
    system->update(0.1f);
    ASSERT_TRUE(system->isFull());
    const float counter = system->getEmitCounter();
    system->resetSystem();
    system->update(0.01f);
    EXPECT_EQ(system->getParticleCount(), 0);
    EXPECT_FLOAT_EQ(system->getEmitCounter(), counter);
    system->update(0.01f);
    EXPECT_GT(system->getParticleCount(), 0);
}

TEST_F(ParticleTest, DeadParticlesAreReplacedByTheLastLivingOne) {
    // Lives of 0.1 to 1.0 seconds; after half a second exactly the particles
    // that had more left are alive, packed at the front.
    ParticleSystem* system = plainSystem(8, 1000, 0.55f);
    ASSERT_NE(system, nullptr);
    system->setLifeVar(0.45f);
    system->update(0.0095f);
    ASSERT_EQ(system->getParticleCount(), 8);
    std::vector<float> expected;
    for (int i = 0; i < 8; ++i) {
        const float left = system->getParticles()[i].timeToLive - 0.5f;
        if (left > 0) expected.push_back(left);
    }
    ASSERT_LT(expected.size(), 8u);
    ASSERT_GT(expected.size(), 0u);
    system->setEmissionRate(0);
    system->update(0.5f);
    std::vector<float> living;
    for (int i = 0; i < system->getParticleCount(); ++i) living.push_back(system->getParticles()[i].timeToLive);
    std::sort(expected.begin(), expected.end());
    std::sort(living.begin(), living.end());
    EXPECT_EQ(living, expected);
}

TEST_F(ParticleTest, TheSameSeedGivesTheSameParticles) {
    auto run = [](uint32_t seed) {
        ParticleSystem::setRandomSeed(seed);
        ParticleSystem* system = ParticleSystem::create("forever.plist");
        std::vector<float> values;
        if (!system) return values;
        system->setPosVar(Vec2(20, 20));
        system->setSpeedVar(5);
        for (int i = 0; i < 10; ++i) system->update(0.1f);
        for (int i = 0; i < system->getParticleCount(); ++i) {
            const ParticleRecord& p = system->getParticles()[i];
            values.insert(values.end(), {p.pos.x, p.pos.y, p.color.r, p.size});
        }
        return values;
    };
    const std::vector<float> first = run(7);
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(run(7), first);
    EXPECT_NE(run(8), first);
}

TEST_F(ParticleTest, RandomSpreadStaysWithinMinusOneToOne) {
    float low = 1, high = -1;
    for (int i = 0; i < 10000; ++i) {
        float r = ParticleSystem::randomMinus1To1();
        low = std::min(low, r);
        high = std::max(high, r);
    }
    EXPECT_GE(low, -1.0f);
    EXPECT_LT(high, 1.0f);
    EXPECT_LT(low, -0.99f);
    EXPECT_GT(high, 0.99f);
}

TEST_F(ParticleTest, AutoRemoveTakesTheFinishedSystemFromItsParent) {
    RefPtr<Node> parent(Node::create());
    ParticleSystem* system = plainSystem(2, 100, 0.1f);
    ASSERT_NE(system, nullptr);
    system->setDuration(0.01f);
    system->setAutoRemoveOnFinish(true);
    parent->addChild(system);
    system->update(0.025f);
    EXPECT_EQ(system->getParticleCount(), 2);
    EXPECT_FALSE(system->isActive());
    system->update(0.2f);
    EXPECT_EQ(parent->getChildrenCount(), 0);
}

TEST_F(ParticleTest, TotalParticlesStayWithinTheAllocatedRecords) {
    ParticleSystem* system = plainSystem(4, 1000);
    ASSERT_NE(system, nullptr);
    system->setTotalParticles(1000);
    EXPECT_EQ(system->getTotalParticles(), 4);
    system->update(1.0f);
    EXPECT_EQ(system->getParticleCount(), 4);
}

}  // namespace
}  // namespace ge::test
