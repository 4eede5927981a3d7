// The slider: clamping the percent, dragging the ball, cutting the progress
// image, its looks and cloning.
#include <cmath>
#include <limits>
#include <string>

#include "NineSliceImages.h"
#include "UiFixture.h"
#include "core/ObjectFactory.h"
#include "scene/Sprite.h"
#include "ui/Scale9Sprite.h"
#include "ui/Slider.h"

namespace uitest {
namespace {

using ge::Size;
using ge::Vec2;
using ge::ui::Slider;

// Drives a slider through direct calls and injected touches, then checks the percent, the ball and
// the progress image against numbers on a bar 30 units long. SetUp() writes the two images;
// slider() builds the widget, puts it in the scene and runs a frame to fit it. Its listener
// appends to the fixture's events string, which thus shows which actions are reported and in what
// order. The last test builds its own slider, because slider() would give it a bar with a length.
class SliderTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        bar = writeCells(dir, "bar.png", 10);   // 30 x 30
        ball = writeCells(dir, "ball.png", 5);  // 15 x 15
    }
    // A 30 x 30 slider with its left end at x = 17, fitted, counting events.
    Slider* slider(bool withProgress = true) {
        Slider* s = Slider::create();
        s->loadBarTexture(bar);
        if (withProgress) s->loadProgressBarTexture(bar);
        // One image serves all three ball states, so the tests tell the states apart by which
        // renderer is visible, not by size.
        s->loadSlidBallTextures(ball, ball, ball);
        scene->addChild(s);
        s->setPosition(Vec2(32, 32));
        s->addEventListener([this](ge::Ref* sender, Slider::EventType) {
            events += std::to_string(static_cast<Slider*>(sender)->getPercent()) + ";";
        });
        // Callers compare positions measured on the 30 unit bar at once, so the fit has to be done
        // before the slider is returned.
        stage->frame();
        return s;
    }
    ge::test::TempDir dir;
    std::string bar;
    std::string ball;
};

TEST_F(SliderTest, PercentIsClampedAndMovesTheBallAndCutsTheProgressImage) {
    Slider* s = slider();
    struct Case {
        float in;
        int percent;
        float ballX;
    };
    // The percent is cut to a whole number but the ball keeps the fraction: 33.7 reads back as 33
    // while the ball stands at 0.337 * 30 = 10.11. NaN must end as 0, not spread into the ball's
    // position.
    const Case cases[] = {{150, 100, 30}, {-3, 0, 0}, {33.7f, 33, 10.11f}, {50, 50, 15},
                          {std::numeric_limits<float>::quiet_NaN(), 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        s->setPercent(c.in);
        EXPECT_EQ(s->getPercent(), c.percent);
        EXPECT_NEAR(s->getSlidBallRenderer()->getPositionX(), c.ballX, 1e-3);
        EXPECT_EQ(s->getSlidBallRenderer()->getPositionY(), 15);
        // Plain mode: the progress image is a cut of its texture.
        EXPECT_NEAR(s->getProgressBarRenderer()->getSprite()->getTextureRect().size.width, c.ballX, 1e-3);
        EXPECT_EQ(s->getProgressBarRenderer()->getSprite()->getTextureRect().size.height, 30);
    }
    EXPECT_EQ(events, "");  // calls raise no event

    EXPECT_EQ(s->getDescription(), "Slider");
    EXPECT_NE(dynamic_cast<Slider*>(ge::ObjectFactory::getInstance()->createObject("Slider")), nullptr);
}

TEST_F(SliderTest, OnlyTheBallStartsADragAndEveryMoveIsReported) {
    Slider* s = slider();
    // The ball sits at the left end: a touch on the bar away from it is ignored.
    touch("began", 45, 32);
    touch("moved", 40, 32);
    touch("ended", 40, 32);
    EXPECT_EQ(events, "");

    // At 0 percent the ball is centred on the bar's left end, x = 17. The press itself reports 0;
    // x = 32 then gives (32 - 17) / 30 = 50 percent, and 63 and 0 are held to 100 and 0. The
    // release reports nothing, so six touches leave five entries.
    touch("began", 17, 32);
    EXPECT_TRUE(s->getSlidBallPressedRenderer()->isVisible());
    EXPECT_FALSE(s->getSlidBallNormalRenderer()->isVisible());
    touch("moved", 32, 32);
    touch("moved", 63, 32);  // past the right end
    touch("moved", 0, 32);   // past the left end
    touch("moved", 0, 32);   // unchanged, still reported
    touch("ended", 0, 32);
    EXPECT_EQ(events, "0;50;100;0;0;");
    EXPECT_TRUE(s->getSlidBallNormalRenderer()->isVisible());
}

TEST_F(SliderTest, WithoutAProgressImageOnlyTheBallMoves) {
    Slider* s = slider(false);
    EXPECT_EQ(s->getProgressBarRenderer()->getSprite(), nullptr);
    s->setPercent(40);
    // 40 percent of 30 is 12; the missing image must not stop the ball.
    EXPECT_EQ(s->getSlidBallRenderer()->getPositionX(), 12);
    EXPECT_EQ(s->getProgressBarRenderer()->getScaleX(), 1);
}

TEST_F(SliderTest, NineSliceModeStretchesTheProgressImage) {
    Slider* s = slider();
    // Turning the mode on also stops the widget from taking its image's size, so the 50 x 20 set
    // next holds. At 20 percent the progress image is 10 wide and the ball stands at x = 10, half
    // way up.
    s->setScale9Enabled(true);
    EXPECT_FALSE(s->isIgnoreContentAdaptWithSize());
    s->setContentSize(Size(50, 20));
    stage->frame();
    s->setPercent(20);
    EXPECT_EQ(s->getBarRenderer()->getPreferredSize(), Size(50, 20));
    EXPECT_EQ(s->getProgressBarRenderer()->getPreferredSize(), Size(10, 20));
    EXPECT_EQ(s->getSlidBallRenderer()->getPosition(), Vec2(10, 10));
    s->setScale9Enabled(false);
    EXPECT_TRUE(s->isIgnoreContentAdaptWithSize());
}

TEST_F(SliderTest, LooksAndCloning) {
    Slider* s = slider();
    s->setBright(false);
    EXPECT_TRUE(s->getSlidBallDisabledRenderer()->isVisible());
    EXPECT_FALSE(s->getSlidBallNormalRenderer()->isVisible());
    s->setBright(true);
    s->setPercent(33.7f);
    auto* copy = dynamic_cast<Slider*>(s->clone());
    ASSERT_NE(copy, nullptr);
    // The copy has seen no frame and has no parent, yet its percent and sizes must already be
    // right.
    EXPECT_EQ(copy->getPercent(), 33);
    EXPECT_EQ(copy->getContentSize(), Size(30, 30));
    EXPECT_EQ(copy->getSlidBallNormalRenderer()->getContentSize(), Size(15, 15));
}

TEST_F(SliderTest, AnUnfittedSliderDragsToZeroInsteadOfDividingByZero) {
    Slider* s = Slider::create();
    s->loadSlidBallTextureNormal(ball);
    scene->addChild(s);
    s->setPosition(Vec2(32, 32));
    s->addEventListener([this](ge::Ref* sender, Slider::EventType) {
        events += std::to_string(static_cast<Slider*>(sender)->getPercent()) + ";";
    });
    // With no bar loaded the press and the move each report 0, though the move is 8 units from the
    // slider's position.
    touch("began", 32, 32);
    touch("moved", 40, 32);
    touch("ended", 40, 32);
    EXPECT_EQ(events, "0;0;");
}

}  // namespace
}  // namespace uitest
