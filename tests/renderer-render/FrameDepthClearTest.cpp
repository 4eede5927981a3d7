// The frame's clear leaves the window's depth buffer alone while nothing has
// tested against it since it was last cleared, and clears it again after
// anything did, also when the test was only on for part of a frame.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GLCallCounter.h"
#include "WindowStage.h"
#include "core/Director.h"
#include "platform-linux/DepthBufferUse.h"
#include "platform-linux/EglSurface.h"
#include "platform-linux/EglView.h"
#include "platform-linux/GLViewImpl.h"
#include "renderer/Texture2D.h"
#include "scene/Scene.h"
#include "scene/Sprite.h"

namespace ge {
namespace {

constexpr int kSide = 64;

// A sprite drawn in the renderer's transparent pass, which turns the depth
// test on for that pass only.
class DepthTestedSprite : public Sprite {
public:
    static DepthTestedSprite* create(Texture2D* texture, Color3B colour, float z) {
        auto* sprite = createWith<DepthTestedSprite>([&](DepthTestedSprite* s) { return s->initWithTexture(texture); });
        if (!sprite) return nullptr;
        sprite->_quadCommand.setTransparent(true);
        sprite->setColor(colour);
        sprite->setScale(8.0f);
        sprite->setPosition(Vec2(kSide / 2, kSide / 2));
        sprite->setPositionZ(z);
        return sprite;
    }
};

Texture2D* whiteTexture() {
    const std::vector<uint8_t> pixels(4 * 4 * 4, 255);
    auto* texture = new Texture2D();
    EXPECT_TRUE(texture->initWithData(pixels.data(), static_cast<ssize_t>(pixels.size()), PixelFormat::RGBA8888, 4, 4,
                                      Size(4, 4)));
    texture->autorelease();
    return texture;
}

// The masks of the glClear calls one frame makes.
std::vector<std::string> frameClears(test::WindowStage& stage) {
    test::GLCallCounter counter;
    stage.frame();
    std::vector<std::string> clears;
    for (const std::string& call : counter.calls()) {
        if (call.rfind("glClear(", 0) == 0) clears.push_back(call);
    }
    return clears;
}

const std::vector<std::string> kColourOnly{"glClear(0x4000)"};
const std::vector<std::string> kColourAndDepth{"glClear(0x4100)"};

TEST(FrameDepthClearTest, DepthIsClearedOnlyAfterSomethingTestedAgainstIt) {
    test::WindowStage stage(kSide, kSide);
    ASSERT_TRUE(stage.ok()) << stage.error();
    Scene* scene = stage.runScene();
    Texture2D* texture = whiteTexture();
    ASSERT_NE(texture, nullptr);
    Sprite* flat = Sprite::createWithTexture(texture);
    flat->setPosition(Vec2(8, 8));
    scene->addChild(flat);

    // 2D frames: no depth buffer is made, colour alone is cleared.
    stage.frame();
    EXPECT_EQ(frameClears(stage), kColourOnly);
    EXPECT_EQ(stage.view->getView()->getSurface()->getDepthBuffer(), 0u);

    // Near red writes depth in the transparent pass, whose depth test makes
    // the depth-stencil buffer, cleared; the next frame clears it, so blue
    // behind where red was still shows.
    auto* nearRed = DepthTestedSprite::create(texture, Color3B(255, 0, 0), 100.0f);
    scene->addChild(nearRed);
    EXPECT_EQ(frameClears(stage), (std::vector<std::string>{"glClear(0x4000)", "glClear(0x0500)"}));
    EXPECT_NE(stage.view->getView()->getSurface()->getDepthBuffer(), 0u);
    EXPECT_EQ(stage.pixel(kSide / 2, kSide / 2), (test::RGBA{255, 0, 0, 255}));
    nearRed->removeFromParent();
    auto* farBlue = DepthTestedSprite::create(texture, Color3B(0, 0, 255), 0.0f);
    scene->addChild(farBlue);
    EXPECT_EQ(frameClears(stage), kColourAndDepth);
    EXPECT_EQ(stage.pixel(kSide / 2, kSide / 2), (test::RGBA{0, 0, 255, 255}));
    farBlue->removeFromParent();
    EXPECT_EQ(frameClears(stage), kColourAndDepth);  // what blue wrote
    EXPECT_EQ(frameClears(stage), kColourOnly);

    // Left on across frames, the test keeps every frame clearing depth.
    stage.director->setDepthTest(true);
    EXPECT_EQ(frameClears(stage), kColourAndDepth);
    EXPECT_EQ(frameClears(stage), kColourAndDepth);
    stage.director->setDepthTest(false);
    EXPECT_EQ(frameClears(stage), kColourAndDepth);
    EXPECT_EQ(frameClears(stage), kColourOnly);
}

TEST(FrameDepthClearTest, ANewSurfaceSizeIsClearedBeforeItsFirstFrame) {
    test::WindowStage stage(kSide, kSide);
    ASSERT_TRUE(stage.ok()) << stage.error();
    stage.runScene();
    stage.frame();
    depthbuffer::ensureStorage();  // a depth buffer in use
    EXPECT_EQ(frameClears(stage), kColourOnly);
    stage.view->getView()->setFrame(Rect(0, 0, kSide * 2, kSide), false);
    EXPECT_EQ(frameClears(stage), kColourAndDepth);
    EXPECT_EQ(frameClears(stage), kColourOnly);
}

}  // namespace
}  // namespace ge
