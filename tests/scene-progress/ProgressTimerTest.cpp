// The progress timer: its radial and bar geometry in the sprite's space, and
// what it draws, read back from the framebuffer.
#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <string>
#include <vector>

#include "EngineTest.h"
#include "TestSupport.h"
#include "TextureTestSupport.h"
#include "core/Director.h"
#include "core/math/Mat4.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"
#include "scene/ProgressTimer.h"
#include "scene/Sprite.h"

namespace ge::test {
namespace {

using Type = ProgressTimer::Type;

// A 16 x 16 sprite of four quadrants (top: red, green; bottom: blue, white),
// so sprite space equals alpha space times 16.
class ProgressTimerTest : public GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        sprite = Sprite::create("quadrants16.png");
        ASSERT_NE(sprite, nullptr);
        sprite->getTexture()->setAliasTexParameters();
    }
    // While the context lives: the cached textures die with it.
    void TearDown() override { resetEngine(); }

    ProgressTimer* timer(Type type, float percentage) {
        ProgressTimer* t = ProgressTimer::create(sprite);
        t->setType(type);
        t->setPercentage(percentage);
        return t;
    }

    static std::vector<Vec2> positions(const ProgressTimer* t) {
        std::vector<Vec2> out;
        for (const V2F_C4B_T2F& v : t->getVertexData()) out.push_back(v.vertices);
        return out;
    }

    SpriteFixtureRoot root;
    Sprite* sprite = nullptr;
};

TEST_F(ProgressTimerTest, NewTimerHasTheDefaults) {
    ProgressTimer* t = ProgressTimer::create(sprite);
    EXPECT_EQ(t->getType(), Type::RADIAL);
    EXPECT_EQ(t->getPercentage(), 0.0f);
    EXPECT_EQ(t->getMidpoint(), Vec2(0.5f, 0.5f));
    EXPECT_EQ(t->getBarChangeRate(), Vec2(1, 1));
    EXPECT_FALSE(t->isReverseDirection());
    EXPECT_EQ(t->getAnchorPoint(), Vec2(0.5f, 0.5f));
    EXPECT_EQ(t->getContentSize(), Size(16, 16));
    EXPECT_EQ(t->getSprite(), sprite);
    // Nothing to draw until the percentage moves; 0 again changes nothing.
    EXPECT_TRUE(t->getVertexData().empty());
    t->setPercentage(0);
    EXPECT_TRUE(t->getVertexData().empty());
}

TEST_F(ProgressTimerTest, GeometryOfRadialAndBarModes) {
    struct Case {
        std::string name;
        Type type;
        bool reverse;
        Vec2 midpoint;
        Vec2 rate;
        float percentage;
        std::vector<Vec2> vertices;
    };
    const Vec2 mid(0.5f, 0.5f), full(1, 1);
    const std::vector<Case> cases = {
        // Midpoint, 12 o'clock, the top right corner, the middle of the right edge.
        {"radial 25%", Type::RADIAL, false, mid, full, 25, {{8, 8}, {8, 16}, {16, 16}, {16, 8}}},
        {"radial 50%", Type::RADIAL, false, mid, full, 50, {{8, 8}, {8, 16}, {16, 16}, {16, 0}, {8, 0}}},
        {"radial 100%",
         Type::RADIAL,
         false,
         mid,
         full,
         100,
         {{8, 8}, {8, 16}, {16, 16}, {16, 0}, {0, 0}, {0, 16}, {8, 16}}},
        {"reversed radial 25%", Type::RADIAL, true, mid, full, 25, {{8, 8}, {8, 16}, {0, 16}, {0, 8}}},
        // The sweep starts above an off-centre midpoint.
        {"radial 12.5% from (0.25, 0.5)", Type::RADIAL, false, {0.25f, 0.5f}, full, 12.5f,
         {{4, 8}, {4, 16}, {12, 16}}},
        // Reversed, off-centre: the top edge is still split above the
        // midpoint, so an almost full sweep ends on the top right part.
        {"reversed radial 87.5% from (0.25, 0.5)",
         Type::RADIAL,
         true,
         {0.25f, 0.5f},
         full,
         87.5f,
         {{4, 8}, {4, 16}, {0, 16}, {0, 0}, {16, 0}, {16, 16}, {12, 16}}},
        // Grows from the left edge: min (0, 0), max (0.5, 1) after the shift.
        {"bar from the left 50%", Type::BAR, false, {0, 0.5f}, {1, 0}, 50, {{0, 16}, {0, 0}, {8, 16}, {8, 0}}},
        {"bar 0% is degenerate", Type::BAR, false, mid, full, 0, {{8, 8}, {8, 8}, {8, 8}, {8, 8}}},
        {"bar 50% both axes", Type::BAR, false, mid, full, 50, {{4, 12}, {4, 4}, {12, 12}, {12, 4}}},
        // Everything outside the bar: the left strip, then the right one.
        {"reversed bar 50%",
         Type::BAR,
         true,
         mid,
         {1, 0},
         50,
         {{0, 16}, {0, 0}, {4, 16}, {4, 0}, {12, 16}, {12, 0}, {16, 16}, {16, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProgressTimer* t = ProgressTimer::create(sprite);
        t->setType(c.type);
        t->setReverseDirection(c.reverse);
        t->setMidpoint(c.midpoint);
        t->setBarChangeRate(c.rate);
        t->setPercentage(c.percentage == 0 ? 1 : 0);  // make the next call a change
        t->setPercentage(c.percentage);
        const std::vector<Vec2> got = positions(t);
        ASSERT_EQ(got.size(), c.vertices.size());
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_NEAR(got[i].x, c.vertices[i].x, 1e-4f) << "vertex " << i;
            EXPECT_NEAR(got[i].y, c.vertices[i].y, 1e-4f) << "vertex " << i;
        }
    }
}

TEST_F(ProgressTimerTest, TextureCoordinatesAndColoursFollowTheSprite) {
    ProgressTimer* t = timer(Type::RADIAL, 25);
    const V3F_C4B_T2F_Quad& quad = sprite->getQuad();
    const std::vector<V2F_C4B_T2F>& data = t->getVertexData();
    ASSERT_EQ(data.size(), 4u);
    // The top right corner takes the quad's top right texture coordinate.
    EXPECT_FLOAT_EQ(data[2].texCoords.u, quad.tr.texCoords.u);
    EXPECT_FLOAT_EQ(data[2].texCoords.v, quad.tr.texCoords.v);
    EXPECT_FLOAT_EQ(data[0].texCoords.u, (quad.bl.texCoords.u + quad.tr.texCoords.u) / 2);

    t->setColor(Color3B(10, 20, 30));
    t->setOpacity(99);
    EXPECT_EQ(sprite->getColor(), Color3B(10, 20, 30));
    EXPECT_EQ(t->getOpacity(), 99);
    for (const V2F_C4B_T2F& v : t->getVertexData()) EXPECT_EQ(v.colors, sprite->getQuad().tl.colors);
}

TEST_F(ProgressTimerTest, SettersClampAndDropTheGeometry) {
    ProgressTimer* t = timer(Type::RADIAL, 40);
    t->setPercentage(150);
    EXPECT_EQ(t->getPercentage(), 100.0f);
    t->setPercentage(-3);
    EXPECT_EQ(t->getPercentage(), 0.0f);
    t->setMidpoint(Vec2(2, -1));
    EXPECT_EQ(t->getMidpoint(), Vec2(1, 0));

    // A new type, direction or sprite draws nothing until the percentage
    // changes; the same value again drops nothing.
    t->setPercentage(40);
    t->setType(Type::RADIAL);
    t->setReverseDirection(false);
    t->setSprite(sprite);
    EXPECT_FALSE(t->getVertexData().empty());
    t->setType(Type::BAR);
    EXPECT_TRUE(t->getVertexData().empty());
    t->setPercentage(41);
    EXPECT_EQ(t->getVertexData().size(), 4u);
    t->setReverseDirection(true);
    EXPECT_TRUE(t->getVertexData().empty());
    t->setPercentage(42);
    EXPECT_EQ(t->getVertexData().size(), 8u);

    Sprite* other = Sprite::create("red2.png");
    ASSERT_NE(other, nullptr);
    t->setSprite(other);
    EXPECT_TRUE(t->getVertexData().empty());
    EXPECT_EQ(t->getContentSize(), Size(2, 2));
}

TEST_F(ProgressTimerTest, WithoutASpriteNothingIsBuiltOrDrawn) {
    ProgressTimer* empty = ProgressTimer::create(nullptr);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->getContentSize(), Size::ZERO);
    empty->setPercentage(50);
    EXPECT_TRUE(empty->getVertexData().empty());
    EXPECT_EQ(empty->getOpacity(), 255);
    empty->setColor(Color3B::RED);

    // Taking the sprite away from a timer that has one.
    ProgressTimer* t = timer(Type::RADIAL, 50);
    const unsigned before = sprite->getReferenceCount();
    t->setSprite(nullptr);
    EXPECT_EQ(sprite->getReferenceCount(), before - 1);
    EXPECT_TRUE(t->getVertexData().empty());
    t->setPercentage(60);
    EXPECT_TRUE(t->getVertexData().empty());

    Renderer* renderer = Director::getInstance()->getRenderer();
    renderer->clearDrawStats();
    t->draw(renderer, Mat4::IDENTITY, 0);
    empty->draw(renderer, Mat4::IDENTITY, 0);
    renderer->render();
    EXPECT_EQ(renderer->getDrawnBatches(), 0);
}

// Draws through the Director's renderer (which counts the draw calls) with a
// 2D projection of the surface.
class ProgressTimerDraw : public ProgressTimerTest {
protected:
    void SetUp() override {
        ProgressTimerTest::SetUp();
        Mat4 projection;
        Mat4::createOrthographicOffCenter(0, 64, 0, 64, -1024, 1024, &projection);
        Director::getInstance()->loadMatrix(Director::MATRIX_STACK_PROJECTION, projection);
        renderer = Director::getInstance()->getRenderer();
        renderer->initGLView();
        glViewport(0, 0, 64, 64);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }

    // The timer at the centre, doubled: the sprite covers x, y 16..47.
    void drawTimer(ProgressTimer* t) {
        t->setPosition(Vec2(32, 32));
        t->setScale(2);
        t->draw(renderer, t->getNodeToParentTransform(), 0);
        renderer->clearDrawStats();
        renderer->render();
    }

    // The centre pixel of each quadrant: top left, top right, bottom left,
    // bottom right.
    std::vector<RGBA> quadrants() { return {gl.pixel(24, 40), gl.pixel(40, 40), gl.pixel(24, 24), gl.pixel(40, 24)}; }

    Renderer* renderer = nullptr;
    const RGBA black{0, 0, 0, 255}, red{255, 0, 0, 255}, green{0, 255, 0, 255}, blue{0, 0, 255, 255},
        white{255, 255, 255, 255};
};

TEST_F(ProgressTimerDraw, RadialQuarterShowsTheTopRightQuadrantInOneFan) {
    drawTimer(timer(Type::RADIAL, 25));
    EXPECT_EQ(renderer->getDrawnBatches(), 1);
    EXPECT_EQ(renderer->getDrawnVertices(), 4);
    EXPECT_EQ(quadrants(), (std::vector<RGBA>{black, green, black, black}));
    // Outside the sprite nothing is drawn.
    EXPECT_EQ(gl.pixel(50, 40), black);
}

TEST_F(ProgressTimerDraw, RadialThreeQuartersAndReversedHalf) {
    drawTimer(timer(Type::RADIAL, 75));
    EXPECT_EQ(quadrants(), (std::vector<RGBA>{black, green, blue, white}));

    glClear(GL_COLOR_BUFFER_BIT);
    ProgressTimer* t = ProgressTimer::create(sprite);
    t->setReverseDirection(true);
    t->setPercentage(50);
    drawTimer(t);
    EXPECT_EQ(quadrants(), (std::vector<RGBA>{red, black, blue, black}));
}

TEST_F(ProgressTimerDraw, BarsAndTheirComplement) {
    ProgressTimer* t = ProgressTimer::create(sprite);
    t->setType(Type::BAR);
    t->setMidpoint(Vec2(0, 0.5f));
    t->setBarChangeRate(Vec2(1, 0));
    t->setPercentage(50);
    drawTimer(t);
    EXPECT_EQ(renderer->getDrawnBatches(), 1);
    EXPECT_EQ(quadrants(), (std::vector<RGBA>{red, black, blue, black}));

    // Reversed: what lies outside the bar, in two strips.
    glClear(GL_COLOR_BUFFER_BIT);
    t->setReverseDirection(true);
    t->setPercentage(51);
    drawTimer(t);
    EXPECT_EQ(renderer->getDrawnBatches(), 2);
    EXPECT_EQ(renderer->getDrawnVertices(), 8);
    EXPECT_EQ(quadrants(), (std::vector<RGBA>{black, green, black, white}));
}

}  // namespace
}  // namespace ge::test
