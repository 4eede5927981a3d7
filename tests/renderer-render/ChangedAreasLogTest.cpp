// A frame drawn only where it changed uses the renderer's own fill program:
// a sprite moving over an otherwise still scene draws right and puts no
// error line in the log.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestSupport.h"
#include "WindowStage.h"
#include "core/Director.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "scene/Scene.h"
#include "scene/Sprite.h"

namespace ge {
namespace {

constexpr int kSide = 64;

Texture2D* whiteTexture() {
    const std::vector<uint8_t> pixels(4 * 4 * 4, 255);
    auto* texture = new Texture2D();
    EXPECT_TRUE(texture->initWithData(pixels.data(), static_cast<ssize_t>(pixels.size()), PixelFormat::RGBA8888, 4, 4,
                                      Size(4, 4)));
    texture->autorelease();
    return texture;
}

Sprite* square(Texture2D* texture, Color3B colour, Vec2 position) {
    Sprite* sprite = Sprite::createWithTexture(texture);
    sprite->setColor(colour);
    sprite->setScale(2.0f);  // 8 x 8 pixels
    sprite->setPosition(position);
    return sprite;
}

TEST(ChangedAreasLogTest, AMovingSpriteOnAStillSceneLogsNoError) {
    test::WindowStage stage(kSide, kSide);
    ASSERT_TRUE(stage.ok()) << stage.error();
    stage.director->getRenderer()->setDrawingOnlyChanges(true);
    Scene* scene = stage.runScene();
    Texture2D* texture = whiteTexture();
    for (int i = 0; i < 4; ++i) scene->addChild(square(texture, Color3B(0, 0, 255), Vec2(8 + 16 * i, 56)));
    Sprite* mover = square(texture, Color3B(255, 0, 0), Vec2(8, 8));
    scene->addChild(mover);
    stage.frame();
    stage.frame();

    test::LogCapture log;
    for (int step = 1; step <= 4; ++step) {
        mover->setPosition(Vec2(8 + 12 * step, 8));
        stage.frame();
    }
    EXPECT_EQ(stage.pixel(56, 8), (test::RGBA{255, 0, 0, 255}));
    EXPECT_EQ(stage.pixel(8, 8), (test::RGBA{0, 0, 0, 255}));  // where it was: cleared
    EXPECT_EQ(stage.pixel(8, 56), (test::RGBA{0, 0, 255, 255}));
    for (const std::string& line : log.lines()) {
        EXPECT_EQ(line.find("rror"), std::string::npos) << line;
    }
}

}  // namespace
}  // namespace ge
