// Stencil and scissor clipping, drawn on Mesa and read back.
#include <string>
#include <vector>

#include "DrawingTestSupport.h"
#include "RecordingNode.h"
#include "renderer/CustomCommand.h"
#include "renderer/Texture2D.h"
#include "scene/ClippingNode.h"
#include "scene/ClippingRectangleNode.h"
#include "scene/DrawNode.h"
#include "scene/Layer.h"
#include "scene/Sprite.h"

namespace drawtest {
namespace {

using ge::ClippingNode;
using ge::ClippingRectangleNode;
using ge::Color4B;
using ge::Color4F;
using ge::Rect;
using ge::Vec2;

const RGBA kRedPixel{255, 0, 0, 255};
const RGBA kNone{0, 0, 0, 0};

// An opaque red layer over the whole 128 x 64 frame.
ge::LayerColor* redLayer() { return ge::LayerColor::create(Color4B(255, 0, 0, 255), 128, 64); }

// A stencil shape: a green rectangle (green must never reach the frame).
ge::DrawNode* stencilRect(Vec2 from, Vec2 to) {
    ge::DrawNode* node = ge::DrawNode::create();
    node->drawSolidRect(from, to, Color4F(0, 1, 0, 1));
    return node;
}

// Writes the stencil state GL has when its command runs.
class StencilProbe : public ge::Node {
public:
    static StencilProbe* create(const std::string& label, std::vector<std::string>* journal) {
        auto* probe = new StencilProbe();
        probe->_label = label;
        probe->_journal = journal;
        probe->autorelease();
        return probe;
    }
    void draw(ge::Renderer* renderer, const ge::Mat4&, uint32_t) override {
        _command.init(_globalZOrder);
        _command.func = [this] {
            GLint writeMask = 0, valueMask = 0, ref = 0, func = 0;
            glGetIntegerv(GL_STENCIL_WRITEMASK, &writeMask);
            glGetIntegerv(GL_STENCIL_VALUE_MASK, &valueMask);
            glGetIntegerv(GL_STENCIL_REF, &ref);
            glGetIntegerv(GL_STENCIL_FUNC, &func);
            const bool test = glIsEnabled(GL_STENCIL_TEST);
            _journal->push_back(_label + ": test " + (test ? "on" : "off") + " write " +
                                std::to_string(writeMask & 0xFF) + " value " + std::to_string(valueMask & 0xFF) +
                                " ref " + std::to_string(ref) + (func == GL_EQUAL ? " equal" : ""));
        };
        renderer->addCommand(&_command, this);
    }

private:
    std::string _label;
    std::vector<std::string>* _journal = nullptr;
    ge::CustomCommand _command;
};

using ClippingNodeTest = DrawingTest;

TEST_F(ClippingNodeTest, ChildrenShowOnlyWhereTheStencilDrew) {
    ClippingNode* clip = ClippingNode::create(stencilRect({20, 10}, {60, 50}));
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->getAlphaThreshold(), 1.0f);
    EXPECT_FALSE(clip->isInverted());
    clip->addChild(redLayer());
    drawFrame(clip);
    expectNear(gl.pixel(40, 30), kRedPixel, 0);
    expectNear(gl.pixel(21, 11), kRedPixel, 0);
    expectNear(gl.pixel(18, 30), kNone, 0);
    expectNear(gl.pixel(61, 30), kNone, 0);
    expectNear(gl.pixel(100, 55), kNone, 0);

    // Inverted: everywhere except where the stencil drew.
    clip->setInverted(true);
    drawFrame(clip);
    expectNear(gl.pixel(40, 30), kNone, 0);
    expectNear(gl.pixel(18, 30), kRedPixel, 0);
    expectNear(gl.pixel(100, 55), kRedPixel, 0);
    EXPECT_FALSE(glIsEnabled(GL_STENCIL_TEST));
}

TEST_F(ClippingNodeTest, WithoutChildrenNothingIsDrawnNotEvenTheStencil) {
    ClippingNode* clip = ClippingNode::create(stencilRect({20, 10}, {60, 50}));
    drawFrame(clip);
    EXPECT_EQ(renderer->getDrawnBatches(), 0);
    expectNear(gl.pixel(40, 30), kNone, 0);
}

TEST_F(ClippingNodeTest, NestedNodesTakeTheNextStencilBitAndTestAllOuterBits) {
    std::vector<std::string> journal;
    ClippingNode* outer = ClippingNode::create(stencilRect({0, 0}, {64, 64}));
    ClippingNode* inner = ClippingNode::create(stencilRect({32, 0}, {128, 32}));
    ge::Node* root = ge::Node::create();
    root->addChild(outer);
    root->addChild(StencilProbe::create("after", &journal));
    outer->addChild(StencilProbe::create("outer child", &journal));
    outer->addChild(inner);
    inner->addChild(redLayer());
    inner->addChild(StencilProbe::create("inner child", &journal));
    drawFrame(root);

    EXPECT_EQ(journal, (std::vector<std::string>{
                           "outer child: test on write 1 value 1 ref 1 equal",
                           "inner child: test on write 2 value 3 ref 3 equal",
                           "after: test off write 255 value 255 ref 0",
                       }));
    // Red only where both stencils drew: x 32..63, y 0..31.
    expectNear(gl.pixel(40, 20), kRedPixel, 0);
    expectNear(gl.pixel(20, 20), kNone, 0);   // outer only
    expectNear(gl.pixel(80, 20), kNone, 0);   // inner only
    expectNear(gl.pixel(40, 40), kNone, 0);   // outer only
}

TEST_F(ClippingNodeTest, AnAlphaThresholdLetsOnlyOpaqueStencilPixelsClip) {
    // 4 x 1 texels: two transparent, two opaque.
    const uint8_t texels[16] = {255, 255, 255, 0, 255, 255, 255, 0, 255, 255, 255, 255, 255, 255, 255, 255};
    auto* texture = new ge::Texture2D();
    ASSERT_TRUE(texture->initWithData(texels, sizeof texels, ge::Texture2D::PixelFormat::RGBA8888, 4, 1,
                                      ge::Size(4, 1)));
    texture->autorelease();
    texture->setAliasTexParameters();
    struct Row {
        float threshold;
        RGBA left, right;
    };
    attachView();
    for (const Row& row : {Row{0.5f, kNone, kRedPixel}, Row{1.0f, kRedPixel, kRedPixel}}) {
        SCOPED_TRACE(row.threshold);
        ge::Sprite* stencil = ge::Sprite::createWithTexture(texture);
        ASSERT_NE(stencil, nullptr);
        stencil->setAnchorPoint(Vec2(0, 0));
        stencil->setScale(16, 32);  // 64 x 32 on screen, each texel 16 wide
        ClippingNode* clip = ClippingNode::create(stencil);
        clip->setAlphaThreshold(row.threshold);
        clip->addChild(redLayer());
        drawFrame(clip);
        expectNear(gl.pixel(8, 16), row.left, 0);
        expectNear(gl.pixel(56, 16), row.right, 0);
        expectNear(gl.pixel(100, 16), kNone, 0);
    }
}

TEST_F(ClippingNodeTest, WithoutAStencilTheLayerStaysClearAndALineIsLogged) {
    ClippingNode* clip = ClippingNode::create();
    clip->addChild(redLayer());
    ge::test::LogCapture log;
    drawFrame(clip);
    expectNear(gl.pixel(40, 30), kNone, 0);
    EXPECT_EQ(log.lines().size(), 1u);
    drawFrame(clip);
    EXPECT_EQ(log.lines().size(), 1u);  // once per node

    clip->setInverted(true);
    drawFrame(clip);
    expectNear(gl.pixel(40, 30), kRedPixel, 0);

    // A stencil given later clips as usual.
    clip->setInverted(false);
    clip->setStencil(stencilRect({0, 0}, {10, 10}));
    drawFrame(clip);
    expectNear(gl.pixel(5, 5), kRedPixel, 0);
    expectNear(gl.pixel(40, 30), kNone, 0);
}

TEST_F(ClippingNodeTest, TheStencilFollowsTheNodesLifeCycle) {
    std::vector<std::string> journal;
    auto* stencil = ge::test::RecordingNode::create("stencil", &journal);
    ClippingNode* clip = ClippingNode::create(stencil);
    clip->onEnter();
    clip->onEnterTransitionDidFinish();
    clip->onExitTransitionDidStart();
    clip->onExit();
    EXPECT_EQ(journal, (std::vector<std::string>{"stencil:enter", "stencil:enterDone", "stencil:exitStart",
                                                 "stencil:exit"}));
    EXPECT_EQ(stencil->getParent(), nullptr);

    ge::test::LogCapture log;
    ClippingNode* bare = ClippingNode::create();
    bare->onEnter();
    EXPECT_TRUE(log.contains("ClippingNode warning: _stencil is nil."));
    bare->onExit();
}

// ---------------------------------------------------------------- scissor

using ClippingRectangleNodeTest = DrawingTest;

TEST_F(ClippingRectangleNodeTest, TheRectangleFollowsTheScaleOfEveryAncestor) {
    for (bool withView : {false, true}) {
        SCOPED_TRACE(withView ? "through the GL view" : "without a view");
        if (withView) attachView();
        ge::Node* parent = ge::Node::create();
        parent->setScale(2);
        parent->setPosition(4, 2);
        ClippingRectangleNode* clip = ClippingRectangleNode::create(Rect(10, 5, 20, 10));
        ASSERT_NE(clip, nullptr);
        parent->addChild(clip);
        clip->addChild(redLayer());
        drawFrame(parent);
        // World rectangle: origin 4 + 2 × 10 = 24, 2 + 2 × 5 = 12; size 40 × 20.
        expectNear(gl.pixel(24, 12), kRedPixel, 0);
        expectNear(gl.pixel(63, 31), kRedPixel, 0);
        expectNear(gl.pixel(23, 20), kNone, 0);
        expectNear(gl.pixel(64, 20), kNone, 0);
        expectNear(gl.pixel(40, 11), kNone, 0);
        expectNear(gl.pixel(40, 32), kNone, 0);
        EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));

        // Switched off: the same commands draw unclipped.
        clip->setClippingEnabled(false);
        drawFrame(parent);
        expectNear(gl.pixel(100, 50), kRedPixel, 0);
    }
}

}  // namespace
}  // namespace drawtest
