// Colour and gradient layers drawn on Mesa and read back; the multiplex.
#include <GLES2/gl2.h>

#include "GLTestContext.h"
#include "SceneLayersSupport.h"
#include "TestSupport.h"
#include "renderer/GLProgram.h"
#include "renderer/Renderer.h"
#include "scene/Layer.h"

namespace layertest {
namespace {

using ge::Color4B;
using ge::LayerColor;
using ge::LayerGradient;
using ge::test::RGBA;

class LayerDrawTest : public DirectorTest {
protected:
    // The `gl` member already exists when this runs, because gtest builds the fixture object
    // before it calls SetUp, and it is destroyed only after TearDown. The context therefore
    // outlasts the whole of the director's set-up and tear-down.
    void SetUp() override {
        DirectorTest::SetUp();
        // A fatal failure here leaves SetUp at once and gtest skips the test body, so no test
        // reaches drawFrame while `renderer` is still null.
        ASSERT_TRUE(gl.ok()) << gl.error();
        // A 2D window of the surface's size: points are pixels.
        ge::Mat4 projection;
        ge::Mat4::createOrthographicOffCenter(0, 128, 0, 64, -1024, 1024, &projection);
        director->loadMatrix(ge::Director::MATRIX_STACK_PROJECTION, projection);
        renderer = director->getRenderer();
        renderer->initGLView();
    }
    // Clears to transparent black, draws the node's tree and flushes.
    void drawFrame(ge::Node* node) {
        glViewport(0, 0, gl.width(), gl.height());
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        // Resetting the counters for each frame makes the batch and vertex counts a test reads
        // belong to this one draw.
        renderer->clearDrawStats();
        // The layer is visited directly as the root, without a scene above it, so the identity
        // parent transform and the dirty flag are passed by hand.
        node->visit(renderer, ge::Mat4::IDENTITY, ge::Node::FLAGS_TRANSFORM_DIRTY);
        renderer->render();
    }
    // Compares channel by channel. The default tolerance absorbs rounding to 8 bits; tests pass 0
    // for pixels that nothing may have touched or whose value must be exact.
    static void expectNear(const RGBA& actual, const RGBA& expected, int tolerance = 2) {
        for (int i = 0; i < 4; ++i) {
            EXPECT_NEAR(actual[i], expected[i], tolerance) << "channel " << i;
        }
    }

    ge::test::GLTestContext gl{128, 64};
    ge::Renderer* renderer = nullptr;
};

TEST_F(LayerDrawTest, AColourLayerBlendsItsRectangleOverTheFrame) {
    LayerColor* layer = LayerColor::create(Color4B(255, 0, 0, 128), 100, 50);
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->getBlendFunc(), ge::BlendFunc::ALPHA_NON_PREMULTIPLIED);
    EXPECT_EQ(layer->getContentSize(), ge::Size(100, 50));
    EXPECT_EQ(layer->getDescription(), "<LayerColor | Tag = -1>");

    // The layer has no position yet, so it covers x 0 to 100 and y 0 to 50 from the lower left
    // corner. Pixels (1, 1) and (98, 48) lie just inside, while x = 101 and y = 51 lie just
    // outside.
    drawFrame(layer);
    // Source-alpha blending onto transparent black: red × 0.5, alpha 0.5 × 0.5.
    expectNear(gl.pixel(1, 1), {128, 0, 0, 64});
    expectNear(gl.pixel(98, 48), {128, 0, 0, 64});
    expectNear(gl.pixel(101, 10), {0, 0, 0, 0}, 0);
    expectNear(gl.pixel(10, 51), {0, 0, 0, 0}, 0);
    EXPECT_EQ(renderer->getDrawnBatches(), 1);
    EXPECT_EQ(renderer->getDrawnVertices(), 4);

    // Moving and resizing move the rectangle; opacity changes its colour.
    layer->setPosition(20, 10);
    // At position (20, 10) the new size covers x 20 to 50 and y 10 to 30. The samples sit inside
    // two opposite corners and just past the left and right edges.
    layer->changeWidthAndHeight(30, 20);
    layer->setOpacity(255);
    drawFrame(layer);
    // With opacity 255 the source factor is 1, so red and alpha arrive unreduced; the alpha of 128
    // given at creation no longer counts.
    expectNear(gl.pixel(21, 11), {255, 0, 0, 255});
    expectNear(gl.pixel(48, 28), {255, 0, 0, 255});
    expectNear(gl.pixel(19, 11), {0, 0, 0, 0}, 0);
    expectNear(gl.pixel(51, 11), {0, 0, 0, 0}, 0);
}

TEST_F(LayerDrawTest, AHorizontalGradientRunsFromStartOnTheLeftToEndOnTheRight) {
    LayerGradient* layer = LayerGradient::create(Color4B(255, 0, 0, 255), Color4B(0, 0, 255, 255), ge::Vec2(1, 0));
    ASSERT_NE(layer, nullptr);
    layer->changeWidthAndHeight(128, 64);
    drawFrame(layer);
    expectNear(gl.pixel(0, 32), {255, 0, 0, 255}, 3);
    expectNear(gl.pixel(127, 32), {0, 0, 255, 255}, 3);
    // The centre of pixel 64 lies at 64.5 / 128 = 0.504 of the width, giving red 255 × 0.496 ≈
    // 126.5 and blue ≈ 128.5. Rows 5 and 60 must agree, since this vector has no vertical part.
    expectNear(gl.pixel(64, 5), {127, 0, 128, 255}, 3);
    expectNear(gl.pixel(64, 60), {127, 0, 128, 255}, 3);
}

TEST_F(LayerDrawTest, TheDefaultGradientRunsFromTopToBottomAndAZeroVectorIsFlat) {
    LayerGradient* layer = LayerGradient::create(Color4B(0, 255, 0, 255), Color4B(0, 0, 0, 255));
    EXPECT_EQ(layer->getVector(), ge::Vec2(0, -1));
    layer->changeWidthAndHeight(128, 64);
    drawFrame(layer);
    // Rows count upwards from the bottom, so 63 is the top one. Its centre is half a pixel short
    // of the edge: 255 × 63.5 / 64 ≈ 253, hence the tolerance of 4.
    expectNear(gl.pixel(64, 63), {0, 255, 0, 255}, 4);  // top: start
    expectNear(gl.pixel(64, 0), {0, 0, 0, 255}, 4);     // bottom: end

    // A zero vector gives no direction to blend along, and the whole layer takes the start colour,
    // exactly.
    layer->setVector(ge::Vec2(0, 0));
    drawFrame(layer);
    expectNear(gl.pixel(64, 63), {0, 255, 0, 255}, 0);
    expectNear(gl.pixel(64, 0), {0, 255, 0, 255}, 0);
}

TEST_F(LayerDrawTest, StartOpacityFadesTheStartEdgeScaledByTheLayersOpacity) {
    LayerGradient* layer = LayerGradient::create(Color4B(255, 255, 255, 255), Color4B(255, 255, 255, 255),
                                                 ge::Vec2(1, 0));
    layer->changeWidthAndHeight(128, 64);
    // Through the blend interface: write the colours as they are.
    static_cast<ge::BlendProtocol*>(layer)->setBlendFunc({GL_ONE, GL_ZERO});
    // The two opacities multiply: the start edge gets 0 × 128 / 255 = 0 and the end edge 255 × 128
    // / 255 = 128.
    layer->setStartOpacity(0);
    layer->setOpacity(128);
    drawFrame(layer);
    EXPECT_LE(gl.pixel(0, 32)[3], 3);
    EXPECT_NEAR(gl.pixel(127, 32)[3], 128, 3);
    // The getters return the values as they were set, not scaled by the layer's opacity of 128.
    EXPECT_EQ(layer->getStartOpacity(), 0);
    EXPECT_EQ(layer->getEndOpacity(), 255);
}

using LayerMultiplexTest = DirectorTest;

TEST_F(LayerMultiplexTest, ShowsOneLayerAtATime) {
    ge::Layer* first = ge::Layer::create();
    ge::Layer* second = ge::Layer::create();
    ge::LayerMultiplex* multiplex = ge::LayerMultiplex::createWithArray({first, second});
    ASSERT_NE(multiplex, nullptr);
    ASSERT_EQ(multiplex->getChildrenCount(), 1);
    EXPECT_EQ(multiplex->getChildren().at(0), first);
    // The number counts attached children, so it is 1 although the multiplex was given two layers.
    EXPECT_EQ(multiplex->getDescription(), "<LayerMultiplex | Tag = -1, Layers = 1");

    multiplex->switchTo(1);
    ASSERT_EQ(multiplex->getChildrenCount(), 1);
    EXPECT_EQ(multiplex->getChildren().at(0), second);
    EXPECT_EQ(first->getParent(), nullptr);

    ge::test::LogCapture log;
    // Valid indices are 0 and 1. One past the end and a negative index are each refused with one
    // log line, and the shown layer stays.
    multiplex->switchTo(2);
    multiplex->switchTo(-1);
    EXPECT_EQ(multiplex->getChildren().at(0), second);
    EXPECT_EQ(log.lines().size(), 2u);

    // An empty list has no layer to show first, so creation fails.
    EXPECT_EQ(ge::LayerMultiplex::createWithArray({}), nullptr);
}

TEST_F(LayerMultiplexTest, SwitchToAndReleaseMeLetsGoOfTheOldLayer) {
    ge::Layer* first = ge::Layer::create();
    ge::Layer* second = ge::Layer::create();
    first->retain();  // the test's own hold, to see what the multiplex keeps
    ge::LayerMultiplex* multiplex = ge::LayerMultiplex::createWithArray({first, second});
    multiplex->retain();
    // Emptying the pool drops the pending autorelease references, which leaves only lasting holds
    // in the count below. The multiplex survives because of the retain above.
    ge::PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(first->getReferenceCount(), 3u);  // test, list, child

    multiplex->switchToAndReleaseMe(1);
    // Both the list's and the child's reference are gone, 3 - 2 = 1, which leaves the test's own.
    EXPECT_EQ(first->getReferenceCount(), 1u);
    EXPECT_EQ(multiplex->getChildren().at(0), second);

    // Its slot is empty now: switching back is refused.
    ge::test::LogCapture log;
    multiplex->switchTo(0);
    EXPECT_EQ(multiplex->getChildren().at(0), second);
    EXPECT_FALSE(log.lines().empty());
    first->release();
    multiplex->release();
}

TEST_F(LayerMultiplexTest, FreeingTheMultiplexCleansUpHiddenLayers) {
    Journal journal;
    auto* hidden = new ge::Layer();
    hidden->init();
    ge::Layer* shown = ge::Layer::create();
    hidden->autorelease();
    // The mark hangs below a layer that is never attached as a child, so ordinary cleanup of
    // children would not reach it.
    JournalNode* mark = JournalNode::create("hiddenChild", &journal);
    hidden->addChild(mark);
    ge::LayerMultiplex* multiplex = ge::LayerMultiplex::createWithArray({shown, hidden});
    multiplex->retain();
    ge::PoolManager::getInstance()->getCurrentPool()->clear();
    // After the pool is emptied this is the last reference to the multiplex, so the release
    // destroys it.
    multiplex->release();
    EXPECT_EQ(journal, (Journal{"hiddenChild:cleanup"}));
}

}  // namespace
}  // namespace layertest
