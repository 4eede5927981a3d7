// The whole way from a PNG file to pixels on the surface: the platform GL
// view, the Director's frame with a 2D projection, the scene, the sprite, the
// texture cache and the renderer.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "TestSupport.h"
#include "TextureTestSupport.h"
#include "WindowStage.h"
#include "core/Director.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "scene/Scene.h"
#include "scene/Sprite.h"

namespace ge::test {
namespace {

class WalkingSkeleton : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(stage.ok()) << stage.error();
        director = stage.director;
    }

    void frame() { stage.frame(); }

    // The surface as RGBA rows, bottom row first.
    std::vector<uint8_t> surfacePixels() const { return stage.pixels(); }

    SpriteFixtureRoot root;
    WindowStage stage{64, 64, "walking skeleton"};
    Director* director = nullptr;
};

TEST_F(WalkingSkeleton, SpriteOfAPngFileReadsBackExactly) {
    Scene* scene = Scene::create();
    Sprite* sprite = Sprite::create("quadrants16.png");
    ASSERT_NE(sprite, nullptr);
    sprite->getTexture()->setAliasTexParameters();
    sprite->setPosition(Vec2(32, 32));
    scene->addChild(sprite);
    director->runWithScene(scene);

    // The first frame after the start is skipped by design.
    frame();
    frame();
    frame();
    EXPECT_EQ(director->getRenderer()->getDrawnBatches(), 1);
    EXPECT_EQ(director->getRenderer()->getDrawnVertices(), 6);

    const RGBA red{255, 0, 0, 255}, green{0, 255, 0, 255}, blue{0, 0, 255, 255}, white{255, 255, 255, 255};
    const RGBA clear{0, 0, 0, 255};
    const std::vector<uint8_t> pixels = surfacePixels();
    ASSERT_EQ(pixels.size(), 64u * 64u * 4u);
    int mismatches = 0;
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            RGBA expected = clear;
            if (x >= 24 && x < 40 && y >= 24 && y < 40) {
                const bool left = x < 32, top = y >= 32;
                expected = top ? (left ? red : green) : (left ? blue : white);
            }
            const uint8_t* p = &pixels[static_cast<size_t>((y * 64 + x) * 4)];
            if (RGBA{p[0], p[1], p[2], p[3]} != expected && mismatches++ < 5) {
                ADD_FAILURE() << "pixel " << x << ", " << y << " is " << int(p[0]) << " " << int(p[1]) << " "
                              << int(p[2]) << " " << int(p[3]);
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
}

TEST_F(WalkingSkeleton, SpritesOutsideTheWindowAreCulled) {
    Scene* scene = Scene::create();
    Sprite* inside = Sprite::create("quadrants16.png");
    Sprite* outside = Sprite::create("red2.png");
    ASSERT_TRUE(inside && outside);
    inside->setPosition(Vec2(32, 32));
    outside->setPosition(Vec2(200, 32));
    scene->addChild(inside);
    scene->addChild(outside);
    director->runWithScene(scene);
    frame();
    frame();
    // Two textures would need two draw calls: only the visible one draws.
    EXPECT_EQ(director->getRenderer()->getDrawnBatches(), 1);

    // Moving it in brings it back the next frame.
    outside->setPosition(Vec2(4, 4));
    frame();
    EXPECT_EQ(director->getRenderer()->getDrawnBatches(), 2);
}

}  // namespace
}  // namespace ge::test
