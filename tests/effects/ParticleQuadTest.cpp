/*
 * Checks the quads that particle systems write, first for systems that draw themselves and then
 * for systems sharing one batch node's atlas. Tests build motionless systems, advance them by hand
 * with small time steps, and then read either the quad data directly or the pixels and counters
 * left by a render. Emission rate times step length gives the number of particles, so the steps
 * are chosen to give known counts. The batch tests rely on each child owning a consecutive run of
 * atlas quads as long as its total, whether or not its particles are alive.
 */
#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <cstdint>
#include <string>
#include <vector>

#include "EngineTest.h"
#include "ResourceRoot.h"
#include "TestPaths.h"
#include "TestSupport.h"
#include "core/Director.h"
#include "core/RefPtr.h"
#include "core/math/Mat4.h"
#include "effects/ParticleBatchNode.h"
#include "effects/ParticleSystemQuad.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureAtlas.h"

namespace ge::test {
namespace {

// Every byte is 255, so the texture is opaque white and a drawn quad shows the particle's own
// colour. The caller owns the texture through the returned pointer.
RefPtr<Texture2D> whiteTexture(int size) {
    std::vector<uint8_t> pixels(static_cast<size_t>(size * size * 4), 255);
    auto texture = RefPtr<Texture2D>::adopt(new Texture2D());
    texture->initWithData(pixels.data(), static_cast<ssize_t>(pixels.size()), PixelFormat::RGBA8888, size, size,
                          Size(static_cast<float>(size), static_cast<float>(size)));
    return texture;
}

// A 64 x 64 surface with one unit per pixel, a renderer, and systems whose
// particles stand still where they are born.
class ParticleQuad : public GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        setLogToStdout(false);
        ParticleSystem::setRandomSeed(99);
        Mat4 projection;
        Mat4::createOrthographicOffCenter(0, 64, 0, 64, -1024, 1024, &projection);
        // The draw calls below pass only the node's own transform, so the projection has to be in
        // place on the Director's stack before anything is rendered.
        Director::getInstance()->loadMatrix(Director::MATRIX_STACK_PROJECTION, projection);
        renderer.initGLView();
        glViewport(0, 0, 64, 64);
    }
    void TearDown() override { resetEngine(); }

    // A life of 100 seconds far outlasts the steps the tests take, and equal start and end values
    // keep size and colour constant, so age does not alter a quad. Returns null when the system
    // cannot be created; callers check for it.
    ParticleSystemQuad* still(int count, float rate, float size = 10) {
        ParticleSystemQuad* system = ParticleSystemQuad::createWithTotalParticles(count);
        if (!system) return nullptr;
        system->setDuration(ParticleSystem::DURATION_INFINITY);
        system->setEmissionRate(rate);
        system->setLife(100);
        system->setStartColor(Color4F(1, 1, 1, 1));
        system->setEndColor(Color4F(1, 1, 1, 1));
        system->setStartSize(size);
        system->setEndSize(size);
        system->setPositionType(ParticleSystem::PositionType::GROUPED);
        return system;
    }
    // Drawing only queues commands and render() carries them out, so the counters are cleared
    // before and read after both. They keep their values until the next clear, which lets a test
    // read the vertex count afterwards.
    int64_t drawnBatches(Node* node) {
        renderer.clearDrawStats();
        node->draw(&renderer, node->getNodeToParentTransform(), 0);
        renderer.render();
        return renderer.getDrawnBatches();
    }
    // Clears to opaque black first, so that nothing from an earlier frame can enter the
    // comparison, and returns the 64 x 64 RGBA pixels.
    std::vector<uint8_t> frame(Node* node) {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        node->draw(&renderer, node->getNodeToParentTransform(), 0);
        renderer.render();
        std::vector<uint8_t> pixels(64 * 64 * 4);
        glReadPixels(0, 0, 64, 64, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    }

    Renderer renderer;
};

TEST_F(ParticleQuad, CornersFollowSizePositionAndRotation) {
    ParticleSystemQuad* system = still(1, 1000);
    ASSERT_NE(system, nullptr);
    system->setSourcePosition(Vec2(100, 50));
    // 1000 a second for 0.002 seconds would make two particles, but the total of one caps it. With
    // size 10 the corners lie 5 from the centre (100, 50), hence 95 to 105 and 45 to 55.
    system->update(0.002f);
    ASSERT_EQ(system->getParticleCount(), 1);
    const V3F_C4B_T2F_Quad& q = system->getQuads()[0];
    EXPECT_EQ(Vec2(q.bl.vertices.x, q.bl.vertices.y), Vec2(95, 45));
    EXPECT_EQ(Vec2(q.br.vertices.x, q.br.vertices.y), Vec2(105, 45));
    EXPECT_EQ(Vec2(q.tl.vertices.x, q.tl.vertices.y), Vec2(95, 55));
    EXPECT_EQ(Vec2(q.tr.vertices.x, q.tr.vertices.y), Vec2(105, 55));
    EXPECT_EQ(q.tl.colors, Color4B(255, 255, 255, 255));

    // Rotation 90 moves each corner one place clockwise.
    ParticleSystemQuad* turned = still(1, 1000);
    ASSERT_NE(turned, nullptr);
    turned->setSourcePosition(Vec2(100, 50));
    // Start and end spin are equal, so the angle is 90 whatever the particle's age. The
    // bottom-left offset (-5, -5) turns clockwise to (-5, 5), which is (95, 55).
    turned->setStartSpin(90);
    turned->setEndSpin(90);
    turned->update(0.002f);
    const V3F_C4B_T2F_Quad& t = turned->getQuads()[0];
    auto near = [](const V3F_C4B_T2F& v, float x, float y) {
        EXPECT_NEAR(v.vertices.x, x, 1e-3f);
        EXPECT_NEAR(v.vertices.y, y, 1e-3f);
    };
    near(t.bl, 95, 55);   // was top-left
    near(t.tl, 105, 55);  // was top-right
    near(t.tr, 105, 45);  // was bottom-right
    near(t.br, 95, 45);   // was bottom-left
}

TEST_F(ParticleQuad, TextureCoordinatesComeFromTheRectangle) {
    RefPtr<Texture2D> texture = whiteTexture(32);
    ParticleSystemQuad* system = still(3, 10);
    ASSERT_NE(system, nullptr);
    system->setTextureWithRect(texture.get(), Rect(0, 0, 16, 16));
    // No update has run, so the coordinates must be present in all the slots before a particle
    // uses them. The 16-pixel rectangle on a 32-pixel texture ends at 16 / 32 = 0.5, and v grows
    // from the top corners to the bottom ones.
    for (int i = 0; i < 3; ++i) {
        const V3F_C4B_T2F_Quad& q = system->getQuads()[i];
        EXPECT_FLOAT_EQ(q.tl.texCoords.u, 0.0f);
        EXPECT_FLOAT_EQ(q.tl.texCoords.v, 0.0f);
        EXPECT_FLOAT_EQ(q.br.texCoords.u, 0.5f);
        EXPECT_FLOAT_EQ(q.br.texCoords.v, 0.5f);
        EXPECT_FLOAT_EQ(q.bl.texCoords.v, 0.5f);
        EXPECT_FLOAT_EQ(q.tr.texCoords.u, 0.5f);
    }
    // The same texture again: only the coordinates change.
    system->setTexture(texture.get());
    // setTexture uses the whole texture, so the right edge moves from 0.5 to 1.
    EXPECT_FLOAT_EQ(system->getQuads()[0].br.texCoords.u, 1.0f);
    EXPECT_EQ(system->getTexture(), texture.get());
}

TEST_F(ParticleQuad, OneCommandWhileParticlesLiveAndNoneOtherwise) {
    RefPtr<Texture2D> texture = whiteTexture(8);
    ParticleSystemQuad* system = still(4, 1000);
    ASSERT_NE(system, nullptr);
    system->setTexture(texture.get());
    system->setSourcePosition(Vec2(32, 32));
    EXPECT_EQ(drawnBatches(system), 0);  // nothing written yet
    // 3.5 particles' worth of time yields three, and the half left over keeps rounding from
    // changing the count.
    system->update(0.0035f);
    ASSERT_EQ(system->getParticleCount(), 3);
    EXPECT_EQ(drawnBatches(system), 1);
    // Each quad is drawn as two triangles, six vertices.
    EXPECT_EQ(renderer.getDrawnVertices(), 3 * 6);
    // With a life of 100 the particles would not die of age here; the reset ends them, and the
    // rate of 0 keeps the update from replacing them.
    system->resetSystem();
    system->setEmissionRate(0);
    system->update(0.01f);
    EXPECT_EQ(drawnBatches(system), 0);
}

TEST_F(ParticleQuad, TheSameSeedDrawsTheSameFrame) {
    RefPtr<Texture2D> texture = whiteTexture(8);
    auto run = [&](uint32_t seed) {
        // The seed is set before the system emits anything, so both runs draw the same sequence of
        // random numbers. Five steps of 0.02 at 200 a second make about 20 particles, below the
        // total of 30.
        ParticleSystem::setRandomSeed(seed);
        ParticleSystemQuad* system = still(30, 200, 6);
        if (!system) return std::vector<uint8_t>();
        system->setTexture(texture.get());
        system->setSourcePosition(Vec2(32, 32));
        system->setPosVar(Vec2(24, 24));
        system->setStartColorVar(Color4F(0.5f, 0.5f, 0.5f, 0));
        system->setStartSpinVar(45);
        for (int i = 0; i < 5; ++i) system->update(0.02f);
        return frame(system);
    };
    const std::vector<uint8_t> first = run(5);
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(run(5), first);
    // A different seed must change the picture; otherwise two blank frames would also pass the
    // equality above.
    EXPECT_NE(run(6), first);
}

TEST_F(ParticleQuad, TotalParticlesShrinkInPlaceAndGrowEmpty) {
    ParticleSystemQuad* system = still(10, 1000);
    ASSERT_NE(system, nullptr);
    system->update(0.005f);
    ASSERT_GT(system->getParticleCount(), 0);
    // Shrinking keeps the storage for 10. Growing past it to 40 allocates anew and drops the live
    // particles.
    system->setTotalParticles(5);
    EXPECT_EQ(system->getTotalParticles(), 5);
    EXPECT_EQ(system->getAllocatedParticles(), 10);
    system->setTotalParticles(40);
    EXPECT_EQ(system->getAllocatedParticles(), 40);
    EXPECT_EQ(system->getParticleCount(), 0);
    system->setEmissionRate(1000);
    // 0.1 seconds at 1000 a second asks for 100 particles, and the new total stops it at 40.
    system->update(0.1f);
    EXPECT_EQ(system->getParticleCount(), 40);
    LogCapture log;
    // One above the limit is refused whole, not clamped: the total stays at 40 and a line is
    // logged.
    system->setTotalParticles(ParticleSystem::kMaxParticles + 1);
    EXPECT_EQ(system->getTotalParticles(), 40);
    EXPECT_TRUE(log.contains("Particle system: refused a particle count"));
}

TEST_F(ParticleQuad, DescriptionNamesTagAndTotal) {
    ParticleSystemQuad* system = still(7, 1);
    ASSERT_NE(system, nullptr);
    system->setTag(3);
    EXPECT_EQ(system->getDescription(), "<ParticleSystemQuad | Tag = 3, Total Particles = 7>");
}

// --- batch node -------------------------------------------------------------------------

class ParticleBatch : public ParticleQuad {
protected:
    void SetUp() override {
        ParticleQuad::SetUp();
        texture = whiteTexture(8);
        // The capacity of 500 is what the capacity test fills exactly with two children of 250.
        batch = ParticleBatchNode::createWithTexture(texture.get(), 500);
        ASSERT_NE(batch, nullptr);
    }
    // The rate is 0, so a child has no particles until a test raises it, yet it still takes up its
    // full count in the atlas. It gets the batch's texture because one batch draws with one
    // texture.
    ParticleSystemQuad* child(int count) {
        ParticleSystemQuad* system = still(count, 0);
        if (system) system->setTexture(texture.get());
        return system;
    }
    // Lists the first quad of each child's run in child order. The cast holds because the tests
    // add only particle systems to the batch.
    std::vector<int> atlasIndices() const {
        std::vector<int> indices;
        for (Node* node : batch->getChildren()) indices.push_back(static_cast<ParticleSystem*>(node)->getAtlasIndex());
        return indices;
    }

    RefPtr<Texture2D> texture;
    RefPtr<ParticleBatchNode> batch;
};

TEST_F(ParticleBatch, CapacityGrowsToTheExactSizeWithALogLine) {
    LogCapture log;
    batch->addChild(child(250));
    batch->addChild(child(250));
    EXPECT_EQ(batch->getTextureAtlas()->getCapacity(), 500);
    EXPECT_TRUE(log.lines().empty());
    // 500 + 100 is 600, and the atlas grows to just that, with no spare room. The runs start at
    // the sums of the counts before them: 0, 250 and 500.
    batch->addChild(child(100));
    EXPECT_EQ(batch->getTextureAtlas()->getCapacity(), 600);
    EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), 600);
    EXPECT_TRUE(log.contains("ge: ParticleBatchNode: resizing TextureAtlas capacity from [500] to [600]."));
    EXPECT_EQ(atlasIndices(), (std::vector<int>{0, 250, 500}));
}

TEST_F(ParticleBatch, ZOrderPlacesRunsAndMovesQuads) {
    ParticleSystemQuad* a = child(100);
    ParticleSystemQuad* b = child(100);
    batch->addChild(a, 0);
    batch->addChild(b, 2);
    // Mark b's run so the move can be seen.
    batch->getTextureAtlas()->getQuads()[100].tl.vertices.x = 7;
    ParticleSystemQuad* middle = child(100);
    // The new run goes in at 100 to 199 and pushes b's to 200 to 299; the mark must move with it
    // from quad 100 to quad 200.
    batch->addChild(middle, 1);
    EXPECT_EQ(b->getAtlasIndex(), 200);
    EXPECT_EQ(batch->getTextureAtlas()->getQuads()[200].tl.vertices.x, 7);
    EXPECT_EQ(middle->getAtlasIndex(), 100);

    // Equal z keeps the order of insertion.
    ParticleSystemQuad* late = child(10);
    batch->addChild(late, 2);
    EXPECT_EQ(batch->getChildren().back(), late);

    // Reordering to the same z changes nothing; a to z 5 goes last.
    batch->reorderChild(a, 0);
    EXPECT_EQ(batch->getChildren().front(), a);
    // The order becomes middle, b, late, a. With 100, 100 and 10 quads ahead of it, a starts at
    // 210, and b moves back from 200 to 100.
    batch->reorderChild(a, 5);
    EXPECT_EQ(batch->getChildren().back(), a);
    EXPECT_EQ(atlasIndices(), (std::vector<int>{0, 100, 200, 210}));
    EXPECT_EQ(batch->getTextureAtlas()->getQuads()[100].tl.vertices.x, 7);  // b's run followed b
}

TEST_F(ParticleBatch, RemovalMovesLaterRunsDownAndBlanksTheFreedSlots) {
    ParticleSystemQuad* a = child(100);
    ParticleSystemQuad* b = child(100);
    batch->addChild(a);
    batch->addChild(b);
    // Marks the first and last quads of b's run. After the move the first must be at 0, while 199,
    // now past the end, must read 0 rather than the old 9.
    batch->getTextureAtlas()->getQuads()[100].tl.vertices.x = 7;
    batch->getTextureAtlas()->getQuads()[199].tl.vertices.x = 9;
    // Removal gives up the batch's hold on the system, and the test still reads it afterwards.
    RefPtr<ParticleSystemQuad> keep(a);
    batch->removeChild(a, true);
    EXPECT_EQ(b->getAtlasIndex(), 0);
    EXPECT_EQ(batch->getTextureAtlas()->getQuads()[0].tl.vertices.x, 7);
    EXPECT_EQ(batch->getTextureAtlas()->getQuads()[199].tl.vertices.x, 0);
    EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), 100);
    // The removed system draws itself again.
    EXPECT_EQ(a->getBatchNode(), nullptr);
    ASSERT_NE(a->getQuads(), nullptr);
    // Out-of-range indices are refused.
    LogCapture log;
    // One child is left, so index 5 is past the end; the two particle indices lie outside the
    // atlas. Each call logs one line and changes nothing.
    batch->removeChildAtIndex(5, true);
    batch->disableParticle(-1);
    batch->disableParticle(100000);
    EXPECT_EQ(batch->getChildrenCount(), 1);
    EXPECT_EQ(log.lines().size(), 3u);
}

TEST_F(ParticleBatch, ChildrenWriteIntoTheAtlasAndDrawInOneCommand) {
    ParticleSystemQuad* a = child(5);
    ParticleSystemQuad* b = child(5);
    batch->addChild(a);
    batch->addChild(b);
    a->setSourcePosition(Vec2(10, 10));
    b->setSourcePosition(Vec2(40, 40));
    for (ParticleSystemQuad* system : {a, b}) {
        system->setEmissionRate(1000);
        // The children are already in the batch, so the update writes into its atlas. 2.5
        // particles' worth of time makes two each, and b's first quad is number 5, after a's five.
        system->update(0.0025f);
    }
    ASSERT_EQ(b->getParticleCount(), 2);
    const V3F_C4B_T2F_Quad& q = batch->getTextureAtlas()->getQuads()[5];
    EXPECT_EQ(Vec2(q.bl.vertices.x, q.bl.vertices.y), Vec2(35, 35));
    // Visiting the batch draws both children from the atlas, with no quad
    // command of their own.
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    renderer.clearDrawStats();
    batch->visit(&renderer, Mat4::IDENTITY, 0);
    renderer.render();
    // The batch's own command is not part of this counter, so 0 shows that neither child queued a
    // quad command. The pixels then show that both were drawn: the squares cover 5 to 15 and 35 to
    // 45, and (25, 25) lies between them.
    EXPECT_EQ(renderer.getDrawnBatches(), 0);
    EXPECT_EQ(gl.pixel(10, 10)[0], 255);
    EXPECT_EQ(gl.pixel(40, 40)[0], 255);
    EXPECT_EQ(gl.pixel(25, 25)[0], 0);

    // A dying particle's quad is cleared in the atlas.
    b->setLife(0.001f);
    b->resetSystem();
    b->setEmissionRate(0);
    // Nothing is emitted after the reset, so the slot that held 35 must be zeroed, or the batch
    // would go on drawing a dead particle.
    b->update(0.01f);
    EXPECT_EQ(b->getParticleCount(), 0);
    EXPECT_EQ(batch->getTextureAtlas()->getQuads()[5].bl.vertices.x, 0);

    // A batched system keeps its total.
    LogCapture log;
    // Its run in the shared atlas is five quads long, so a total of 50 is refused with a log line.
    b->setTotalParticles(50);
    EXPECT_EQ(b->getTotalParticles(), 5);
    EXPECT_FALSE(log.lines().empty());
}

}  // namespace
}  // namespace ge::test
