// Buttons: the press looks (zoom, or grey in nine-slice mode), loading
// images, cap insets against the texture, nine-slice sizing, title fonts,
// clones and bad input.
#include "NineSliceImages.h"
#include "UiFixture.h"
#include "core/Director.h"
#include "core/ObjectFactory.h"
#include "renderer/TextureCache.h"
#include "scene/Sprite.h"
#include "scene/SpriteFrame.h"
#include "scene/SpriteFrameCache.h"
#include "text/Label.h"
#include "ui/Button.h"
#include "ui/Scale9Sprite.h"

namespace uitest {
namespace {

using ge::Rect;
using ge::Size;
using ge::Vec2;
using ge::ui::Button;

// The tests share the stage and scene of the base fixture. Each makes its own button and draws
// frames before it checks pixels or sends touches, so that both work on a button already in the
// scene.
class ButtonTest : public UiTest {
protected:
    // A button with a 30 x 30 normal image, corner at (0, 0), in the scene.
    Button* button(bool scale9) {
        // Nine cells of 10 pixels give the 30 x 30 image. The path is kept so that a test can load
        // the very same name again.
        image = writeCells(dir, "cells.png", 10);
        Button* b = Button::create(image);
        EXPECT_NE(b, nullptr);
        // With the anchor at the corner and no position set, the button starts at the origin, so
        // touch and pixel coordinates are also coordinates inside it.
        b->setAnchorPoint(Vec2(0, 0));
        if (scale9) {
            // Nine-slice mode has to come first: it turns ignore-size off, and only then does the
            // button keep a custom size instead of the image's.
            b->setScale9Enabled(true);
            b->setContentSize(Size(60, 40));
        }
        scene->addChild(b);
        stage->frame();
        return b;
    }

    ge::test::TempDir dir;
    // Empty until button() has run.
    std::string image;
};

TEST_F(ButtonTest, PressLooksTable) {
    struct Case {
        bool scale9;
        bool pressedImage;
        bool pressedAction;
    };
    // The rows cover a plain button that zooms with its title, a nine-slice one that turns grey
    // without zooming, and one that swaps to its pressed image and zooms that.
    for (const Case& c : {Case{false, false, false}, Case{true, false, false}, Case{false, true, true}}) {
        // A failure is labelled with the row's three flags, so the last row reads 011.
        SCOPED_TRACE(std::to_string(c.scale9) + std::to_string(c.pressedImage) + std::to_string(c.pressedAction));
        Button* b = button(c.scale9);
        if (c.pressedImage) b->loadTexturePressed(writeCells(dir, "pressed.png", 10));
        b->setPressedActionEnabled(c.pressedAction);
        stage->frame();
        ge::ui::Scale9Sprite* normal = b->getRendererNormal();
        ge::ui::Scale9Sprite* pressed = b->getRendererClicked();

        touch("began", 5, 5);
        // Six frames outlast the zoom as long as each advances the clock by more than about 0.0084
        // s.
        for (int i = 0; i < 6; ++i) stage->frame();  // past the 0.05 s zoom
        if (c.pressedImage) {
            EXPECT_FALSE(normal->isVisible());
            EXPECT_TRUE(pressed->isVisible());
            EXPECT_NEAR(pressed->getScaleX(), 1.1f, 1e-4);
        } else if (c.scale9) {
            EXPECT_EQ(normal->getColor(), ge::Color3B::GRAY);
            EXPECT_FLOAT_EQ(normal->getScaleX(), 1.0f);
            // The grey tint reaches the pixels.
            const ge::test::RGBA p = stage->pixel(30, 20);
            // (30, 20) is the middle of the 60 x 40 button, so it shows the stretched centre
            // slice. The last argument allows a small rounding difference in the tinted colour.
            EXPECT_TRUE(near(p, {166, 0, 166, 255}, 3)) << show(p);
        } else {
            EXPECT_FLOAT_EQ(normal->getScaleX(), 1.1f);
            EXPECT_FLOAT_EQ(b->getTitleRenderer()->getScaleX(), 1.1f);
        }
        // After the release, the checks below hold for all three rows: whichever look the press
        // used, the normal image is back, white and at full size.
        touch("ended", 5, 5);
        for (int i = 0; i < 6; ++i) stage->frame();
        EXPECT_TRUE(normal->isVisible());
        EXPECT_EQ(normal->getColor(), ge::Color3B::WHITE);
        EXPECT_NEAR(normal->getScaleX(), 1.0f, 1e-4);
        // The next row puts its button at the same corner, so this one must not stay there to
        // cover it or share its touches.
        b->removeFromParent();
    }
}

TEST_F(ButtonTest, SameImageIsNotReloadedButAFrameOfThatNameIs) {
    Button* b = button(false);
    ge::Sprite* first = b->getRendererNormal()->getSprite();
    ASSERT_NE(first, nullptr);
    b->loadTextureNormal(image);
    // The same sprite pointer shows that the second load of this path was skipped.
    EXPECT_EQ(b->getRendererNormal()->getSprite(), first);

    ge::Texture2D* texture = stage->director->getTextureCache()->addImage(image);
    // The frame is registered under the file's path, so only the resource type tells the two loads
    // apart. It covers one 10 x 10 cell, so the size below shows which was used.
    ge::SpriteFrameCache::getInstance()->addSpriteFrame(
        ge::SpriteFrame::createWithTexture(texture, Rect(0, 0, 10, 10)), image);
    b->loadTextureNormal(image, ge::ui::Widget::TextureResType::PLIST);
    EXPECT_NE(b->getRendererNormal()->getSprite(), first);
    EXPECT_EQ(b->getContentSize(), Size(10, 10));  // ignore-size: the frame's size
}

TEST_F(ButtonTest, CapInsetsWiderThanTheTextureAreDroppedOnThatAxis) {
    Button* b = button(true);
    // The limit is the 30 x 30 texture, not the 60 x 40 button: a width of 40 would fit the button
    // but still zeroes x and width, while y 6 and height 10 stay. Next, a height of 31, one pixel
    // over, zeroes only the vertical pair.
    b->setCapInsets(Rect(5, 6, 40, 10));
    EXPECT_EQ(b->getCapInsetsNormalRenderer(), Rect(0, 6, 0, 10));
    b->setCapInsets(Rect(5, 6, 10, 31));
    EXPECT_EQ(b->getCapInsetsNormalRenderer(), Rect(5, 0, 10, 0));
    // The pressed image was never loaded: its size is zero, so both axes drop.
    EXPECT_EQ(b->getCapInsetsPressedRenderer(), Rect(0, 0, 0, 0));
    stage->frame();
}

TEST_F(ButtonTest, NineSliceModeUsesTheCustomSizeAndRestoresIgnoreSize) {
    Button* b = button(false);
    EXPECT_TRUE(b->isIgnoreContentAdaptWithSize());
    EXPECT_EQ(b->getContentSize(), Size(30, 30));
    b->setScale9Enabled(true);
    EXPECT_FALSE(b->isIgnoreContentAdaptWithSize());
    b->ignoreContentAdaptWithSize(true);  // dropped in nine-slice mode
    EXPECT_FALSE(b->isIgnoreContentAdaptWithSize());
    b->setContentSize(Size(60, 40));
    stage->frame();
    EXPECT_EQ(b->getRendererNormal()->getContentSize(), Size(60, 40));
    // Corners unscaled in the drawn button.
    EXPECT_TRUE(near(stage->pixel(5, 35), kCells[0])) << show(stage->pixel(5, 35));
    // With y counted upwards, (5, 35) lies in the top left 10 x 10 corner and (55, 5) in the
    // bottom right one, the first and last cells.
    EXPECT_TRUE(near(stage->pixel(55, 5), kCells[8])) << show(stage->pixel(55, 5));
    // Leaving the mode brings back the ignore-size setting from before it, so the custom 60 x 40
    // gives way to the texture's size.
    b->setScale9Enabled(false);
    EXPECT_TRUE(b->isIgnoreContentAdaptWithSize());
    EXPECT_EQ(b->getContentSize(), Size(30, 30));
}

TEST_F(ButtonTest, TitleFontByFileOrSystemName) {
    Button* b = button(false);
    b->setTitleFontSize(14);
    b->setTitleText("OK");
    b->setTitleFontName("no such font");
    EXPECT_NE(b->getTitleRenderer()->getLabelType(), ge::Label::LabelType::TTF);
    EXPECT_EQ(b->getTitleFontName(), "no such font");
    const std::string font = std::string(GE_TEST_FIXTURES) + "/fonts/sans.ttf";
    // Switching to a font file keeps the size of 14 set earlier, while the label was of another
    // type.
    b->setTitleFontName(font);
    EXPECT_EQ(b->getTitleRenderer()->getLabelType(), ge::Label::LabelType::TTF);
    EXPECT_FLOAT_EQ(b->getTitleRenderer()->getTTFConfig().fontSize, 14);
    // The getter reports whole points, cut off rather than rounded (20, not 21), but the label's
    // font config keeps the fraction.
    b->setTitleFontSize(20.7f);
    EXPECT_FLOAT_EQ(b->getTitleFontSize(), 20);
    EXPECT_FLOAT_EQ(b->getTitleRenderer()->getTTFConfig().fontSize, 20.7f);
    stage->frame();
    // The title sits in the middle of the button.
    EXPECT_EQ(b->getTitleRenderer()->getPosition(), Vec2(15, 15));
}

TEST_F(ButtonTest, WithoutImagesTheButtonTakesItsTitlesSize) {
    Button* b = Button::create();
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(b->isTouchEnabled());
    b->setTitleText("Play");
    EXPECT_EQ(b->getContentSize(), b->getTitleRenderer()->getContentSize());
    // Without this, two empty sizes would also pass as equal.
    EXPECT_GT(b->getContentSize().width, 0);
}

TEST_F(ButtonTest, MadeByNameAndCloned) {
    auto* made = dynamic_cast<Button*>(ge::ObjectFactory::getInstance()->createObject("Button"));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->getDescription(), "Button");

    Button* b = button(true);
    b->setCapInsets(Rect(10, 10, 10, 10));
    b->setTitleText("Go");
    b->setTitleFontName(std::string(GE_TEST_FIXTURES) + "/fonts/sans.ttf");
    b->getTitleRenderer()->enableShadow();
    // Red and 3 differ from what a clone gets, so the check for a width of 1 shows that the effect
    // is switched on anew, not copied with its values.
    b->getTitleRenderer()->enableOutline(ge::Color4B::RED, 3);
    b->setZoomScale(0.3f);
    b->setPressedActionEnabled(true);
    auto* copy = dynamic_cast<Button*>(b->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->isScale9Enabled());
    EXPECT_EQ(copy->getCapInsetsNormalRenderer(), Rect(10, 10, 10, 10));
    EXPECT_EQ(copy->getTitleText(), "Go");
    // Title effects come over in black: shadow (1, -1), outline of 1.
    EXPECT_TRUE(copy->getTitleRenderer()->isShadowEnabled());
    EXPECT_FLOAT_EQ(copy->getTitleRenderer()->getOutlineSize(), 1);
    EXPECT_FLOAT_EQ(copy->getZoomScale(), 0.3f);
    EXPECT_TRUE(copy->isPressedActionEnabled());
    EXPECT_EQ(copy->getContentSize(), Size(60, 40));
}

TEST_F(ButtonTest, MissingImagesAreLoggedAndTheButtonStillWorks) {
    // The capture has to exist before create(), which logs the failed load.
    ge::test::LogCapture log;
    Button* b = Button::create((dir.path() / "missing.png").string());
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(log.contains("missing.png"));
    EXPECT_EQ(b->getContentSize(), Size(0, 0));
    b->setAnchorPoint(Vec2(0, 0));
    // A button with no image has no area to touch. Ignore-size goes off so that the 20 x 20 set
    // next holds and contains (5, 5).
    b->ignoreContentAdaptWithSize(false);
    b->setContentSize(Size(20, 20));
    scene->addChild(b);
    b->addClickEventListener([this](ge::Ref*) { ++count; });
    stage->frame();
    touch("began", 5, 5);
    touch("ended", 5, 5);
    stage->frame();
    // A press and release inside the button make one click together, not one each.
    EXPECT_EQ(count, 1);
}

}  // namespace
}  // namespace uitest
