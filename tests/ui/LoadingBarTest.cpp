// The loading bar: percent, direction, plain and nine-slice drawing, cloning.
#include <string>

#include "NineSliceImages.h"
#include "UiFixture.h"
#include "core/ObjectFactory.h"
#include "scene/Sprite.h"
#include "ui/LoadingBar.h"
#include "ui/Scale9Sprite.h"

namespace uitest {
namespace {

using ge::Size;
using ge::Vec2;
using ge::ui::LoadingBar;

class LoadingBarTest : public UiTest {
protected:
    void SetUp() override {
        // The base fixture is set up first, before this one adds the shared test image.
        UiTest::SetUp();
        image = writeCells(dir, "bar.png", 10);  // 30 x 30
    }
    // In plain mode the bar shows its percent by narrowing the texture rectangle, so this width is
    // what tells how much is drawn. In nine-slice mode the tests read the preferred size instead.
    float cutWidth(LoadingBar* bar) { return bar->getBarRenderer()->getSprite()->getTextureRect().size.width; }
    ge::test::TempDir dir;
    std::string image;
};

TEST_F(LoadingBarTest, PercentIsClampedAndCutsThePlainImage) {
    LoadingBar* bar = LoadingBar::create();
    EXPECT_EQ(bar->getPercent(), 100);
    bar->loadTexture(image);
    EXPECT_EQ(bar->getContentSize(), Size(30, 30));
    struct Case {
        float in;
        float stored;
    };
    // The cut follows the stored percent, not the one passed in. On the 30 wide image, 40 gives
    // 12, 150 is stored as 100 and gives 30, -5 is stored as 0 and gives 0, and 12.5 gives 3.75.
    for (const Case& c : {Case{40, 40}, Case{150, 100}, Case{-5, 0}, Case{12.5f, 12.5f}}) {
        SCOPED_TRACE(c.in);
        bar->setPercent(c.in);
        EXPECT_EQ(bar->getPercent(), c.stored);
        EXPECT_FLOAT_EQ(cutWidth(bar), 30 * c.stored / 100);
        EXPECT_EQ(bar->getBarRenderer()->getSprite()->getTextureRect().size.height, 30);
        EXPECT_EQ(bar->getBarRenderer()->getScaleX(), 1);  // a cut, not a squeeze
    }
    EXPECT_EQ(bar->getDescription(), "LoadingBar");
    EXPECT_NE(dynamic_cast<LoadingBar*>(ge::ObjectFactory::getInstance()->createObject("LoadingBar")), nullptr);
}

TEST_F(LoadingBarTest, APercentSetBeforeTheFirstFittingIsDrawnByIt) {
    LoadingBar* bar = LoadingBar::create();
    bar->setPercent(25);  // no length yet: only stored
    bar->loadTexture(image);
    EXPECT_FLOAT_EQ(cutWidth(bar), 30 * 0.25f);
    // Loading another image keeps the percent.
    bar->loadTexture(writeCells(dir, "other.png", 4));
    // The second image is 3 x 4 = 12 wide, so the same 25 percent now cuts 3.
    EXPECT_FLOAT_EQ(cutWidth(bar), 12 * 0.25f);
}

// The renderer's anchor and position move to the end where the bar starts, so a change of percent
// alters the cut but not the position. The image is also flipped so that it reads from that end.
TEST_F(LoadingBarTest, RightDirectionMirrorsAndAnchorsAtTheRightEnd) {
    LoadingBar* bar = LoadingBar::create(image, 50);
    EXPECT_EQ(bar->getPercent(), 50);
    scene->addChild(bar);
    stage->frame();
    EXPECT_EQ(bar->getBarRenderer()->getPosition(), Vec2(0, 15));
    bar->setDirection(LoadingBar::Direction::RIGHT);
    EXPECT_EQ(bar->getBarRenderer()->getAnchorPoint(), Vec2(1, 0.5f));
    EXPECT_EQ(bar->getBarRenderer()->getPosition(), Vec2(30, 15));
    EXPECT_TRUE(bar->getBarRenderer()->getSprite()->isFlippedX());
    bar->setPercent(80);  // grows leftwards from the fixed right end
    // 80 percent of 30 is 24.
    EXPECT_FLOAT_EQ(cutWidth(bar), 24);
    EXPECT_EQ(bar->getBarRenderer()->getPosition(), Vec2(30, 15));
    bar->setDirection(LoadingBar::Direction::LEFT);
    EXPECT_FALSE(bar->getBarRenderer()->getSprite()->isFlippedX());
    EXPECT_EQ(bar->getBarRenderer()->getPosition(), Vec2(0, 15));
}

// In nine-slice mode the percent scales the preferred width and leaves the height alone: half of
// 60 is 30, and a quarter is 15.
TEST_F(LoadingBarTest, NineSliceModeStretchesToThePercentAndSwitchingRedraws) {
    LoadingBar* bar = LoadingBar::create(image, 50);
    scene->addChild(bar);
    bar->setScale9Enabled(true);
    bar->setContentSize(Size(60, 20));
    stage->frame();
    EXPECT_EQ(bar->getBarRenderer()->getPreferredSize(), Size(30, 20));
    bar->setPercent(25);
    EXPECT_EQ(bar->getBarRenderer()->getPreferredSize(), Size(15, 20));

    // Back to plain mode: redrawn at once as a cut for the same percent.
    bar->setScale9Enabled(false);
    // The plain cut is measured on the image and not on the content size: 25 percent of 30 is 7.5,
    // although the bar is 60 wide.
    EXPECT_FLOAT_EQ(cutWidth(bar), 7.5f);
}

TEST_F(LoadingBarTest, CloneCopiesPercentDirectionAndMode) {
    LoadingBar* bar = LoadingBar::create(image, 30);
    bar->setDirection(LoadingBar::Direction::RIGHT);
    auto* copy = dynamic_cast<LoadingBar*>(bar->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getPercent(), 30);
    EXPECT_EQ(copy->getDirection(), LoadingBar::Direction::RIGHT);
    // The flip belongs to the renderer, so this shows that the direction was applied to the copy
    // and not just stored.
    EXPECT_TRUE(copy->getBarRenderer()->getSprite()->isFlippedX());
    // 30 percent of the 30 wide image.
    EXPECT_FLOAT_EQ(cutWidth(copy), 9);
}

}  // namespace
}  // namespace uitest
