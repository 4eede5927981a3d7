// The motion streak: sizes, recording, fading, drawing.
#include <cmath>
#include <limits>

#include "DrawingTestSupport.h"
#include "renderer/Texture2D.h"
#include "scene/MotionStreak.h"

namespace drawtest {
namespace {

using ge::Color3B;
using ge::MotionStreak;
using ge::Vec2;

// Reads the streak's point lists.
class StreakProbe : public MotionStreak {
public:
    static StreakProbe* create(float fade, float minSeg, float stroke, const Color3B& color,
                               ge::Texture2D* texture = nullptr) {
        auto* streak = new StreakProbe();
        if (!streak->initWithFade(fade, minSeg, stroke, color, texture)) {
            delete streak;
            return nullptr;
        }
        streak->autorelease();
        return streak;
    }
    unsigned int maxPoints() const { return _maxPoints; }
    float minSeg() const { return _minSeg; }
    unsigned int points() const { return _nuPoints; }
    Vec2 point(unsigned int i) const { return _pointVertexes[i]; }
    float life(unsigned int i) const { return _pointState[i]; }
    uint8_t colorByte(unsigned int i) const { return _colorPointer[i]; }
    ge::Tex2F texCoord(unsigned int i) const { return _texCoords[i]; }
};

// A white texture of 2 x 2 texels.
ge::Texture2D* whiteTexture() {
    const uint8_t texels[16] = {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255};
    auto* texture = new ge::Texture2D();
    EXPECT_TRUE(texture->initWithData(texels, sizeof texels, ge::Texture2D::PixelFormat::RGBA8888, 2, 2,
                                      ge::Size(2, 2)));
    texture->autorelease();
    return texture;
}

using MotionStreakTest = DrawingTest;

TEST_F(MotionStreakTest, SizesComeFromTheFadeAndTheStroke) {
    StreakProbe* streak = StreakProbe::create(0.5f, -1, 10, Color3B::RED);
    ASSERT_NE(streak, nullptr);
    EXPECT_EQ(streak->maxPoints(), 32u);
    EXPECT_FLOAT_EQ(streak->minSeg(), 4.0f);  // stroke / 5 = 2, squared
    EXPECT_TRUE(streak->isFastMode());
    EXPECT_FALSE(streak->isStartingPositionInitialized());
    EXPECT_EQ(streak->getAnchorPoint(), Vec2::ZERO);
    EXPECT_EQ(streak->getBlendFunc(), ge::BlendFunc::ALPHA_NON_PREMULTIPLIED);

    StreakProbe* given = StreakProbe::create(2, 3, 10, Color3B::RED);
    EXPECT_EQ(given->maxPoints(), 122u);
    EXPECT_FLOAT_EQ(given->minSeg(), 9.0f);
}

TEST_F(MotionStreakTest, FadesThatCannotBeDrawnAreRefused) {
    for (float fade : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                       1e9f}) {
        SCOPED_TRACE(fade);
        ge::test::LogCapture log;
        EXPECT_EQ(StreakProbe::create(fade, -1, 10, Color3B::RED), nullptr);
        EXPECT_EQ(MotionStreak::create(fade, -1, 10, Color3B::RED, static_cast<ge::Texture2D*>(nullptr)), nullptr);
        EXPECT_EQ(log.lines().size(), 2u);
    }
}

TEST_F(MotionStreakTest, TheHeadIsRecordedOnlyAfterAPositionAndBeyondTheMinimumSegment) {
    StreakProbe* streak = StreakProbe::create(1, -1, 10, Color3B(10, 20, 30));
    streak->update(0.1f);
    EXPECT_EQ(streak->points(), 0u);

    streak->setPosition(5, 6);
    EXPECT_TRUE(streak->isStartingPositionInitialized());
    EXPECT_EQ(streak->getPosition(), Vec2(5, 6));
    // The node itself stays at its parent's origin.
    EXPECT_EQ(streak->getNodeToParentTransform().m[12], 0.0f);
    streak->update(0.1f);
    ASSERT_EQ(streak->points(), 1u);
    EXPECT_EQ(streak->point(0), Vec2(5, 6));
    EXPECT_EQ(streak->colorByte(0), 10);
    EXPECT_EQ(streak->colorByte(3), 255);
    EXPECT_EQ(streak->texCoord(1).u, 1.0f);

    // Within 2 of the last point: no new point, the texture coordinates stay.
    streak->setPositionX(6);
    streak->update(0.1f);
    EXPECT_EQ(streak->points(), 1u);

    streak->setPosition(20, 6);
    streak->update(0.1f);
    ASSERT_EQ(streak->points(), 2u);
    EXPECT_FLOAT_EQ(streak->texCoord(2).v, 0.5f);  // second point: 1 / 2
    EXPECT_EQ(streak->texCoord(3).u, 1.0f);

    // Fading reaches the alphas: the first point has lived 0.2 of 1 s.
    EXPECT_NEAR(streak->life(0), 0.8f, 1e-5f);
    EXPECT_EQ(streak->colorByte(3), static_cast<uint8_t>(streak->life(0) * 255.0f));
    EXPECT_EQ(streak->colorByte(7), streak->colorByte(3));

    // Reset forgets the points, not the head.
    streak->reset();
    EXPECT_EQ(streak->points(), 0u);
    EXPECT_TRUE(streak->isStartingPositionInitialized());
    EXPECT_EQ(streak->getPosition(), Vec2(20, 6));
}

TEST_F(MotionStreakTest, APointIsDroppedWhenItsLifeRunsOutAndTheRestMoveDown) {
    StreakProbe* streak = StreakProbe::create(0.5f, 0, 10, Color3B(1, 2, 3));
    streak->setPosition(0, 0);
    streak->update(0.25f);  // point A, life 1
    streak->setPosition(50, 0);
    streak->update(0.25f);  // A 0.5, point B 1
    ASSERT_EQ(streak->points(), 2u);
    streak->tintWithColor(Color3B(7, 8, 9));
    streak->setPosition(100, 0);
    streak->update(0.25f);  // A reaches 0 and goes; B 0.5, point C 1
    ASSERT_EQ(streak->points(), 2u);
    EXPECT_EQ(streak->point(0), Vec2(50, 0));
    EXPECT_EQ(streak->point(1), Vec2(100, 0));
    EXPECT_NEAR(streak->life(0), 0.5f, 1e-6f);
    // B's colours moved with it: tinted RGB, alpha from its life.
    EXPECT_EQ(streak->colorByte(0), 7);
    EXPECT_EQ(streak->colorByte(6), 9);
    EXPECT_EQ(streak->colorByte(3), 127);
    // C was recorded after the tint with the new colour.
    EXPECT_EQ(streak->colorByte(8), 7);
}

TEST_F(MotionStreakTest, OpacityIsAlwaysZeroAndCannotBeSet) {
    MotionStreak* streak = MotionStreak::create(1, -1, 10, Color3B::RED, static_cast<ge::Texture2D*>(nullptr));
    streak->setOpacity(200);
    EXPECT_EQ(streak->getOpacity(), 0);
    streak->setOpacityModifyRGB(true);
    EXPECT_FALSE(streak->isOpacityModifyRGB());
}

TEST_F(MotionStreakTest, TheRibbonIsDrawnAsAStripAlongThePath) {
    StreakProbe* streak = StreakProbe::create(1, -1, 10, Color3B::RED, whiteTexture());
    ge::Node* parent = ge::Node::create();
    parent->addChild(streak);
    drawFrame(parent);
    EXPECT_EQ(renderer->getDrawnBatches(), 0);  // nothing recorded yet

    for (int x = 10; x <= 110; x += 20) {
        streak->setPosition(static_cast<float>(x), 32);
        streak->update(1.0f / 60);
    }
    ASSERT_EQ(streak->points(), 6u);
    drawFrame(parent);
    EXPECT_EQ(renderer->getDrawnBatches(), 1);
    EXPECT_EQ(renderer->getDrawnVertices(), 12);
    // Newest part of the ribbon: nearly opaque red (blended by source alpha).
    const RGBA head = gl.pixel(100, 32);
    EXPECT_GT(head[0], 200);
    EXPECT_EQ(head[1], 0);
    expectNear(gl.pixel(100, 34), head, 3);
    // Outside the stroke of 10, before the start and after the head: nothing.
    expectNear(gl.pixel(60, 40), {0, 0, 0, 0}, 0);
    expectNear(gl.pixel(5, 32), {0, 0, 0, 0}, 0);
    expectNear(gl.pixel(115, 32), {0, 0, 0, 0}, 0);
}

}  // namespace
}  // namespace drawtest
