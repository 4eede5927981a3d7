// The grid node: its subtree drawn into a grid's texture and blitted by the
// grid, the target before the children, and plain drawing without a grid.
#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <string>
#include <vector>

#include "EngineReset.h"
#include "RecordingNode.h"
#include "RttFixture.h"
#include "scene/Grid.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLStateCache.h"
#include "renderer/Texture2D.h"
#include "scene/Layer.h"
#include "scene/NodeGrid.h"
#include "scene/Scene.h"

namespace ge::test {
namespace {

// A one-cell grid whose blit draws the captured texture over the window,
// moved by `offset` points: with no offset the picture is unchanged.
class FlatGrid : public GridBase {
public:
    // Returns null when initWithSize refuses the size. On success the grid is autoreleased, so a
    // test that reads it after a frame needs a node holding it or a retain of its own.
    static FlatGrid* create(const Vec2& offset) {
        auto* grid = new FlatGrid();
        grid->offset = offset;
        if (!grid->initWithSize(Size(1, 1))) {
            delete grid;
            return nullptr;
        }
        grid->autorelease();
        return grid;
    }

    // Counts the call before anything can fail, so blits tells whether the grid was asked to draw
    // even if the program is absent. The ASSERT returns from this method only; the test itself
    // carries on.
    void blit() override {
        ++blits;
        GLProgram* program = GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE);
        ASSERT_NE(program, nullptr);
        program->use();
        // With an identity model-view the vertices below are plain window points, placed by the
        // projection in force.
        program->setUniformsForBuiltins(Mat4::IDENTITY);
        const Size window = Director::getInstance()->getWinSize();
        const Size& texture = _texture->getContentSizeInPixels();
        const float left = offset.x, bottom = offset.y;
        const float right = left + window.width, top = bottom + window.height;
        // Only the window's share of the texture is sampled, because a texture may be larger than
        // the window: a width of 48 in a texture of 64 would give s = 0.75, and equal sizes give
        // 1.
        const float s = window.width / texture.width, t = window.height / texture.height;
        // Strip order: bottom left, bottom right, top left, top right. The coordinates must keep
        // the same order, or the picture is twisted.
        const GLfloat vertices[] = {left, bottom, right, bottom, left, top, right, top};
        const GLfloat coordinates[] = {0, 0, s, 0, 0, t, s, t};
        GL::enableVertexAttribs(VERTEX_ATTRIB_FLAG_POSITION | VERTEX_ATTRIB_FLAG_TEX_COORD);
        // GL_ONE adds the captured colours as they are. Another multiplication by alpha here would
        // darken the half-transparent square.
        GL::blendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        // With no buffer bound, the pointers below are read as client memory; with one bound they
        // would be taken as offsets into it.
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 2, GL_FLOAT, GL_FALSE, 0, vertices);
        glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_TEX_COORD, 2, GL_FLOAT, GL_FALSE, 0, coordinates);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    }

    Vec2 offset;
    int blits = 0;
};

class NodeGridTest : public RttTest {
protected:
    // An asymmetric picture: a red block, a green bar and a half-transparent blue square.
    static Node* picture() {
        Node* node = Node::create();
        LayerColor* red = LayerColor::create(Color4B(255, 0, 0, 255), 20, 12);
        red->setPosition(Vec2(6, 40));
        LayerColor* green = LayerColor::create(Color4B(0, 255, 0, 255), 50, 4);
        green->setPosition(Vec2(10, 10));
        LayerColor* blue = LayerColor::create(Color4B(0, 0, 255, 128), 16, 16);
        // Covers 30 .. 46, 20 .. 36 and touches neither the red nor the green, so it blends with
        // the background alone.
        blue->setPosition(Vec2(30, 20));
        node->addChild(red);
        node->addChild(green);
        node->addChild(blue);
        return node;
    }

    // Can be called repeatedly in one test: the first call starts the Director, later ones replace
    // the running scene. The pixels are read after the second frame, so a grid may have blitted
    // more than once by then.
    std::vector<uint8_t> showAndRead(Node* content) {
        Scene* scene = Scene::create();
        scene->addChild(content);
        if (director->getRunningScene()) {
            director->replaceScene(scene);
        } else {
            director->runWithScene(scene);
        }
        frame();
        frame();
        return stage->pixels();
    }

    // Four bytes a pixel in rows of kSize, row 0 at the bottom as in node coordinates. x and y
    // must lie within the surface; nothing checks them here.
    static RGBA at(const std::vector<uint8_t>& pixels, int x, int y) {
        const uint8_t* p = &pixels[static_cast<size_t>((y * kSize + x) * 4)];
        return RGBA{p[0], p[1], p[2], p[3]};
    }
};

TEST_F(NodeGridTest, AFlatGridShowsTheChildAsDrawnDirectly) {
    const std::vector<uint8_t> direct = showAndRead(picture());
    ASSERT_EQ(at(direct, 10, 45), (RGBA{255, 0, 0, 255}));  // the picture is there

    NodeGrid* gridNode = NodeGrid::create();
    gridNode->addChild(picture());
    FlatGrid* grid = FlatGrid::create(Vec2::ZERO);
    ASSERT_NE(grid, nullptr);
    grid->setActive(true);
    gridNode->setGrid(grid);
    const std::vector<uint8_t> throughGrid = showAndRead(gridNode);
    EXPECT_GE(grid->blits, 1);
    // The colours match; the surface's own alpha differs where the
    // half-transparent square blended twice, and is never shown.
    int mismatches = 0;
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            RGBA a = at(direct, x, y), b = at(throughGrid, x, y);
            a[3] = b[3] = 0;
            // The count goes up for each differing pixel, but only the first five are reported by
            // position, which keeps a wholly wrong picture from flooding the output.
            if (a != b && mismatches++ < 5) {
                ADD_FAILURE() << "pixel " << x << ", " << y;
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
}

// The offset is what proves the path: a child also drawn directly would leave red at its old
// place.
TEST_F(NodeGridTest, TheChildReachesTheScreenOnlyThroughTheGrid) {
    NodeGrid* gridNode = NodeGrid::create();
    gridNode->addChild(picture());
    FlatGrid* grid = FlatGrid::create(Vec2(5, -8));
    ASSERT_NE(grid, nullptr);
    grid->setActive(true);
    gridNode->setGrid(grid);
    const std::vector<uint8_t> pixels = showAndRead(gridNode);
    // The red block (6 .. 26, 40 .. 52) moved by the blit's offset.
    EXPECT_EQ(at(pixels, 7, 41), (RGBA{0, 0, 0, 255}));
    // Moved by (5, -8) the block covers 11 .. 31, 32 .. 44. These two points lie just inside
    // opposite corners, while (7, 41) above was red only before the move.
    EXPECT_EQ(at(pixels, 12, 33), (RGBA{255, 0, 0, 255}));
    EXPECT_EQ(at(pixels, 30, 43), (RGBA{255, 0, 0, 255}));
    // The projection and viewport are the Director's again after the frame.
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], kSize);
    EXPECT_EQ(director->getProjection(), Director::PROJECTION_2D);
}

TEST_F(NodeGridTest, WithoutAnActiveGridItDrawsLikeAPlainNode) {
    const std::vector<uint8_t> direct = showAndRead(picture());

    // The grid's offset of (5, 5) would shift the picture if it were blitted, so either case would
    // fail visibly.
    for (bool withGrid : {false, true}) {
        NodeGrid* gridNode = NodeGrid::create();
        gridNode->addChild(picture());
        FlatGrid* grid = FlatGrid::create(Vec2(5, 5));
        ASSERT_NE(grid, nullptr);
        grid->retain();  // ours across the frames, set or not
        if (withGrid) gridNode->setGrid(grid);  // never activated
        const Mat4 projection = director->getMatrix(Director::MATRIX_STACK_PROJECTION);
        const std::vector<uint8_t> pixels = showAndRead(gridNode);
        EXPECT_EQ(grid->blits, 0);
        // Alpha is compared too, unlike in the flat grid's test, since here the square is blended
        // only once.
        EXPECT_EQ(pixels, direct) << (withGrid ? "inactive grid" : "no grid");
        EXPECT_EQ(director->getMatrix(Director::MATRIX_STACK_PROJECTION), projection);
        grid->release();
    }
}

TEST_F(NodeGridTest, TheTargetIsVisitedBeforeEveryChild) {
    std::vector<std::string> journal;
    NodeGrid* gridNode = NodeGrid::create();
    // Added in the opposite order to their z values, and the target is set last, so the expected
    // journal cannot come from insertion order.
    gridNode->addChild(RecordingNode::create("above", &journal), 1);
    gridNode->addChild(RecordingNode::create("below", &journal), -1);
    gridNode->setTarget(RecordingNode::create("target", &journal));
    gridNode->visit(renderer(), Mat4::IDENTITY, Node::FLAGS_TRANSFORM_DIRTY);
    renderer()->render();
    EXPECT_EQ(journal, (std::vector<std::string>{"target:draw", "below:draw", "above:draw"}));
    // The target is visited by the grid node without becoming its child.
    EXPECT_EQ(gridNode->getTarget()->getParent(), nullptr);
}

TEST_F(NodeGridTest, GridsNeedCellsAndATexture) {
    GridBase* grid = GridBase::create(Size(4, 2));
    ASSERT_NE(grid, nullptr);
    EXPECT_FALSE(grid->isActive());
    EXPECT_EQ(grid->getTexture()->getPixelsWide(), kSize);  // the window, a power of two already
    // One cell's size: a window of 64 split into 4 x 2 cells gives steps of 16 and 32.
    EXPECT_EQ(grid->getStep(), Vec2(kSize / 4.0f, kSize / 2.0f));

    // Zero, negative and less than one whole cell. A new LogCapture for each size makes every
    // refusal log its own message.
    for (const Size& cells : {Size(0, 4), Size(4, -1), Size(0.5f, 0.5f)}) {
        LogCapture log;
        EXPECT_EQ(GridBase::create(cells), nullptr);
        EXPECT_TRUE(log.contains("Grid: refused a grid"));
    }
    LogCapture log;
    EXPECT_EQ(GridBase::create(Size(2, 2), nullptr, false), nullptr);
    EXPECT_TRUE(log.contains("Grid: no texture"));

    // Switching a grid off puts the Director's projection back.
    const Mat4 expected = director->getMatrix(Director::MATRIX_STACK_PROJECTION);
    grid->setActive(true);
    grid->set2DProjection();
    // Shows that the projection really changed; without this the comparison after switching off
    // could pass with nothing restored.
    EXPECT_NE(director->getMatrix(Director::MATRIX_STACK_PROJECTION), expected);
    grid->setActive(false);
    EXPECT_EQ(director->getMatrix(Director::MATRIX_STACK_PROJECTION), expected);
}

// A plain TEST, without the fixture that sets up a surface, so there is no window to size a
// texture by. With no TearDown to rely on, it resets the engine itself.
TEST(GridWithoutView, IsRefused) {
    LogCapture log;
    EXPECT_EQ(GridBase::create(Size(2, 2)), nullptr);
    EXPECT_TRUE(log.contains("Grid: no texture of"));
    resetEngine();
}

}  // namespace
}  // namespace ge::test
