// Layout backgrounds: colour types swapping their layers, and a nine-slice
// background image fitted to the layout, by pixels.
#include "NineSliceImages.h"
#include "UiFixture.h"
#include "scene/Layer.h"
#include "ui/Layout.h"
#include "ui/Scale9Sprite.h"

namespace uitest {
namespace {

using ge::Color3B;
using ge::Rect;
using ge::Size;
using ge::Vec2;
using ge::ui::Layout;

// Checks which colour layers a layout holds and what its background paints. countOf() goes through
// the layout's protected children and counts the solid or the gradient layers, which shows whether
// a change of type replaced the old layer or left it in place. The pixel checks then run after a
// frame, with y counted from the bottom of the stage.
size_t countOf(Layout* layout, bool gradient) {
    size_t n = 0;
    for (ge::Node* child : layout->getProtectedChildren()) {
        // A gradient layer casts to LayerColor as well, so that cast alone would count it as solid
        // too. This one decides the kind first.
        const bool isGradient = dynamic_cast<ge::LayerGradient*>(child) != nullptr;
        if (isGradient == gradient && dynamic_cast<ge::LayerColor*>(child)) ++n;
    }
    return n;
}

TEST_F(UiTest, ColourTypesSwapTheirLayers) {
    Layout* layout = Layout::create();
    layout->setContentSize(Size(64, 64));
    // The colours come before any type is chosen, so the layout has to keep them for the layers it
    // makes later: green for the solid one, red to blue for the gradient.
    layout->setBackGroundColor(Color3B::RED, Color3B::BLUE);
    layout->setBackGroundColor(Color3B::GREEN);
    layout->setBackGroundColorType(Layout::BackGroundColorType::SOLID);
    EXPECT_EQ(countOf(layout, false), 1u);
    scene->addChild(layout);
    stage->frame();
    EXPECT_TRUE(near(stage->pixel(32, 32), {0, 255, 0, 255})) << show(stage->pixel(32, 32));

    layout->setBackGroundColorType(Layout::BackGroundColorType::GRADIENT);
    EXPECT_EQ(countOf(layout, false), 0u);
    EXPECT_EQ(countOf(layout, true), 1u);
    stage->frame();
    // The default vector (0, -1) runs from the start colour at the top.
    const ge::test::RGBA top = stage->pixel(32, 62);
    const ge::test::RGBA bottom = stage->pixel(32, 1);
    EXPECT_GT(top[0], 200) << show(top);
    EXPECT_GT(bottom[2], 200) << show(bottom);

    layout->setBackGroundColorType(Layout::BackGroundColorType::NONE);
    EXPECT_EQ(countOf(layout, true) + countOf(layout, false), 0u);
}

TEST_F(UiTest, NineSliceBackgroundImageFitsTheLayout) {
    ge::test::TempDir dir;
    const std::string file = writeCells(dir, "cells.png", 10);
    Layout* layout = Layout::create();
    // Switched on before any image: a renderer exists, nothing is loaded.
    layout->setBackGroundImageScale9Enabled(true);
    ASSERT_NE(layout->getBackGroundImageRenderer(), nullptr);
    EXPECT_EQ(layout->getBackGroundImageRenderer()->getSprite(), nullptr);

    layout->setContentSize(Size(60, 40));
    // Cuts the 30 x 30 image into nine cells of 10 x 10. The corners keep that size while the
    // middle stretches.
    layout->setBackGroundImageCapInsets(Rect(10, 10, 10, 10));
    layout->setBackGroundImage(file);
    // In this mode the reported size is the fitted one, not the 30 x 30 of the file.
    EXPECT_EQ(layout->getBackGroundImageTextureSize(), Size(60, 40));
    scene->addChild(layout);
    stage->frame();
    // In a 60 x 40 layout the top left corner covers x 0 to 10 and y 30 to 40, the middle x 10 to
    // 50 and y 10 to 30, and the bottom right corner x 50 to 60 and y 0 to 10. The cells count
    // from the top left, row by row, so these are 0, 4 and 8.
    EXPECT_TRUE(near(stage->pixel(5, 35), kCells[0])) << show(stage->pixel(5, 35));
    EXPECT_TRUE(near(stage->pixel(30, 20), kCells[4])) << show(stage->pixel(30, 20));
    EXPECT_TRUE(near(stage->pixel(55, 5), kCells[8])) << show(stage->pixel(55, 5));

    // A resize refits it.
    layout->setContentSize(Size(40, 60));
    stage->frame();
    // At 40 x 60 the top right corner, cell 2, covers x 30 to 40 and y 50 to 60. Before the resize
    // this point lay above the layout.
    EXPECT_TRUE(near(stage->pixel(35, 55), kCells[2])) << show(stage->pixel(35, 55));

    layout->removeBackGroundImage();
    EXPECT_EQ(layout->getBackGroundImageRenderer(), nullptr);
    EXPECT_EQ(layout->getBackGroundImageTextureSize(), Size(0, 0));
    stage->frame();
    EXPECT_FALSE(near(stage->pixel(35, 55), kCells[2]));
}

}  // namespace
}  // namespace uitest
