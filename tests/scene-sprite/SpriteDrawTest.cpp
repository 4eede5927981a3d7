#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <cstdint>
#include <vector>

#include "SpriteFixture.h"
#include "core/Director.h"
#include "core/math/Mat4.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "scene/Sprite.h"

namespace ge::test {
namespace {

// Draws sprites straight through a renderer of its own, as a frame does
// after the visit, with the window-independent culling state of a sprite
// that has not moved since its last test.
class SpriteDraw : public SpriteTest {
protected:
    void SetUp() override {
        SpriteTest::SetUp();
        // A 2D projection of the 64 x 64 surface: one unit per pixel, origin
        // at the bottom left.
        Mat4 projection;
        Mat4::createOrthographicOffCenter(0, 64, 0, 64, -1024, 1024, &projection);
        Director::getInstance()->loadMatrix(Director::MATRIX_STACK_PROJECTION, projection);
        renderer.initGLView();
        glViewport(0, 0, 64, 64);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    void draw(Sprite* sprite) { sprite->draw(&renderer, sprite->getNodeToParentTransform(), 0); }
    void render() {
        renderer.clearDrawStats();
        renderer.render();
    }

    Sprite* nearestSprite(const char* file, const Vec2& position) {
        Sprite* sprite = Sprite::create(file);
        EXPECT_NE(sprite, nullptr);
        if (!sprite) return nullptr;
        sprite->getTexture()->setAliasTexParameters();
        sprite->setPosition(position);
        return sprite;
    }

    Renderer renderer;
};

uint8_t premultiplied(int colour, int alpha) { return static_cast<uint8_t>((colour * (alpha + 1)) >> 8); }

TEST_F(SpriteDraw, FourQuadrantImageReadsBackExactly) {
    Sprite* sprite = nearestSprite("quadrants16.png", Vec2(32, 32));
    ASSERT_NE(sprite, nullptr);
    draw(sprite);
    render();
    EXPECT_EQ(renderer.getDrawnBatches(), 1);
    EXPECT_EQ(renderer.getDrawnVertices(), 6);

    const RGBA red{255, 0, 0, 255}, green{0, 255, 0, 255}, blue{0, 0, 255, 255}, white{255, 255, 255, 255};
    const RGBA clear{0, 0, 0, 255};
    const std::vector<uint8_t> frame = gl.pixels();
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            RGBA expected = clear;
            if (x >= 24 && x < 40 && y >= 24 && y < 40) {
                const bool left = x < 32, top = y >= 32;
                expected = top ? (left ? red : green) : (left ? blue : white);
            }
            const uint8_t* p = &frame[static_cast<size_t>((y * 64 + x) * 4)];
            ASSERT_EQ((RGBA{p[0], p[1], p[2], p[3]}), expected) << "at " << x << ", " << y;
        }
    }
}

TEST_F(SpriteDraw, EveryTexelLandsInPlaceWithPremultipliedAlpha) {
    Sprite* sprite = nearestSprite("grid4.png", Vec2(20, 30));  // covers x 18..21, y 28..31
    ASSERT_NE(sprite, nullptr);
    draw(sprite);
    render();
    for (int row = 0; row < 4; ++row) {  // image rows, top first
        for (int column = 0; column < 4; ++column) {
            const int alpha = (row + column) % 3 ? 255 : 192;
            const RGBA expected{premultiplied(40 + 60 * column, alpha), premultiplied(40 + 60 * row, alpha),
                                premultiplied(200 - 40 * column, alpha), 255};
            EXPECT_EQ(gl.pixel(18 + column, 31 - row), expected) << "texel " << column << ", " << row;
        }
    }
    EXPECT_EQ(gl.pixel(17, 30), (RGBA{0, 0, 0, 255}));
    EXPECT_EQ(gl.pixel(22, 30), (RGBA{0, 0, 0, 255}));
}

TEST_F(SpriteDraw, HalfTransparentQuadrantBlendsPremultiplied) {
    Sprite* sprite = nearestSprite("quadrants16_alpha.png", Vec2(32, 32));
    ASSERT_NE(sprite, nullptr);
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    draw(sprite);
    render();
    // Premultiplied green (0, 128, 0, 128) over opaque blue.
    EXPECT_EQ(gl.pixel(36, 36), (RGBA{0, 128, 127, 255}));
    EXPECT_EQ(gl.pixel(28, 36), (RGBA{255, 0, 0, 255}));
}

TEST_F(SpriteDraw, FlippedAndTintedSprites) {
    Sprite* sprite = nearestSprite("quadrants16.png", Vec2(32, 32));
    ASSERT_NE(sprite, nullptr);
    sprite->setFlippedX(true);
    sprite->setFlippedY(true);
    sprite->setColor(Color3B(255, 0, 255));
    draw(sprite);
    render();
    // White (bottom right) now at the top left, tinted magenta.
    EXPECT_EQ(gl.pixel(28, 36), (RGBA{255, 0, 255, 255}));
    EXPECT_EQ(gl.pixel(36, 36), (RGBA{0, 0, 255, 255}));  // blue stays blue
    EXPECT_EQ(gl.pixel(28, 28), (RGBA{0, 0, 0, 255}));    // green loses its green
    EXPECT_EQ(gl.pixel(36, 28), (RGBA{255, 0, 0, 255}));
}

TEST_F(SpriteDraw, SpritesOfOneTextureShareADrawCall) {
    Sprite* a = nearestSprite("quadrants16.png", Vec2(10, 10));
    Sprite* b = nearestSprite("quadrants16.png", Vec2(50, 50));
    ASSERT_TRUE(a && b);
    draw(a);
    draw(b);
    render();
    EXPECT_EQ(renderer.getDrawnBatches(), 1);
    EXPECT_EQ(renderer.getDrawnVertices(), 12);
    EXPECT_EQ(gl.pixel(54, 46), (RGBA{255, 255, 255, 255}));
    EXPECT_EQ(gl.pixel(6, 14), (RGBA{255, 0, 0, 255}));
}

TEST_F(SpriteDraw, CullingIsDecidedWhenTheTransformChanges) {
    Sprite* sprite = nearestSprite("quadrants16.png", Vec2(32, 32));
    ASSERT_NE(sprite, nullptr);
    // Far outside any window: culled when the transform is reported dirty.
    Mat4 farAway;
    Mat4::createTranslation(1.0e6f, 1.0e6f, 0.0f, &farAway);
    sprite->draw(&renderer, farAway, Node::FLAGS_TRANSFORM_DIRTY);
    // Without the dirty bit the last answer stands, whatever the transform.
    sprite->draw(&renderer, sprite->getNodeToParentTransform(), 0);
    render();
    EXPECT_EQ(renderer.getDrawnBatches(), 0);
    EXPECT_EQ(gl.pixel(32, 32), (RGBA{0, 0, 0, 255}));
}

}  // namespace
}  // namespace ge::test
