// The nine-slice sprite drawn headless: corners keep their size and the
// centre stretches, zero caps mean thirds, trimmed and rotated frames keep
// their borders in place, plain mode, flipping, and bad input.
#include "NineSliceImages.h"
#include "UiFixture.h"
#include "core/Director.h"
#include "core/RefPtr.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"
#include "scene/Sprite.h"
#include "scene/SpriteFrame.h"
#include "ui/Scale9Sprite.h"

namespace uitest {
namespace {

using ge::Rect;
using ge::Size;
using ge::Vec2;
using ge::ui::Scale9Sprite;

class Scale9Test : public UiTest {
protected:
    // Draws the sprite at 60 x 40 from the origin and checks the colour of
    // each region: corners 10 x 10, edges and centre stretched.
    void expectNineRegions(Scale9Sprite* sprite, const char* what) {
        sprite->setAnchorPoint(Vec2(0, 0));
        sprite->setPreferredSize(Size(60, 40));
        scene->addChild(sprite);
        stage->frame();
        struct Probe {
            int x, y, cell;
        };
        // GL y grows upwards: the bottom row of cells is at y < 10.
        const Probe probes[] = {{5, 35, 0}, {30, 35, 1}, {55, 35, 2}, {5, 20, 3}, {30, 20, 4},
                                {55, 20, 5}, {5, 5, 6},  {30, 5, 7},  {55, 5, 8},  {15, 25, 4}, {45, 15, 4}};
        for (const Probe& p : probes) {
            const ge::test::RGBA pixel = stage->pixel(p.x, p.y);
            EXPECT_TRUE(near(pixel, kCells[p.cell])) << what << " at " << p.x << "," << p.y << ": " << show(pixel);
        }
        const ge::test::RGBA outside = stage->pixel(62, 50);
        for (const auto& cell : kCells) EXPECT_FALSE(near(outside, cell)) << what;
        kept.emplace_back(sprite);
        sprite->removeFromParent();
    }

    ge::test::TempDir dir;
    std::vector<ge::RefPtr<ge::Node>> kept;
};

TEST_F(Scale9Test, CornersStayAndTheCentreStretches) {
    const std::string file = writeCells(dir, "cells.png", 10);
    Scale9Sprite* sprite = Scale9Sprite::create(file, Rect::ZERO, Rect(10, 10, 10, 10));
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->getPieces().size(), 9u);
    EXPECT_EQ(sprite->getOriginalSize(), Size(30, 30));
    expectNineRegions(sprite, "caps 10");

    // 100 x 50: the centre piece scales by (100 - 20) / 10 and (50 - 20) / 10.
    sprite->setPreferredSize(Size(100, 50));
    sprite->prepareSlicesForVisit();
    auto* centre = static_cast<ge::Sprite*>(sprite->getPieces().at(0));
    EXPECT_FLOAT_EQ(centre->getScaleX(), 8);
    EXPECT_FLOAT_EQ(centre->getScaleY(), 3);
}

TEST_F(Scale9Test, ZeroCapsSliceInThirds) {
    const std::string file = writeCells(dir, "cells.png", 10);
    Scale9Sprite* sprite = Scale9Sprite::create(file);
    ASSERT_NE(sprite, nullptr);
    auto* centre = static_cast<ge::Sprite*>(sprite->getPieces().at(0));
    EXPECT_EQ(centre->getTextureRect(), Rect(10, 10, 10, 10));
    expectNineRegions(sprite, "thirds");

    // Insets given one by one; all back at 0 means thirds again.
    sprite->setInsetLeft(5);
    EXPECT_EQ(sprite->getCapInsets(), Rect(5, 0, 25, 30));
    sprite->setInsetLeft(0);
    EXPECT_EQ(sprite->getCapInsets(), Rect::ZERO);
    centre = static_cast<ge::Sprite*>(sprite->getPieces().at(0));
    EXPECT_EQ(centre->getTextureRect(), Rect(10, 10, 10, 10));
}

TEST_F(Scale9Test, TrimmedAndRotatedFramesKeepTheirBorders) {
    // Rotated: the image is stored a quarter turn clockwise in its texture.
    const std::string rotatedFile = writeCells(dir, "rotated.png", 10, true);
    ge::Texture2D* rotatedTexture = stage->director->getTextureCache()->addImage(rotatedFile);
    ASSERT_NE(rotatedTexture, nullptr);
    ge::SpriteFrame* rotated =
        ge::SpriteFrame::createWithTexture(rotatedTexture, Rect(0, 0, 30, 30), true, Vec2::ZERO, Size(30, 30));
    Scale9Sprite* sprite = Scale9Sprite::createWithSpriteFrame(rotated, Rect(10, 10, 10, 10));
    ASSERT_NE(sprite, nullptr);
    expectNineRegions(sprite, "rotated");

    // Trimmed: only the middle column survives in a 10 x 30 rectangle; the
    // side columns are transparent trim, so their cells show nothing.
    const std::string file = writeCells(dir, "cells.png", 10);
    ge::Texture2D* texture = stage->director->getTextureCache()->addImage(file);
    ge::SpriteFrame* trimmed =
        ge::SpriteFrame::createWithTexture(texture, Rect(10, 0, 10, 30), false, Vec2::ZERO, Size(30, 30));
    Scale9Sprite* middle = Scale9Sprite::createWithSpriteFrame(trimmed, Rect(10, 10, 10, 10));
    ASSERT_NE(middle, nullptr);
    EXPECT_EQ(middle->getPieces().size(), 3u);  // centre, top, bottom
    middle->setAnchorPoint(Vec2(0, 0));
    middle->setPreferredSize(Size(60, 40));
    scene->addChild(middle);
    stage->frame();
    EXPECT_TRUE(near(stage->pixel(30, 35), kCells[1])) << show(stage->pixel(30, 35));
    EXPECT_TRUE(near(stage->pixel(30, 20), kCells[4])) << show(stage->pixel(30, 20));
    EXPECT_TRUE(near(stage->pixel(30, 5), kCells[7])) << show(stage->pixel(30, 5));
    EXPECT_FALSE(near(stage->pixel(5, 20), kCells[3]));
}

TEST_F(Scale9Test, PlainModeDrawsTheImageOnceCentred) {
    const std::string file = writeCells(dir, "cells.png", 10);
    Scale9Sprite* sprite = Scale9Sprite::create(file, Rect::ZERO, Rect(10, 10, 10, 10));
    ASSERT_NE(sprite, nullptr);
    sprite->setScale9Enabled(false);
    EXPECT_TRUE(sprite->getPieces().empty());
    sprite->setContentSize(Size(50, 50));
    sprite->setPosition(Vec2(32, 32));
    scene->addChild(sprite);
    stage->frame();
    // 30 x 30 at its natural size, centred on the 50 x 50 box around (32, 32).
    EXPECT_TRUE(near(stage->pixel(32, 32), kCells[4])) << show(stage->pixel(32, 32));
    EXPECT_TRUE(near(stage->pixel(20, 44), kCells[0])) << show(stage->pixel(20, 44));
    EXPECT_FALSE(near(stage->pixel(10, 10), kCells[6]));
    sprite->setScale9Enabled(true);
    EXPECT_EQ(sprite->getPieces().size(), 9u);
}

TEST_F(Scale9Test, GreyStateFlipAndTheCallersScale) {
    const std::string file = writeCells(dir, "cells.png", 10);
    Scale9Sprite* sprite = Scale9Sprite::create(file);
    ASSERT_NE(sprite, nullptr);
    sprite->setFlippedX(true);
    sprite->setScaleX(2);
    EXPECT_FLOAT_EQ(sprite->getScaleX(), 2);
    EXPECT_FLOAT_EQ(sprite->ge::Node::getScaleX(), -2);
    sprite->setFlippedX(false);
    sprite->setScaleX(1);

    sprite->setState(Scale9Sprite::State::GRAY);
    sprite->setAnchorPoint(Vec2(0, 0));
    sprite->setPreferredSize(Size(60, 40));
    scene->addChild(sprite);
    stage->frame();
    const ge::test::RGBA red = stage->pixel(5, 35);
    EXPECT_NEAR(red[0], red[1], 2) << show(red);  // grey: equal channels
    EXPECT_NEAR(red[1], red[2], 2) << show(red);
}

TEST_F(Scale9Test, BadInputIsLoggedAndDrawnSensibly) {
    ge::test::LogCapture log;
    // A missing file: create refuses it; an existing sprite keeps its image.
    EXPECT_EQ(Scale9Sprite::create((dir.path() / "missing.png").string()), nullptr);
    EXPECT_TRUE(log.contains("missing.png"));
    const std::string file = writeCells(dir, "cells.png", 10);
    Scale9Sprite* sprite = Scale9Sprite::create(file);
    ASSERT_NE(sprite, nullptr);
    EXPECT_TRUE(sprite->initWithFile((dir.path() / "missing.png").string()));
    EXPECT_EQ(sprite->getOriginalSize(), Size(30, 30));
    EXPECT_EQ(Scale9Sprite::createWithSpriteFrameName("no such frame"), nullptr);
    EXPECT_TRUE(log.contains("Could not allocate Scale9Sprite()"));

    // Caps wider and taller than the image: cut unclipped, logged, drawn.
    log.clear();
    sprite->setCapInsets(Rect(0, 0, 40, 40));
    EXPECT_TRUE(log.contains("Scale9Sprite capInsetsInternal > originalSize"));
    // Negative and tiny sizes: drawn without a crash.
    sprite->setAnchorPoint(Vec2(0, 0));
    scene->addChild(sprite);
    for (Size size : {Size(-20, -10), Size(0, 0), Size(5, 5)}) {
        sprite->setPreferredSize(size);
        stage->frame();
    }
    // An empty nine-slice sprite draws nothing.
    Scale9Sprite* empty = Scale9Sprite::create();
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->getSprite(), nullptr);
    empty->setContentSize(Size(10, 10));
    scene->addChild(empty);
    stage->frame();
}

}  // namespace
}  // namespace uitest
