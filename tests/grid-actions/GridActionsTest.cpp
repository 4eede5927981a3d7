// The grid kinds and the grid actions: vertices and tiles as the effects
// move them, the pictures they draw, grid switching off and reuse, and the
// sizes and targets they refuse.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <optional>
#include <vector>

#include "TestSupport.h"
#include "WindowStage.h"
#include "actions/ActionGrid.h"
#include "actions/ActionGrid3D.h"
#include "actions/ActionInterval.h"
#include "actions/ActionTiledGrid.h"
#include "core/Director.h"
#include "scene/Layer.h"
#include "scene/NodeGrid.h"
#include "scene/Scene.h"

namespace ge::test {
namespace {

// Drives grid actions on a small off-centre picture and checks the vertices, tiles, pixels and log
// lines that result. Each test gets a fresh window stage with a running scene, and most hang a red
// left half under a grid node. An action puts its grid on the node in startWithTarget, so the
// tests start it first, then call update with a progress from 0 to 1 and read the grid back. Where
// timing or drawing matters, the action is run on the node instead and the stage steps frames.
// Starting another action can replace the grid, so the pointer is fetched again after such a
// start.
constexpr int kSize = 64;
constexpr float kPi = 3.14159265358979323846f;

// Holds the stage and scene the tests share. The expected coordinates assume kSize is 64: a grid
// of four cells across has a step of 16, so changing the size breaks the literal numbers in the
// tests.
class GridActionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The window is made here and not in a constructor so that a failure to open it can be
        // asserted. A fatal failure in SetUp makes the test framework skip the test body, which
        // would otherwise use a stage that is not there.
        stage.emplace(kSize, kSize, "grid");
        ASSERT_TRUE(stage->ok()) << stage->error();
        scene = stage->runScene();
    }
    void TearDown() override { stage.reset(); }

    // A grid node on the running scene showing a red block over the left half.
    NodeGrid* gridNodeWithLeftHalf() {
        NodeGrid* node = NodeGrid::create();
        node->addChild(LayerColor::create(Color4B(255, 0, 0, 255), kSize / 2, kSize));
        scene->addChild(node);
        return node;
    }

    // The thresholds leave room for small rounding in the drawn colours. A pixel between the two
    // ranges is neither red nor black, so the tests sample a few pixels away from an expected
    // edge.
    bool red(int x, int y) const {
        const RGBA p = stage->pixel(x, y);
        return p[0] > 200 && p[1] < 50 && p[2] < 50;
    }
    bool black(int x, int y) const {
        const RGBA p = stage->pixel(x, y);
        return p[0] < 50 && p[1] < 50 && p[2] < 50;
    }

    // Optional so that it can be built in SetUp and destroyed in TearDown, giving each test its
    // own window.
    std::optional<WindowStage> stage;
    Scene* scene = nullptr;
};

TEST_F(GridActionsTest, Waves3DMovesEveryVertexInDepthOnly) {
    NodeGrid* node = gridNodeWithLeftHalf();
    Waves3D* waves = Waves3D::create(1.0f, Size(4, 4), 2, 10.0f);
    ASSERT_NE(waves, nullptr);
    EXPECT_EQ(waves->getAmplitudeRate(), 1.0f);
    waves->startWithTarget(node);
    auto* grid = dynamic_cast<Grid3D*>(node->getGrid());
    ASSERT_NE(grid, nullptr);
    EXPECT_TRUE(grid->isActive());
    const Vec2 step = grid->getStep();
    EXPECT_EQ(step, Vec2(16, 16));  // a 64-pixel texture in four cells

    // Going back to 0.1 after 0.25 must give the first heights again, which holds only if each
    // update starts from the original vertices.
    for (float time : {0.1f, 0.25f, 0.1f}) {  // the effect never accumulates
        waves->update(time);
        for (const Vec2 at : {Vec2(0, 0), Vec2(1, 3), Vec2(4, 4), Vec2(3, 0)}) {
            const float x = at.x * step.x, y = at.y * step.y;
            const Vec3 v = grid->getVertex(at);
            EXPECT_FLOAT_EQ(v.x, x);
            EXPECT_FLOAT_EQ(v.y, y);
            // The phase is pi * time * waves * 2 plus a hundredth of x + y, with 2 waves and
            // amplitude 10. At time 0.1 the vertex (0, 0) rises to sin(0.4 pi) * 10, about 9.51.
            EXPECT_NEAR(v.z, std::sin(kPi * time * 2 * 2 + (x + y) * 0.01f) * 10.0f, 1e-4f)
                << at.x << "," << at.y << " at " << time;
            EXPECT_EQ(grid->getOriginalVertex(at).z, 0.0f);
        }
    }
}

TEST_F(GridActionsTest, VerticalWavesShiftThePicture) {
    NodeGrid* node = gridNodeWithLeftHalf();
    stage->frame();
    ASSERT_TRUE(red(8, 8));
    ASSERT_TRUE(black(40, 8));

    // A quarter of one wave: sin(pi/2 + y / 100) * 16 moves x by 16 at y = 0
    // and by about 12.8 at the top.
    Waves* waves = Waves::create(1.0f, Size(4, 4), 1, 16.0f, false, true);
    ASSERT_NE(waves, nullptr);
    // Started by hand and not through runAction, so the frame drawn below shows exactly the
    // vertices of update(0.25) and does not advance the effect.
    waves->startWithTarget(node);
    waves->update(0.25f);
    auto* grid = dynamic_cast<Grid3D*>(node->getGrid());
    ASSERT_NE(grid, nullptr);
    EXPECT_NEAR(grid->getVertex(Vec2(0, 0)).x, 16.0f, 1e-4f);
    // Vertex (2, 4) rests at x = 32, y = 64. Its phase is pi/2 + 0.64, and sin(pi/2 + 0.64) equals
    // cos(0.64), so x becomes about 44.8.
    EXPECT_NEAR(grid->getVertex(Vec2(2, 4)).x, 32.0f + 16.0f * std::cos(0.64f), 1e-3f);
    EXPECT_EQ(grid->getVertex(Vec2(2, 4)).y, 64.0f);  // no horizontal waves

    stage->frame();
    EXPECT_TRUE(black(8, 8));   // the block's left edge moved right by 16
    EXPECT_TRUE(red(20, 8));
    EXPECT_TRUE(red(40, 8));    // and its right edge past 32
    EXPECT_TRUE(black(52, 8));
    // Near the top the shift is about 13, which puts the right edge near x = 45, between the two
    // sampled columns.
    EXPECT_TRUE(red(42, 60));
    EXPECT_TRUE(black(50, 60));
}

TEST_F(GridActionsTest, ShakyTilesMoveCornersWithinTheRange) {
    NodeGrid* node = gridNodeWithLeftHalf();
    // Covers a usable range, zero and a negative one. The last two must leave the tiles still, and
    // not fail on an empty span of random offsets.
    for (int range : {3, 0, -2}) {
        ShakyTiles3D* shaky = ShakyTiles3D::create(1.0f, Size(4, 2), range, false);
        ASSERT_NE(shaky, nullptr);
        shaky->startWithTarget(node);
        auto* grid = dynamic_cast<TiledGrid3D*>(node->getGrid());
        ASSERT_NE(grid, nullptr);
        bool moved = false;
        for (int round = 0; round < 4; ++round) {
            shaky->update(0.5f);
            for (int i = 0; i < 4; ++i) {
                for (int j = 0; j < 2; ++j) {
                    const Quad3 now = grid->getTile(Vec2(i, j));
                    const Quad3 was = grid->getOriginalTile(Vec2(i, j));
                    for (auto [a, b] : {std::pair{now.bl, was.bl}, {now.br, was.br}, {now.tl, was.tl},
                                        {now.tr, was.tr}}) {
                        // The span is lopsided: range 3 allows offsets from -3 to 2, never +3.
                        // Ranges of zero or less allow only 0.
                        const float lowest = range > 0 ? -range : 0, highest = range > 0 ? range - 1 : 0;
                        EXPECT_GE(a.x - b.x, lowest);
                        EXPECT_LE(a.x - b.x, highest);
                        EXPECT_GE(a.y - b.y, lowest);
                        EXPECT_LE(a.y - b.y, highest);
                        EXPECT_EQ(a.z, b.z);  // no depth shake asked
                        moved = moved || a.x != b.x || a.y != b.y;
                    }
                }
            }
        }
        // Checks both directions: a positive range has to move some corner within the four rounds,
        // while the others may move none. With 256 random offsets at range 3, all of them being
        // zero is practically impossible.
        EXPECT_EQ(moved, range > 0) << "range " << range;
    }
    // The tiles of a tiled grid are laid out cell by cell.
    auto* grid = dynamic_cast<TiledGrid3D*>(node->getGrid());
    // The 4 by 2 grid has tiles 16 wide and 32 high, so tile (2, 1) spans x from 32 to 48 and y
    // from 32 to 64.
    const Quad3 tile = grid->getOriginalTile(Vec2(2, 1));
    EXPECT_EQ(tile.bl, Vec3(32, 32, 0));
    EXPECT_EQ(tile.tr, Vec3(48, 64, 0));
}

TEST_F(GridActionsTest, StopGridLeavesTheNodeDrawingAsBefore) {
    NodeGrid* node = gridNodeWithLeftHalf();
    stage->frame();
    // The picture drawn without a grid, kept for an exact comparison after the grid is switched
    // off.
    const std::vector<uint8_t> direct = stage->pixels();

    node->runAction(Sequence::create(Waves::create(0.1f, Size(4, 4), 1, 16.0f, true, true), StopGrid::create(),
                                     nullptr));
    stage->frame();
    stage->frame();
    ASSERT_NE(node->getGrid(), nullptr);
    EXPECT_NE(stage->pixels(), direct);  // the waves show
    // The waves last 0.1 s, about six frames at a sixtieth of a second each, so these frames leave
    // ample time for StopGrid to run after them.
    for (int i = 0; i < 12; ++i) stage->frame();
    EXPECT_EQ(node->getNumberOfRunningActions(), 0);
    // StopGrid leaves the grid attached to the node and only makes it inactive.
    EXPECT_FALSE(node->getGrid()->isActive());
    EXPECT_EQ(stage->pixels(), direct);
}

TEST_F(GridActionsTest, ReuseGridContinuesFromTheMovedVertices) {
    NodeGrid* node = gridNodeWithLeftHalf();
    Waves3D* first = Waves3D::create(1.0f, Size(2, 2), 1, 8.0f);
    first->startWithTarget(node);
    first->update(0.25f);
    GridBase* grid = node->getGrid();
    // Vertex (1, 1) rests at (32, 32), so its height is sin(pi/2 + 0.64) * 8, about 6.42. It must
    // not be zero, or the sum checked later could not tell a reused grid from a fresh one.
    const float moved = static_cast<Grid3D*>(grid)->getVertex(Vec2(1, 1)).z;
    ASSERT_NE(moved, 0.0f);

    ReuseGrid* reuse = ReuseGrid::create(1);
    reuse->startWithTarget(node);
    EXPECT_EQ(grid->getReuseGrid(), 1);

    Waves3D* second = Waves3D::create(1.0f, Size(2, 2), 1, 8.0f);
    second->startWithTarget(node);
    EXPECT_EQ(node->getGrid(), grid);  // the same grid, not a new one
    // The start used up the one reuse that was granted, so a further action would not continue
    // from this grid.
    EXPECT_EQ(grid->getReuseGrid(), 0);
    // At progress 0 the second wave still adds sin(0.64) * 8, about 4.78, from the position term.
    // Added to the first wave's 6.42 this gives about 11.19, which shows that the moved vertices
    // became the new starting point.
    second->update(0.0f);
    const float again = static_cast<Grid3D*>(grid)->getVertex(Vec2(1, 1)).z;
    EXPECT_NEAR(again, moved + std::sin(0.64f) * 8.0f, 1e-4f);

    // A reuse count on a grid of another size installs nothing.
    grid->setReuseGrid(1);
    LogCapture log;
    Waves3D* other = Waves3D::create(1.0f, Size(3, 3), 1, 8.0f);
    other->startWithTarget(node);
    // The update has to cope with a start that installed no grid.
    other->update(0.5f);
    EXPECT_EQ(node->getGrid(), grid);
    EXPECT_TRUE(log.contains("grid to reuse"));
}

TEST_F(GridActionsTest, FadeOutTileCurves) {
    // time, tile column and row, then the factor of each sweep.
    struct Case {
        float time;
        float column, row;
        float tr, bl, up, down;
    };
    // The first sweep gives ((column + row) / (8 * time))^6 and the second ((8 * (1 - time)) /
    // (column + row))^6; up and down use the row and 4 alone. For tile (1, 1) at 0.5 that is
    // (2/4)^6 = 0.015625 and (4/2)^6 = 64. The rows at time 0 and at tile (0, 0) cover the zero
    // divisors, where the factor is 1.
    const Case cases[] = {
        {0.0f, 1, 1, 1.0f, 4096.0f, 1.0f, 4096.0f},
        {0.5f, 1, 1, 0.015625f, 64.0f, 0.015625f, 64.0f},
        {0.5f, 3, 1, 1.0f, 1.0f, 0.015625f, 64.0f},
        {1.0f, 0, 0, 0.0f, 1.0f, 0.0f, 1.0f},
    };
    // All four are held by the base type, so the calls below also check that testFunc is
    // dispatched to the derived sweep.
    FadeOutTRTiles* tr = FadeOutTRTiles::create(1, Size(4, 4));
    FadeOutTRTiles* bl = FadeOutBLTiles::create(1, Size(4, 4));
    FadeOutTRTiles* up = FadeOutUpTiles::create(1, Size(4, 4));
    FadeOutTRTiles* down = FadeOutDownTiles::create(1, Size(4, 4));
    for (const Case& c : cases) {
        const Size at(c.column, c.row);
        EXPECT_FLOAT_EQ(tr->testFunc(at, c.time), c.tr) << c.time << " " << c.column;
        EXPECT_FLOAT_EQ(bl->testFunc(at, c.time), c.bl) << c.time << " " << c.column;
        EXPECT_FLOAT_EQ(up->testFunc(at, c.time), c.up) << c.time << " " << c.column;
        EXPECT_FLOAT_EQ(down->testFunc(at, c.time), c.down) << c.time << " " << c.column;
    }
}

TEST_F(GridActionsTest, FadeOutTilesShrinkHideAndRestoreTiles) {
    NodeGrid* node = gridNodeWithLeftHalf();
    FadeOutTRTiles* fade = FadeOutTRTiles::create(1, Size(4, 4));
    fade->startWithTarget(node);
    auto* grid = static_cast<TiledGrid3D*>(node->getGrid());
    fade->update(0.5f);
    // Tile (1, 1): factor 1/64, corners 8 * (1 - 1/64) towards the centre.
    const Quad3 shrunk = grid->getTile(Vec2(1, 1));
    // 7.875, so the tile that spanned 16 to 32 shrinks to 23.875 to 24.125 around its centre at
    // 24.
    const float in = 8.0f * (1.0f - 0.015625f);
    EXPECT_FLOAT_EQ(shrunk.bl.x, 16 + in);
    EXPECT_FLOAT_EQ(shrunk.tr.y, 32 - in);
    EXPECT_EQ(grid->getTile(Vec2(3, 3)).tr, Vec3(64, 64, 0));  // factor above 1: whole
    fade->update(1.0f);
    EXPECT_EQ(grid->getTile(Vec2(0, 0)).tr, Vec3());  // factor 0: hidden
    fade->turnOnTile(Vec2(0, 0));
    EXPECT_EQ(grid->getTile(Vec2(0, 0)).tr, Vec3(16, 16, 0));

    // Up and down shrink in height only.
    FadeOutUpTiles* upward = FadeOutUpTiles::create(1, Size(4, 4));
    upward->startWithTarget(node);
    // Factor 0.5 moves the bottom and top edges 8 * (1 - 0.5) = 4 inwards, from 16 and 32 to 20
    // and 28, while x keeps its 32 to 48.
    upward->transformTile(Vec2(2, 1), 0.5f);
    const Quad3 flat = static_cast<TiledGrid3D*>(node->getGrid())->getTile(Vec2(2, 1));
    EXPECT_EQ(flat.bl, Vec3(32, 20, 0));
    EXPECT_EQ(flat.tr, Vec3(48, 28, 0));
}

TEST_F(GridActionsTest, TurnOffAndShuffleFollowTheirSeed) {
    NodeGrid* node = gridNodeWithLeftHalf();
    TurnOffTiles* off = TurnOffTiles::create(1, Size(4, 4), 7);
    off->startWithTarget(node);
    auto* grid = static_cast<TiledGrid3D*>(node->getGrid());
    // Counts tiles whose top right corner is zero. That corner is tested because tile (0, 0) has a
    // zero bottom left corner even when it is shown.
    auto hidden = [&] {
        int count = 0;
        for (int i = 0; i < 4; ++i) {
            for (int j = 0; j < 4; ++j) count += grid->getTile(Vec2(i, j)).tr == Vec3() ? 1 : 0;
        }
        return count;
    };
    // The count is the whole part of 16 * time: 0.99 gives 15.84, so 15 tiles. The last step goes
    // back to 0.3, which must show tiles again and leave only 4 hidden.
    for (auto [time, expected] : {std::pair{0.0f, 0}, {0.5f, 8}, {0.99f, 15}, {0.3f, 4}}) {
        off->update(time);
        EXPECT_EQ(hidden(), expected) << time;
    }

    // Two actions with one seed must agree on each move. The 3 by 5 size is not square, so mixing
    // up columns and rows would show.
    ShuffleTiles* one = ShuffleTiles::create(1, Size(3, 5), 42);
    ShuffleTiles* two = ShuffleTiles::create(1, Size(3, 5), 42);
    one->startWithTarget(node);
    two->startWithTarget(node);
    std::vector<int> seen(15, 0);
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 5; ++j) {
            // The delta is counted in tiles, from a tile's own place to the place it is shuffled
            // to.
            const Size d = one->getDelta(Size(i, j));
            EXPECT_EQ(d.width, two->getDelta(Size(i, j)).width);
            EXPECT_EQ(d.height, two->getDelta(Size(i, j)).height);
            const int column = i + static_cast<int>(d.width), row = j + static_cast<int>(d.height);
            // Fatal because the next line uses the place as an index into the 15 counters.
            ASSERT_TRUE(column >= 0 && column < 3 && row >= 0 && row < 5);
            ++seen[static_cast<size_t>(column * 5 + row)];
        }
    }
    EXPECT_EQ(seen, std::vector<int>(15, 1));  // every place taken once
    // Column 3 is one past the last, and as a flat index 3 * 5 + 0 = 15 it would fall just behind
    // the 15 tiles.
    EXPECT_EQ(one->getDelta(Size(3, 0)).width, 0.0f);  // outside the grid
    EXPECT_EQ(one->getDelta(Size(-1, 0)).width, 0.0f);
}

TEST_F(GridActionsTest, SplitAndJumpMoveWholeTiles) {
    NodeGrid* node = gridNodeWithLeftHalf();
    SplitCols* cols = SplitCols::create(1, 3);
    ASSERT_NE(cols, nullptr);
    EXPECT_EQ(cols->getGridSize(), Size(3, 1));
    EXPECT_EQ(SplitRows::create(1, 3)->getGridSize(), Size(1, 3));
    cols->startWithTarget(node);
    cols->update(0.5f);
    auto* grid = static_cast<TiledGrid3D*>(node->getGrid());
    // Half-way through, a column has moved half the 64-pixel height, which is 32.
    EXPECT_FLOAT_EQ(grid->getTile(Vec2(0, 0)).bl.y, -32.0f);  // even columns down
    EXPECT_FLOAT_EQ(grid->getTile(Vec2(1, 0)).bl.y, 32.0f);   // odd columns up

    JumpTiles3D* jump = JumpTiles3D::create(1, Size(2, 2), 1, 6.0f);
    jump->startWithTarget(node);
    jump->update(0.25f);
    grid = static_cast<TiledGrid3D*>(node->getGrid());
    // One jump at progress 0.25 is at its peak, sin(pi/2) * 6. The neighbouring tile runs half a
    // period apart and is at -6.
    EXPECT_NEAR(grid->getTile(Vec2(0, 0)).tl.z, 6.0f, 1e-4f);
    EXPECT_NEAR(grid->getTile(Vec2(1, 0)).tl.z, -6.0f, 1e-4f);
}

TEST_F(GridActionsTest, PageTurnAsksForADepthTestedGridAndFoldsThePage) {
    NodeGrid* node = gridNodeWithLeftHalf();
    PageTurn3D* turn = PageTurn3D::create(1, Size(8, 8));
    auto* a = static_cast<Grid3D*>(turn->getGrid());
    auto* b = static_cast<Grid3D*>(turn->getGrid());
    ASSERT_NE(a, nullptr);
    // Each getGrid call on the action builds a new grid, unlike getGrid on the node, which returns
    // the installed one.
    EXPECT_NE(a, b);
    // The folded page overlaps itself, so it needs depth testing to draw the nearer part on top;
    // the ripple does not ask for it.
    EXPECT_TRUE(a->getNeedDepthTestForBlit());
    EXPECT_FALSE(static_cast<Grid3D*>(Ripple3D::create(1, Size(8, 8), Vec2(), 10, 1, 1)->getGrid())
                     ->getNeedDepthTestForBlit());

    node->runAction(turn);
    // Thirty frames are half of the one-second turn.
    for (int i = 0; i < 30; ++i) stage->frame();
    auto* grid = static_cast<Grid3D*>(node->getGrid());
    ASSERT_NE(grid, nullptr);
    // Half-way the lower right corner has lifted off the page.
    const Vec3 corner = grid->getVertex(Vec2(8, 0));
    EXPECT_LT(corner.x, 64.0f);
    EXPECT_GT(corner.z, 0.5f);
    for (int i = 0; i < 8; ++i) {
        // The page is kept at a depth of at least 0.5, including the part that still lies flat.
        for (int j = 0; j < 8; ++j) EXPECT_GE(grid->getVertex(Vec2(i, j)).z, 0.5f);
    }
}

TEST_F(GridActionsTest, BadSizesAndTargetsAreRefusedWithoutACrash) {
    LogCapture log;
    EXPECT_EQ(Waves3D::create(1, Size(0, 4), 1, 1), nullptr);
    EXPECT_EQ(ShakyTiles3D::create(1, Size(4, -1), 1, false), nullptr);
    EXPECT_EQ(SplitCols::create(1, 0), nullptr);
    EXPECT_EQ(SplitRows::create(1, 0), nullptr);
    // 301 * 301 = 90601 vertices, more than the 65536 that a 16-bit index can name.
    EXPECT_EQ(Lens3D::create(1, Size(300, 300), Vec2(), 5), nullptr);  // past 16-bit indices
    // 40000 tiles with four corners each make 160000 vertices. Tiles do not share corners, so a
    // tiled grid reaches the limit at a smaller size.
    EXPECT_EQ(TurnOffTiles::create(1, Size(200, 200)), nullptr);
    EXPECT_TRUE(log.contains("refused a grid"));
    EXPECT_EQ(Grid3D::create(Size(300, 300)), nullptr);
    EXPECT_EQ(TiledGrid3D::create(Size(0, 1)), nullptr);

    // Vertices and tiles outside the grid read as zero and are never written.
    Grid3D* grid = Grid3D::create(Size(2, 2));
    ASSERT_NE(grid, nullptr);
    // A 2 by 2 grid has vertices 0 to 2 on each axis, so 3 and -1 are the first places outside on
    // either side.
    grid->setVertex(Vec2(3, 0), Vec3(1, 2, 3));
    grid->setVertex(Vec2(-1, 0), Vec3(1, 2, 3));
    EXPECT_EQ(grid->getVertex(Vec2(0, 5)), Vec3());
    EXPECT_EQ(grid->getVertex(Vec2(2, 2)), Vec3(64, 64, 0));
    TiledGrid3D* tiles = TiledGrid3D::create(Size(2, 2));
    // Tiles run only from 0 to 1 here, so (2, 0) is outside although a vertex of that position
    // exists.
    tiles->setTile(Vec2(2, 0), Quad3{Vec3(1, 1, 1), {}, {}, {}});
    EXPECT_EQ(tiles->getTile(Vec2(2, 0)).bl, Vec3());

    // On a node that is not a grid node the actions run without effect.
    Node* plain = Node::create();
    scene->addChild(plain);
    // Drops the refusals logged above, so the later check sees only messages from the actions on
    // the plain node.
    log.clear();
    plain->runAction(Sequence::create(FadeOutTRTiles::create(0.05f, Size(4, 4)), ReuseGrid::create(2),
                                      StopGrid::create(), nullptr));
    FadeOutTRTiles* loose = FadeOutTRTiles::create(1, Size(4, 4));
    loose->turnOffTile(Vec2(0, 0));  // never started: nothing to change
    loose->transformTile(Vec2(1, 1), 0.5f);
    // Six frames outlast the 0.05 s fade, so the two instant actions behind it get their turn too.
    for (int i = 0; i < 6; ++i) stage->frame();
    EXPECT_TRUE(log.contains("not a grid node"));
    EXPECT_EQ(plain->getNumberOfRunningActions(), 0);
}

TEST_F(GridActionsTest, ClonesAndReversesRunTheSameEffect) {
    NodeGrid* node = gridNodeWithLeftHalf();
    Ripple3D* ripple = Ripple3D::create(2, Size(4, 4), Vec2(32, 32), 40, 2, 5);
    // Set after creation, so the clone has to copy it separately from the values passed to create.
    ripple->setAmplitudeRate(0.5f);
    Ripple3D* copy = ripple->clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getDuration(), 2.0f);
    EXPECT_EQ(copy->getAmplitudeRate(), 0.5f);
    EXPECT_EQ(copy->getPosition(), Vec2(32, 32));

    // Played backwards, the effect at 0.25 is the forward effect at 0.75.
    ripple->startWithTarget(node);
    ripple->update(0.75f);
    // Read before the reversed action starts, since that start may put another grid on the node.
    // Vertex (1, 2) rests at (16, 32), 16 from the centre and so inside the radius of 40 where the
    // ripple acts.
    const float forward = static_cast<Grid3D*>(node->getGrid())->getVertex(Vec2(1, 2)).z;
    // Reversing the clone, not the original, checks in one go that the copied settings reach the
    // reversed effect.
    ActionInterval* backwards = copy->reverse();
    ASSERT_NE(backwards, nullptr);
    backwards->startWithTarget(node);
    backwards->update(0.25f);
    EXPECT_FLOAT_EQ(static_cast<Grid3D*>(node->getGrid())->getVertex(Vec2(1, 2)).z, forward);
}

}  // namespace
}  // namespace ge::test
