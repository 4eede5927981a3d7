// Clipping layouts drawn headless, checked by pixels: stencil and scissor
// clipping, nested, and the log line of a context without stencil bits.
#include "UiFixture.h"
#include "ui/Layout.h"

namespace uitest {
namespace {

using ge::Color3B;
using ge::Size;
using ge::Vec2;
using ge::ui::Layout;

// Draws small layout trees on a 64 x 64 stage and reads single pixels to see where a clip lets the
// content through. clipping() builds a layout that cuts its children to its own box and fill() a
// coloured one that overflows it, so a spot without the colour was cut. The parameterised suites
// run the same tree with the stencil and the scissor kind. A change to a tree reaches the pixels
// only with the next stage->frame(), so each read comes after one.
Layout* clipping(Layout::ClippingType type, Vec2 position, Size size) {
    Layout* layout = Layout::create();
    layout->setPosition(position);
    layout->setContentSize(size);
    layout->setClippingType(type);
    layout->setClippingEnabled(true);
    return layout;
}

// A layout filled with one colour, covering the whole 64 x 64 stage from
// its parent's origin shifted by `from`.
Layout* fill(const Color3B& color, Vec2 from = Vec2(-64, -64), Size size = Size(192, 192)) {
    Layout* layout = Layout::create();
    // The default box runs from -64 to 128 on both axes of the parent. A parent placed anywhere
    // from 0 to 64 is therefore filled along with the rest of the stage: at (20, 20) the colour
    // spans -44 to 148.
    layout->setPosition(from);
    layout->setContentSize(size);
    layout->setBackGroundColorType(Layout::BackGroundColorType::SOLID);
    layout->setBackGroundColor(color);
    return layout;
}

// The wide margins accept small rounding differences but reject a blend: a half-covered red of
// about 128 counts as no colour at all.
bool isRed(const ge::test::RGBA& p) { return p[0] > 200 && p[1] < 50 && p[2] < 50; }
bool isGreen(const ge::test::RGBA& p) { return p[1] > 200 && p[0] < 50 && p[2] < 50; }

// Adds nothing to the fixture but the parameter, which a test reads with GetParam().
class ClippingKinds : public UiTest, public ::testing::WithParamInterface<Layout::ClippingType> {};

TEST_P(ClippingKinds, NestedLayoutsClipToTheIntersection) {
    // On both axes the outer box covers 0 to 40 and the inner one 20 to 60, so red may appear only
    // from 20 to 40. The pixels below try that square and each region that belongs to just one of
    // the boxes.
    Layout* outer = clipping(GetParam(), Vec2(0, 0), Size(40, 40));
    Layout* inner = clipping(GetParam(), Vec2(20, 20), Size(40, 40));
    inner->addChild(fill(Color3B::RED));
    outer->addChild(inner);
    // Drawn after the inner layout: still clipped by the outer one.
    outer->addChild(fill(Color3B::GREEN, Vec2(0, 0), Size(64, 10)));
    scene->addChild(outer);
    stage->frame();

    EXPECT_TRUE(isRed(stage->pixel(30, 30)));
    EXPECT_TRUE(isRed(stage->pixel(21, 38)));
    EXPECT_FALSE(isRed(stage->pixel(45, 30)));  // inside inner, outside outer
    EXPECT_FALSE(isRed(stage->pixel(30, 45)));
    EXPECT_FALSE(isRed(stage->pixel(10, 15)));  // inside outer, outside inner
    // (35, 5) lies below the inner box, so green there also shows that the inner clip was lifted
    // again before the next sibling was drawn. (50, 5) is on the strip but past the outer edge at
    // 40.
    EXPECT_TRUE(isGreen(stage->pixel(35, 5)));
    EXPECT_FALSE(isGreen(stage->pixel(50, 5)));
}

TEST_P(ClippingKinds, SwitchingClippingOffDrawsEverything) {
    Layout* outer = clipping(GetParam(), Vec2(0, 0), Size(20, 20));
    outer->addChild(fill(Color3B::RED));
    scene->addChild(outer);
    stage->frame();
    // The red reaches far beyond (40, 40), so only the 20 x 20 clip can keep it away. The same
    // pixel must turn red once clipping is off.
    EXPECT_FALSE(isRed(stage->pixel(40, 40)));
    outer->setClippingEnabled(false);
    stage->frame();
    EXPECT_TRUE(isRed(stage->pixel(40, 40)));
}

// The lambda turns the parameter into the last part of the test's name. GoogleTest needs these
// names to be unique and made of plain letters and digits.
INSTANTIATE_TEST_SUITE_P(Types, ClippingKinds,
                         ::testing::Values(Layout::ClippingType::STENCIL, Layout::ClippingType::SCISSOR),
                         [](const ::testing::TestParamInfo<Layout::ClippingType>& info) {
                             return info.param == Layout::ClippingType::STENCIL ? "Stencil" : "Scissor";
                         });

// A layout that draws only some of its children, as a list view draws the
// items on screen.
class ListedLayout : public Layout {
public:
    static ListedLayout* create() { return ge::createWith<ListedLayout>(&ListedLayout::init); }
    // The nodes to draw, in drawing order. Being a child is not enough to be drawn: a node must
    // also be put in here.
    ge::Vector<ge::Node*> listed;
    // Replaces the usual walk over the children by handing `listed` to visitWithChildren, which
    // still applies the layout's clipping.
    void visit(ge::Renderer* renderer, const ge::Mat4& parentTransform, uint32_t parentFlags) override {
        visitWithChildren(renderer, parentTransform, parentFlags, listed);
    }
};

bool isBlue(const ge::test::RGBA& p) { return p[2] > 200 && p[0] < 50 && p[1] < 50; }

struct ListedCase {
    const char* name;
    bool clipping;
    // Read only when `clipping` is true, so its value in the unclipped case has no effect.
    Layout::ClippingType type;
};

class ListedVisit : public UiTest, public ::testing::WithParamInterface<ListedCase> {};

TEST_P(ListedVisit, DrawsOnlyTheListedChildrenInListOrderWithoutTheBackground) {
    ListedLayout* layout = ListedLayout::create();
    layout->setContentSize(Size(40, 40));
    layout->setBackGroundColorType(Layout::BackGroundColorType::SOLID);
    layout->setBackGroundColor(Color3B::BLUE);
    if (GetParam().clipping) {
        layout->setClippingType(GetParam().type);
        layout->setClippingEnabled(true);
    }
    // The red child fills x from 0 to 20 and is left out of the list, so at (10, 10) either red or
    // the blue background would give away something that should not be drawn. The green one
    // reaches (64, 64), past the 40 x 40 layout, which makes (50, 50) the probe for clipping.
    Layout* left = fill(Color3B::RED, Vec2(0, 0), Size(20, 64));
    Layout* right = fill(Color3B::GREEN, Vec2(20, 0), Size(44, 64));
    Layout* overRight = fill(Color3B::RED, Vec2(20, 0), Size(10, 64));
    layout->addChild(left);
    layout->addChild(overRight);
    layout->addChild(right);
    // Listed against child order: the green one last in the list draws on top.
    layout->listed.pushBack(overRight);
    layout->listed.pushBack(right);
    scene->addChild(layout);
    stage->frame();

    EXPECT_FALSE(isRed(stage->pixel(10, 10))) << "an unlisted child is not drawn";
    EXPECT_FALSE(isBlue(stage->pixel(10, 10))) << "the background is not drawn";
    EXPECT_TRUE(isGreen(stage->pixel(25, 10))) << "list order, not child order";
    EXPECT_TRUE(isGreen(stage->pixel(35, 35)));
    EXPECT_EQ(isGreen(stage->pixel(50, 50)), !GetParam().clipping) << "clipped as the layout clips";
}

INSTANTIATE_TEST_SUITE_P(Kinds, ListedVisit,
                         ::testing::Values(ListedCase{"NoClipping", false, Layout::ClippingType::STENCIL},
                                           ListedCase{"Stencil", true, Layout::ClippingType::STENCIL},
                                           ListedCase{"Scissor", true, Layout::ClippingType::SCISSOR}),
                         [](const ::testing::TestParamInfo<ListedCase>& info) { return info.param.name; });

TEST_F(UiTest, StencilLevelsPastTheBuffersBitsClipNothingAndAreLogged) {
    // Set up before the frame, since the message is expected while the tree is drawn.
    ge::test::LogCapture log;
    // Ten nested levels on an 8-bit stencil buffer; the outermost clips.
    Layout* outer = clipping(Layout::ClippingType::STENCIL, Vec2(0, 0), Size(40, 40));
    Layout* parent = outer;
    // Together with `outer`, levels 1 to 9 make ten, each the child of the one before. The inner
    // boxes are as large as the stage, so the cut at 40 can only come from the outermost.
    for (int level = 1; level < 10; ++level) {
        Layout* inner = clipping(Layout::ClippingType::STENCIL, Vec2(0, 0), Size(64, 64));
        parent->addChild(inner);
        parent = inner;
    }
    // The red sits in the innermost layout, so it must pass all ten levels to be seen at (20, 20).
    parent->addChild(fill(Color3B::RED));
    scene->addChild(outer);
    stage->frame();
    EXPECT_TRUE(isRed(stage->pixel(20, 20)));
    EXPECT_FALSE(isRed(stage->pixel(50, 50)));
    EXPECT_TRUE(log.contains("stencil clipping nested deeper than 8 levels"));
}

TEST_F(UiTest, MovingAScissorLayoutMovesItsClip) {
    Layout* clip = clipping(Layout::ClippingType::SCISSOR, Vec2(0, 0), Size(20, 20));
    clip->addChild(fill(Color3B::RED));
    scene->addChild(clip);
    stage->frame();
    EXPECT_TRUE(isRed(stage->pixel(10, 10)));
    // The red moves with its parent and then spans -24 to 168, still covering (10, 10). Its
    // absence there comes from the clip, which now runs from 40 to 60.
    clip->setPosition(Vec2(40, 40));
    stage->frame();
    EXPECT_FALSE(isRed(stage->pixel(10, 10)));
    EXPECT_TRUE(isRed(stage->pixel(50, 50)));
}

TEST_F(UiTest, SwitchingTheClippingTypeKeepsClipping) {
    Layout* clip = clipping(Layout::ClippingType::STENCIL, Vec2(0, 0), Size(20, 20));
    clip->addChild(fill(Color3B::RED));
    scene->addChild(clip);
    // The kind changes after clipping was switched on, and the switch must survive that.
    clip->setClippingType(Layout::ClippingType::SCISSOR);
    EXPECT_TRUE(clip->isClippingEnabled());
    stage->frame();
    EXPECT_TRUE(isRed(stage->pixel(10, 10)));
    EXPECT_FALSE(isRed(stage->pixel(40, 40)));
}

class NoStencilTest : public UiTest {
protected:
    // Builds its own stage, without stencil bits, instead of calling UiTest::SetUp, and fills the
    // same `stage` and `scene` members that the tests use. ASSERT_TRUE leaves the function on
    // failure, so a stage that did not open is not used further.
    void SetUp() override {
        ge::setLogToStdout(false);
        stage = std::make_unique<ge::test::WindowStage>(64, 64, "test", 0);
        ASSERT_TRUE(stage->ok()) << stage->error();
        scene = stage->runScene();
        // Runs a frame if the scene has not started yet, so a test begins with a running scene.
        if (!scene->isRunning()) stage->frame();
    }
};

// The stencil bits are read once per process: ctest runs each test in a
// process of its own, as this one needs.
TEST_F(NoStencilTest, StencilClippingLogsOnce) {
    ge::test::LogCapture log;
    Layout* first = clipping(Layout::ClippingType::STENCIL, Vec2(0, 0), Size(20, 20));
    first->addChild(fill(Color3B::RED));
    // A second stencil layout in the same frame gives the message a chance to come twice.
    Layout* second = clipping(Layout::ClippingType::STENCIL, Vec2(0, 0), Size(20, 20));
    scene->addChild(first);
    scene->addChild(second);
    stage->frame();
    int lines = 0;
    // The comparison adds 1 for a line that holds the message and 0 otherwise.
    for (const std::string& line : log.lines()) lines += line.find("Stencil buffer is not enabled.") != std::string::npos;
    EXPECT_EQ(lines, 1);
}

}  // namespace
}  // namespace uitest
