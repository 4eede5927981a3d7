// The image widget: loading, fitting, nine-slice mode, grey and cloning.
#include <string>

#include "NineSliceImages.h"
#include "UiFixture.h"
#include "core/Director.h"
#include "core/ObjectFactory.h"
#include "renderer/TextureCache.h"
#include "scene/Sprite.h"
#include "scene/SpriteFrame.h"
#include "scene/SpriteFrameCache.h"
#include "ui/ImageView.h"
#include "ui/Scale9Sprite.h"

namespace uitest {
namespace {

using ge::Rect;
using ge::Size;
using ge::Vec2;
using ge::ui::ImageView;
using ge::ui::Scale9Sprite;
using ge::ui::Widget;

// Loads one 30 x 30 image into the image widget and checks the renderer behind it: which sprite it
// holds, its scale, its preferred size and its grey state. SetUp writes the file, and each test
// builds its own widget from that path. Scale and position are read after a frame, once the widget
// has fitted its renderer to its size.
class ImageViewTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        image = writeCells(dir, "cells.png", 10);  // 30 x 30
    }
    ge::test::TempDir dir;
    std::string image;
};

TEST_F(ImageViewTest, LoadingTakesTheImagesSizeAndReloadsOnlyWhatChanged) {
    ImageView* view = ImageView::create(image);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->getContentSize(), Size(30, 30));
    EXPECT_EQ(view->getVirtualRendererSize(), Size(30, 30));
    // The sprite's address serves as its identity: loading the same file again must keep this very
    // object.
    ge::Sprite* first = view->getImageRenderer()->getSprite();
    ASSERT_NE(first, nullptr);
    view->loadTexture(image);
    EXPECT_EQ(view->getImageRenderer()->getSprite(), first);

    ge::Texture2D* texture = ge::Director::getInstance()->getTextureCache()->addImage(image);
    // The frame is registered under the file's own path, so the next load differs from the last
    // only in the resource type. That alone must cause a reload, and the size then follows the 10
    // x 10 frame.
    ge::SpriteFrameCache::getInstance()->addSpriteFrame(
        ge::SpriteFrame::createWithTexture(texture, Rect(0, 0, 10, 10)), image);
    view->loadTexture(image, Widget::TextureResType::PLIST);
    EXPECT_NE(view->getImageRenderer()->getSprite(), first);
    EXPECT_EQ(view->getContentSize(), Size(10, 10));

    EXPECT_EQ(view->getDescription(), "ImageView");
    EXPECT_NE(dynamic_cast<ImageView*>(ge::ObjectFactory::getInstance()->createObject("ImageView")), nullptr);
}

TEST_F(ImageViewTest, FittingByModeAndSize) {
    ImageView* view = ImageView::create(image);
    scene->addChild(view);
    // Ignoring its size: scale 1 whatever the widget's size.
    view->setContentSize(Size(45, 45));
    stage->frame();
    EXPECT_EQ(view->getImageRenderer()->getScaleX(), 1);
    EXPECT_EQ(view->getImageRenderer()->getScaleY(), 1);

    view->ignoreContentAdaptWithSize(false);
    // The scale is the widget's size over the image's: 60 / 30 = 2 across and 90 / 30 = 3 up. The
    // image sits at half the widget, (30, 45).
    view->setContentSize(Size(60, 90));
    stage->frame();
    EXPECT_FLOAT_EQ(view->getImageRenderer()->getScaleX(), 2);
    EXPECT_FLOAT_EQ(view->getImageRenderer()->getScaleY(), 3);
    EXPECT_EQ(view->getImageRenderer()->getPosition(), Vec2(30, 45));

    // Nine-slice mode stretches to the size, refuses to ignore it, and
    // ignores texture rectangles; switching back restores the old flag.
    view->ignoreContentAdaptWithSize(true);
    // The flag was set to true just before, so the forced false in nine-slice mode and the true
    // that comes back afterwards can be told apart.
    view->setScale9Enabled(true);
    EXPECT_FALSE(view->isIgnoreContentAdaptWithSize());
    view->ignoreContentAdaptWithSize(true);
    EXPECT_FALSE(view->isIgnoreContentAdaptWithSize());
    view->setContentSize(Size(50, 40));
    stage->frame();
    EXPECT_EQ(view->getImageRenderer()->getPreferredSize(), Size(50, 40));
    // Kept for comparison, as the rectangle set next must change nothing while nine-slice mode is
    // on. The same call takes effect once the mode is off.
    const Rect before = view->getImageRenderer()->getSprite()->getTextureRect();
    view->setTextureRect(Rect(0, 0, 5, 5));
    EXPECT_EQ(view->getImageRenderer()->getSprite()->getTextureRect(), before);
    view->setScale9Enabled(false);
    EXPECT_TRUE(view->isIgnoreContentAdaptWithSize());
    view->setTextureRect(Rect(0, 0, 5, 5));
    EXPECT_EQ(view->getImageRenderer()->getSprite()->getTextureRect(), Rect(0, 0, 5, 5));

    ge::test::LogCapture log;
    // A widget without an image has no texture to cut, so the call only logs a warning.
    ImageView::create()->setTextureRect(Rect(0, 0, 5, 5));
    EXPECT_TRUE(log.contains("Warning!! you should load texture before set the texture's rect!"));
}

TEST_F(ImageViewTest, GreyAndClones) {
    ImageView* view = ImageView::create();
    // Grey is set while there is no image, so the setting has to be kept and applied to the one
    // loaded afterwards.
    view->setGrey(true);
    view->loadTexture(image);
    EXPECT_TRUE(view->isGrey());
    EXPECT_EQ(view->getImageRenderer()->getState(), Scale9Sprite::State::GRAY);

    // The insets mark the middle cell: 10 before it, 10 in it and 10 after it make up the 30 of
    // the image.
    view->setCapInsets(Rect(10, 10, 10, 10));
    view->setScale9Enabled(true);
    auto* copy = dynamic_cast<ImageView*>(view->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->isGrey());
    EXPECT_TRUE(copy->isScale9Enabled());
    EXPECT_EQ(copy->getCapInsets(), Rect(10, 10, 10, 10));
    // The copy reports the image's size, so it has loaded the image and not just taken over the
    // flags.
    EXPECT_EQ(copy->getVirtualRendererSize(), Size(30, 30));
    view->setGrey(false);
    EXPECT_EQ(view->getImageRenderer()->getState(), Scale9Sprite::State::NORMAL);
}

}  // namespace
}  // namespace uitest
