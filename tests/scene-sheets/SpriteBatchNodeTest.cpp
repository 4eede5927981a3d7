// The sprite batch node: atlas order by z, growth, removal, refusals, and one
// draw call for all its sprites.
#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <string>
#include <vector>

#include "GLCallCounter.h"
#include "SheetsTestSupport.h"
#include "TestSupport.h"
#include "core/Director.h"
#include "core/math/Mat4.h"
#include "renderer/Renderer.h"
#include "renderer/TextureAtlas.h"
#include "scene/Sprite.h"
#include "scene/SpriteBatchNode.h"
#include "scene/SpriteFrameCache.h"

namespace ge {
namespace {

// Drives a batch node and reads back its atlas, its log lines and the pixels it draws. SetUp loads
// one texture and builds the batch on it; markedSprite cuts a one-pixel column out of that texture
// and atlasMarks recovers the column numbers from the quads, so atlas order reads as a list of
// integers. Adding a child only appends its quad, so tests that expect z order call
// sortAllChildren first. The drawing fixture adds a projection and its own renderer, and its
// frame() visits the batch and then renders what was queued.
class SpriteBatchNodeTest : public test::SheetsTest {
protected:
    void SetUp() override {
        test::SheetsTest::SetUp();
        texture = test::fixtureTexture("sheet.png");
        ASSERT_NE(texture, nullptr);
        batch = SpriteBatchNode::createWithTexture(texture);
        ASSERT_NE(batch, nullptr);
    }

    // A sprite showing column `mark` of the 64-pixel-wide texture, so that
    // its quad's texture coordinate tells which sprite it is.
    Sprite* markedSprite(int mark) { return Sprite::createWithTexture(texture, Rect(float(mark), 0, 1, 1)); }
    // Undoes the division by the texture width of 64; adding 0.5 before the cast rounds to
    // nearest. Mark 10 is stored as u = 10/64 = 0.15625, which gives 10.5 here and is cut to 10.
    // It holds only for marks from 0 to 63 on a texture 64 pixels wide.
    static int markOf(const V3F_C4B_T2F_Quad& quad) { return static_cast<int>(quad.bl.texCoords.u * 64 + 0.5f); }

    std::vector<int> atlasMarks() const {
        std::vector<int> marks;
        TextureAtlas* atlas = batch->getTextureAtlas();
        const V3F_C4B_T2F_Quad* quads = atlas->getQuads();
        for (ssize_t i = 0; i < atlas->getTotalQuads(); ++i) marks.push_back(markOf(quads[i]));
        return marks;
    }

    Texture2D* texture = nullptr;
    SpriteBatchNode* batch = nullptr;
};

TEST_F(SpriteBatchNodeTest, ThirtySpritesGrowTheAtlasOnce) {
    test::LogCapture log;
    for (int i = 0; i < 30; ++i) batch->addChild(markedSprite(i));
    // The batch starts with room for 29 quads, so the thirtieth sprite forces the growth. The new
    // capacity equals (29 + 1) * 4 / 3 = 40.
    EXPECT_EQ(batch->getTextureAtlas()->getCapacity(), 40);
    EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), 30);
    int resizes = 0;
    // The comparison adds 1 for each line that reports a resize and 0 for the others.
    for (const std::string& line : log.lines()) resizes += line.find("resizing TextureAtlas") != std::string::npos;
    EXPECT_EQ(resizes, 1);
    EXPECT_TRUE(log.contains("ge: SpriteBatchNode: resizing TextureAtlas capacity from [29] to [40]."));
}

TEST_F(SpriteBatchNodeTest, ZOrderBecomesAtlasOrder) {
    Sprite* two = markedSprite(2);
    Sprite* minusOne = markedSprite(10);
    Sprite* one = markedSprite(1);
    batch->addChild(two, 2);
    batch->addChild(minusOne, -1);
    batch->addChild(one, 1);
    EXPECT_EQ(atlasMarks(), (std::vector<int>{2, 10, 1}));  // appended in arrival order

    // Sorting assigns the atlas indices by z (-1, 1, 2) and moves the quads along with them.
    batch->sortAllChildren();
    EXPECT_EQ(minusOne->getAtlasIndex(), 0);
    EXPECT_EQ(one->getAtlasIndex(), 1);
    EXPECT_EQ(two->getAtlasIndex(), 2);
    EXPECT_EQ(atlasMarks(), (std::vector<int>{10, 1, 2}));
    // The descendants list must follow the same order as the quads, since a sprite's atlas index
    // is also its position in that list.
    EXPECT_EQ(batch->getDescendants(), (std::vector<Sprite*>{minusOne, one, two}));

    // A sprite's children: negative z before it, the others after.
    Sprite* parent = markedSprite(20);
    Sprite* front = markedSprite(23);
    Sprite* back = markedSprite(21);
    batch->addChild(parent, 5);
    parent->addChild(front, 3);
    parent->addChild(back, -1);
    batch->sortAllChildren();
    // The parent has z 5 and so follows the sprite with z 2. Its own children are sorted around
    // it: 21 (z -1), then 20, then 23 (z 3).
    EXPECT_EQ(atlasMarks(), (std::vector<int>{10, 1, 2, 21, 20, 23}));

    // Reordering a child moves its quad at the next sort.
    batch->reorderChild(minusOne, 10);
    batch->sortAllChildren();
    // With z 10 the sprite marked 10 now passes the parent at z 5 and the parent's whole subtree,
    // so it goes from first to last.
    EXPECT_EQ(atlasMarks(), (std::vector<int>{1, 2, 21, 20, 23, 10}));
    for (size_t i = 0; i < batch->getDescendants().size(); ++i) {
        EXPECT_EQ(batch->getDescendants()[i]->getAtlasIndex(), static_cast<ssize_t>(i));
    }
}

TEST_F(SpriteBatchNodeTest, RemovalLowersLaterIndicesAndFreesTheSprites) {
    Sprite* a = markedSprite(1);
    Sprite* b = markedSprite(2);
    Sprite* c = markedSprite(3);
    Sprite* child = markedSprite(4);
    batch->addChild(a);
    batch->addChild(b);
    batch->addChild(c);
    b->addChild(child);  // joins the batch through its batched parent
    EXPECT_EQ(child->getBatchNode(), batch);
    batch->sortAllChildren();
    // A child's quad stands next to its parent's, so 4 comes before 3 although c was added to the
    // batch before the child existed there.
    EXPECT_EQ(atlasMarks(), (std::vector<int>{1, 2, 4, 3}));

    batch->removeChild(b, true);
    // Removing b takes two quads out, its own and its child's, so c drops from index 3 to index 1.
    EXPECT_EQ(c->getAtlasIndex(), 1);
    EXPECT_EQ(atlasMarks(), (std::vector<int>{1, 3}));
    EXPECT_EQ(b->getBatchNode(), nullptr);
    EXPECT_EQ(child->getBatchNode(), nullptr);
    EXPECT_EQ(child->getAtlasIndex(), Sprite::INDEX_NOT_INITIALIZED);

    batch->removeAllChildrenWithCleanup(true);
    // Both sprites are still readable after the removal because the autorelease pool has not been
    // drained within this test.
    for (Sprite* sprite : {a, c}) {
        EXPECT_EQ(sprite->getBatchNode(), nullptr);
        EXPECT_EQ(sprite->getAtlasIndex(), Sprite::INDEX_NOT_INITIALIZED);
        // Standalone again: the quad is back in local coordinates.
        EXPECT_EQ(sprite->getQuad().tr.vertices, Vec3(1, 1, 0));
    }
    EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), 0);
    EXPECT_TRUE(batch->getDescendants().empty());
}

TEST_F(SpriteBatchNodeTest, SpritesOutlivingTheirBatchNodeBecomeStandalone) {
    auto* node = SpriteBatchNode::createWithTexture(texture);
    // This retain is balanced by the release below, which leaves the pool's reference as the last
    // one, so clearing the pool destroys the node.
    node->retain();
    Sprite* sprite = markedSprite(1);
    // The test's own reference carries the sprite past both the node's end and the clearing of the
    // pool; it is given back at the end of the test.
    sprite->retain();
    node->addChild(sprite);
    node->release();  // goes with the pool below
    // The texture from SetUp is autoreleased as well, so the fixture's texture and batch must not
    // be used after this call.
    PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(sprite->getBatchNode(), nullptr);
    EXPECT_EQ(sprite->getTextureAtlas(), nullptr);
    sprite->release();
}

TEST_F(SpriteBatchNodeTest, BadChildrenIndicesAndCapacitiesAreRefused) {
    test::LogCapture log;
    batch->addChild(Node::create());
    EXPECT_TRUE(log.contains("ge: SpriteBatchNode only supports Sprites as children"));
    batch->addChild(Sprite::createWithTexture(test::solidTexture(8, 8)));
    EXPECT_TRUE(log.contains("ge: SpriteBatchNode: Sprite is not using the same texture id"));
    Sprite* batched = markedSprite(1);
    batch->addChild(batched);
    // The restriction to sprites also holds one level down, for children of a sprite that is
    // already batched.
    batched->addChild(Node::create());
    EXPECT_EQ(batch->getChildrenCount(), 1);
    EXPECT_EQ(batched->getChildrenCount(), 0);
    EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), 1);
    batch->addChild(batched);  // already a child
    EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), 1);

    batch->removeChildAtIndex(5, true);
    EXPECT_TRUE(log.contains("ge: SpriteBatchNode::removeChildAtIndex: index 5 outside the 1 children"));
    EXPECT_EQ(batch->getChildrenCount(), 1);

    // The 16-bit indices limit the atlas.
    const ssize_t limit = TextureAtlas::MAX_CAPACITY;
    // 16384 quads of four vertices make 65536 vertices, numbered 0 to 65535, which is the whole
    // 16-bit range. One more quad could not be indexed.
    EXPECT_EQ(SpriteBatchNode::createWithTexture(texture, limit + 1), nullptr);
    batch->reserveCapacity(limit + 1);
    // A refused reservation leaves the capacity as it was rather than clamping it to the limit.
    EXPECT_EQ(batch->getTextureAtlas()->getCapacity(), SpriteBatchNode::DEFAULT_CAPACITY);
    batch->insertQuadFromSprite(markedSprite(2), limit);
    EXPECT_TRUE(log.contains("insertQuadFromSprite: index 16384 outside 0 ... 16383"));

    batch->reserveCapacity(limit);
    // The batched sprite already owns one quad, so the total becomes 1 + 16382 = 16383 and a
    // single place is left.
    batch->getTextureAtlas()->increaseTotalQuadsWith(limit - 2);  // as if full but one
    Sprite* pair = markedSprite(3);
    pair->addChild(markedSprite(4));
    batch->addChild(pair);
    EXPECT_TRUE(log.contains("ge: SpriteBatchNode: 2 more quads would pass the atlas limit of 16384"));
    // The pair needs two quads and is refused as a whole: neither the parent nor its child takes
    // the last place.
    EXPECT_EQ(pair->getBatchNode(), nullptr);
    EXPECT_EQ(batch->getChildrenCount(), 1);
    batch->addChild(markedSprite(5));
    // A lone sprite still fits, which shows that the limit itself can be reached.
    EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), limit);
}

TEST_F(SpriteBatchNodeTest, InsertingAQuadPastTheCapacityGrowsTheAtlas) {
    test::LogCapture log;
    Sprite* sprite = markedSprite(7);
    batch->insertQuadFromSprite(sprite, 50);
    // One growth step is not enough for index 50, so growth repeats until the index fits: 29 to
    // 40, then (40 + 1) * 4 / 3 = 54 in whole numbers.
    EXPECT_TRUE(log.contains("from [29] to [40]."));
    EXPECT_TRUE(log.contains("from [40] to [54]."));
    EXPECT_EQ(batch->getTextureAtlas()->getCapacity(), 54);
    // The total runs up to the inserted index, 50 + 1, even though no quads were added before it.
    EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), 51);
    EXPECT_EQ(sprite->getAtlasIndex(), 50);
    EXPECT_EQ(markOf(batch->getTextureAtlas()->getQuads()[50]), 7);
    // Inserting a quad directly does not make the sprite a child of the batch.
    EXPECT_EQ(batch->getChildrenCount(), 0);
}

// Draws through a renderer of the test's own with a 2D projection of the
// 64 x 64 surface (one unit per pixel).
class SpriteBatchDraw : public SpriteBatchNodeTest {
protected:
    // The base SetUp must come first, as it creates the batch. The projection goes onto the
    // Director's matrix stack, which is shared state, so TearDown resets it before the engine is
    // reset.
    void SetUp() override {
        SpriteBatchNodeTest::SetUp();
        Mat4 projection;
        Mat4::createOrthographicOffCenter(0, 64, 0, 64, -1024, 1024, &projection);
        Director::getInstance()->loadMatrix(Director::MATRIX_STACK_PROJECTION, projection);
        renderer.initGLView();
        glViewport(0, 0, 64, 64);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    void TearDown() override {
        Director::getInstance()->resetMatrixStack();
        SpriteBatchNodeTest::TearDown();
    }
    void frame() {
        // Clearing the counters first makes them describe this one frame, not the sum of several.
        stats()->clearDrawStats();
        batch->visit(&renderer, Mat4::IDENTITY, 0);
        renderer.render();
    }
    // The atlas counts its draws on the Director's renderer.
    static Renderer* stats() { return Director::getInstance()->getRenderer(); }

    Renderer renderer;
};

TEST_F(SpriteBatchDraw, AllSpritesDrawWithOneCall) {
    // The batch from SetUp holds a separate texture object and would refuse sprites made from
    // these frames, so the test replaces it below.
    cache()->addSpriteFramesWithFile("sheet-v0.plist");  // red
    cache()->addSpriteFramesWithFile("sheet-v1.plist");  // green
    cache()->addSpriteFramesWithFile("sheet-v3.plist");  // white
    // The frames' texture is the texture cache's copy of sheet.png.
    batch = SpriteBatchNode::create("sheet.png");
    ASSERT_NE(batch, nullptr);

    struct Placed {
        const char* frame;
        Vec2 at;
        test::RGBA colour;
    };
    const Placed placed[] = {
        {"red", Vec2(16, 48), {255, 0, 0, 255}},
        {"green", Vec2(48, 48), {0, 255, 0, 255}},
        {"white", Vec2(48, 16), {255, 255, 255, 255}},
    };
    for (const Placed& p : placed) {
        Sprite* sprite = Sprite::createWithSpriteFrameName(p.frame);
        ASSERT_NE(sprite, nullptr);
        // The red frame is trimmed (40 x 36 untrimmed): centre its rect.
        sprite->setAnchorPoint(Vec2(0.5f, 0.5f));
        sprite->setPosition(p.at);
        batch->addChild(sprite);
    }
    // A hidden sprite with a child: neither draws.
    Sprite* hidden = Sprite::createWithSpriteFrameName("white");
    hidden->setPosition(Vec2(16, 16));
    hidden->addChild(Sprite::createWithSpriteFrameName("red"));
    batch->addChild(hidden);
    hidden->setVisible(false);

    test::GLCallCounter calls;
    frame();
    EXPECT_EQ(calls.count("glDrawElements"), 1);
    EXPECT_EQ(stats()->getDrawnBatches(), 1);
    // Five sprites at six indices each: the three placed ones, the hidden one and its child.
    // Hidden sprites keep their quads in the draw, but those quads leave no pixels.
    EXPECT_EQ(stats()->getDrawnVertices(), 5 * 6);

    EXPECT_EQ(gl.pixel(16 + 1, 48), (test::RGBA{255, 0, 0, 255}));
    EXPECT_EQ(gl.pixel(48, 48), (test::RGBA{0, 255, 0, 255}));
    EXPECT_EQ(gl.pixel(48, 16), (test::RGBA{255, 255, 255, 255}));
    // This is where the hidden white sprite stands; it must stay the clear colour.
    EXPECT_EQ(gl.pixel(16, 16), (test::RGBA{0, 0, 0, 255}));
    EXPECT_EQ(gl.pixel(2, 2), (test::RGBA{0, 0, 0, 255}));

    // Only the moved sprite's quad is rewritten, and it shows at its new place.
    glClear(GL_COLOR_BUFFER_BIT);
    // Children keep the order they were added in, so index 2 is the white sprite.
    Sprite* white = static_cast<Sprite*>(batch->getChildren().at(2));
    white->setPosition(Vec2(16, 16));
    EXPECT_TRUE(white->isDirty());
    EXPECT_FALSE(static_cast<Sprite*>(batch->getChildren().at(0))->isDirty());
    frame();
    EXPECT_EQ(gl.pixel(16, 16), (test::RGBA{255, 255, 255, 255}));
    // frame() does not clear the surface, so only the glClear above lets this check tell that the
    // old place is no longer drawn.
    EXPECT_EQ(gl.pixel(48, 16), (test::RGBA{0, 0, 0, 255}));
}

TEST_F(SpriteBatchDraw, AnEmptyBatchQueuesNothing) {
    test::GLCallCounter calls;
    // The batch from SetUp has no children, so visiting it must issue no draw call.
    frame();
    EXPECT_EQ(calls.count("glDrawElements"), 0);
    EXPECT_EQ(stats()->getDrawnBatches(), 0);
}

}  // namespace
}  // namespace ge
