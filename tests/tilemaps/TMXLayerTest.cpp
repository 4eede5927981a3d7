// The sprite-batch tile layer: cell positions per orientation, flips, vertex
// z, tile edits that keep the quads in cell order, and a drawn frame.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GLCallCounter.h"
#include "TestSupport.h"
#include "WindowStage.h"
#include "core/RefPtr.h"
#include "renderer/TextureAtlas.h"
#include "renderer/Types.h"
#include "scene/Scene.h"
#include "scene/Sprite.h"
#include "tilemaps/TMXLayer.h"

namespace ge {
namespace {

// Builds small maps in memory or loads a fixture map, turns the first layer of the parsed record
// into a TMXLayer, and checks what that layer reports, holds and draws. The path runs from XML
// text through TMXMapInfo to TMXLayer::create and then setupTiles, which has to run before quads
// or tiles are looked at. The test fixture class owns the window and the current map record; a new
// record replaces the last one. Geometry checks read the texture atlas's quads directly, while the
// last two tests render frames and read pixels back.
std::string fixture(const std::string& name) { return std::string(GE_TEST_FIXTURES) + "/tilemaps/" + name; }

// A map of one XML-encoded layer over tiles.png (2 x 2 tiles of 32 px:
// red, green, blue, white for GIDs 1-4).
std::string mapXml(const char* orientation, int width, int height, int tileWidth, int tileHeight,
                   const std::vector<uint32_t>& gids, const std::string& layerProperties = "") {
    // The layer takes the map's own width and height, while the sheet's tiles stay 32 x 32
    // whatever tile size the map is given, so an isometric 64 x 32 map still draws from tiles.png.
    std::string text = "<map version=\"1.0\" orientation=\"" + std::string(orientation) + "\" width=\"" +
                       std::to_string(width) + "\" height=\"" + std::to_string(height) + "\" tilewidth=\"" +
                       std::to_string(tileWidth) + "\" tileheight=\"" + std::to_string(tileHeight) + "\">" +
                       "<tileset firstgid=\"1\" name=\"t\" tilewidth=\"32\" tileheight=\"32\">"
                       "<image source=\"tiles.png\"/></tileset><layer name=\"l\" width=\"" +
                       std::to_string(width) + "\" height=\"" + std::to_string(height) + "\">" + layerProperties +
                       "<data>";
    // GIDs are written in row order, left to right and top row first: in a 3 x 2 map, entry 4 is
    // cell (1, 1). The list should hold width x height entries.
    for (uint32_t gid : gids) text += "<tile gid=\"" + std::to_string(gid) + "\"/>";
    return text + "</data></layer></map>";
}

class TMXLayerTest : public ::testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running, so no test goes on without a
    // working window.
    void SetUp() override { ASSERT_TRUE(stage.ok()) << stage.error(); }

    // Returns null when the map does not parse, has no layer or the layer cannot be created.
    // ASSERT macros need a void function, so callers make the null check themselves.
    TMXLayer* makeLayer(const std::string& xml) {
        // Kept in the member rather than a local, so the record stays referenced while the test
        // uses the layer. A second call drops the earlier record.
        info = TMXMapInfo::createWithXML(xml, fixture(""));
        if (!info || info->getLayers().empty()) return nullptr;
        TMXLayer* layer = TMXLayer::create(info->getTilesets().at(0), info->getLayers().at(0), info.get());
        if (layer) layer->setupTiles();
        return layer;
    }

    // The cell indexes the atlas's quads draw, from their positions.
    static std::vector<Vec2> quadCells(TMXLayer* layer) {
        // Inverts the orthogonal layout, so it only fits unflipped 32 px tiles. Cell rows count
        // down while y counts up: in a layer 2 high, a corner at (64, 0) gives x = 64 / 32 = 2 and
        // y = 2 - 1 - 0 = 1, cell (2, 1).
        std::vector<Vec2> cells;
        const V3F_C4B_T2F_Quad* quads = layer->getTextureAtlas()->getQuads();
        for (ssize_t i = 0; i < layer->getTextureAtlas()->getTotalQuads(); ++i) {
            const Vec3& bl = quads[i].bl.vertices;
            cells.emplace_back(bl.x / 32, layer->getLayerSize().height - 1 - bl.y / 32);
        }
        return cells;
    }

    // 96 x 64 is exactly 3 x 2 tiles of 32 px, the size of the drawn map. Members are destroyed in
    // reverse order, so the map record is released before the window goes.
    test::WindowStage stage{96, 64};
    RefPtr<TMXMapInfo> info;
};

TEST_F(TMXLayerTest, CellPositionsPerOrientation) {
    struct Case {
        const char* orientation;
        int width, height, tileWidth, tileHeight;
        Vec2 cell, position;
    };
    // Positions are lower left corners with y counted up from the bottom. Orthogonal (2, 1): x = 2
    // x 32, y = (2 - 1 - 1) x 32 = 0. Hexagonal columns advance by three quarters of a tile, 24
    // px; staggered rows advance by half a tile height, and odd ones shift right by half a width,
    // so (0, 1) is at x = 32, y = (4 - 1 - 1) x 16 = 32.
    const Case cases[] = {
        {"orthogonal", 3, 2, 32, 32, Vec2(0, 0), Vec2(0, 32)},
        {"orthogonal", 3, 2, 32, 32, Vec2(2, 1), Vec2(64, 0)},
        {"isometric", 4, 4, 64, 32, Vec2(0, 0), Vec2(96, 96)},
        {"isometric", 4, 4, 64, 32, Vec2(3, 3), Vec2(96, 0)},
        // Odd columns of a hexagonal map sit half a tile lower.
        {"hexagonal", 4, 2, 32, 28, Vec2(0, 0), Vec2(0, 28)},
        {"hexagonal", 4, 2, 32, 28, Vec2(1, 0), Vec2(24, 14)},
        {"staggered", 3, 4, 64, 32, Vec2(0, 1), Vec2(32, 32)},
        {"staggered", 3, 4, 64, 32, Vec2(1, 2), Vec2(64, 16)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.orientation) + " " + std::to_string(int(c.cell.x)) + "," +
                     std::to_string(int(c.cell.y)));
        // Filling every cell with GID 1 guarantees that the cell under test has a tile for
        // getTileAt to return.
        TMXLayer* layer = makeLayer(mapXml(c.orientation, c.width, c.height, c.tileWidth, c.tileHeight,
                                           std::vector<uint32_t>(size_t(c.width * c.height), 1)));
        ASSERT_NE(layer, nullptr);
        EXPECT_EQ(layer->getPositionAt(c.cell), c.position);
        Sprite* tile = layer->getTileAt(c.cell);
        ASSERT_NE(tile, nullptr);
        EXPECT_EQ(tile->getPosition(), c.position);
    }
}

TEST_F(TMXLayerTest, FlipBitsRotateAndFlipTheTile) {
    struct Case {
        uint32_t flags;
        float rotation;
        bool flippedX, flippedY;
    };
    // A diagonal flip swaps the axes, which a sprite shows as a quarter turn plus, in some cases,
    // a mirror. That is why the diagonal bit alone expects 270 degrees and a horizontal flip.
    const Case cases[] = {
        {GID_FLIP_DIAGONAL | GID_FLIP_HORIZONTAL, 90, false, false},
        {GID_FLIP_DIAGONAL | GID_FLIP_VERTICAL, 270, false, false},
        {GID_FLIP_DIAGONAL | GID_FLIP_HORIZONTAL | GID_FLIP_VERTICAL, 90, true, false},
        {GID_FLIP_DIAGONAL, 270, true, false},
        {GID_FLIP_HORIZONTAL, 0, true, false},
        {GID_FLIP_VERTICAL, 0, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        TMXLayer* layer = makeLayer(mapXml("orthogonal", 3, 2, 32, 32, {1, 2, 3, 4, 1, 2}));
        ASSERT_NE(layer, nullptr);
        // Fetched before the edit, so the checks below show that setTileGID updates a sprite
        // already handed out.
        Sprite* tile = layer->getTileAt(Vec2(1, 1));
        ASSERT_NE(tile, nullptr);
        layer->setTileGID(3, Vec2(1, 1), c.flags);
        EXPECT_FLOAT_EQ(tile->getRotation(), c.rotation);
        EXPECT_EQ(tile->isFlippedX(), c.flippedX);
        EXPECT_EQ(tile->isFlippedY(), c.flippedY);
        // The GID comes back without its flip bits; those are returned through the second
        // argument.
        uint32_t flags = 0;
        EXPECT_EQ(layer->getTileGIDAt(Vec2(1, 1), &flags), 3u);
        EXPECT_EQ(flags, c.flags);
    }
}

TEST_F(TMXLayerTest, VertexZFromTheLayerProperty) {
    const std::string automatic = "<properties><property name=\"ge_vertexz\" value=\"automatic\"/></properties>";
    TMXLayer* layer = makeLayer(mapXml("orthogonal", 1, 10, 32, 32, std::vector<uint32_t>(10, 1), automatic));
    ASSERT_NE(layer, nullptr);
    const V3F_C4B_T2F_Quad* quads = layer->getTextureAtlas()->getQuads();
    // Fatal, because quads[9] below is only valid with ten quads. With one column, the quad index
    // equals the row.
    ASSERT_EQ(layer->getTextureAtlas()->getTotalQuads(), 10);
    // Automatic z is the row minus the layer height: row 0 gives 0 - 10 = -10 and row 9 gives 9 -
    // 10 = -1, so lower rows are nearer.
    EXPECT_FLOAT_EQ(quads[0].bl.vertices.z, -10.0f);
    EXPECT_FLOAT_EQ(quads[9].tr.vertices.z, -1.0f);

    const std::string fixed = "<properties><property name=\"ge_vertexz\" value=\"-5\"/></properties>";
    layer = makeLayer(mapXml("orthogonal", 1, 10, 32, 32, std::vector<uint32_t>(10, 1), fixed));
    ASSERT_NE(layer, nullptr);
    // The array is taken from the new layer here, since quads above belongs to the first one.
    for (ssize_t i = 0; i < 10; ++i) EXPECT_FLOAT_EQ(layer->getTextureAtlas()->getQuads()[i].bl.vertices.z, -5.0f);
}

TEST_F(TMXLayerTest, EditsKeepOneQuadPerCellInCellOrder) {
    // Cells (1, 0) and (1, 1) are empty and get no quad, so six cells give four quads.
    TMXLayer* layer = makeLayer(mapXml("orthogonal", 3, 2, 32, 32, {1, 0, 3, 4, 0, 2}));
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(quadCells(layer), (std::vector<Vec2>{Vec2(0, 0), Vec2(2, 0), Vec2(0, 1), Vec2(2, 1)}));

    Sprite* fetched = layer->getTileAt(Vec2(0, 1));
    ASSERT_NE(fetched, nullptr);
    EXPECT_EQ(layer->getTileAt(Vec2(0, 1)), fetched);
    // Cell (0, 1) is fourth in row order, but the empty cell before it has no quad, so its index
    // is 2, not 3.
    EXPECT_EQ(fetched->getAtlasIndex(), 2);
    EXPECT_EQ(layer->getTileAt(Vec2(1, 0)), nullptr);

    // The same GID and flags change nothing.
    layer->setTileGID(1, Vec2(0, 0));
    EXPECT_EQ(layer->getTextureAtlas()->getTotalQuads(), 4);

    // A new tile between two filled cells goes between their quads; the
    // fetched sprite's quad moves up with it.
    layer->setTileGID(2, Vec2(1, 0));
    EXPECT_EQ(quadCells(layer),
              (std::vector<Vec2>{Vec2(0, 0), Vec2(1, 0), Vec2(2, 0), Vec2(0, 1), Vec2(2, 1)}));
    EXPECT_EQ(fetched->getAtlasIndex(), 3);

    // GID 0 empties a cell; removing a fetched cell takes its sprite away.
    layer->setTileGID(0, Vec2(2, 0));
    layer->removeTileAt(Vec2(0, 1));
    EXPECT_EQ(layer->getTileGIDAt(Vec2(0, 1)), 0u);
    // The fetched sprite was the only child: tiles never fetched exist as quads without a node.
    // The pointer is not used after this.
    EXPECT_EQ(layer->getChildrenCount(), 0);
    EXPECT_EQ(quadCells(layer), (std::vector<Vec2>{Vec2(0, 0), Vec2(1, 0), Vec2(2, 1)}));

    // Other nodes are not added; cells outside the layer are refused.
    layer->addChild(Node::create(), 0, 7);
    EXPECT_EQ(layer->getChildrenCount(), 0);
    // Capture starts here, just before the three refused calls: one column too far, a negative
    // column, and row 2 of a layer with rows 0 and 1.
    test::LogCapture log;
    EXPECT_EQ(layer->getTileAt(Vec2(3, 0)), nullptr);
    layer->setTileGID(1, Vec2(-1, 0));
    layer->removeTileAt(Vec2(0, 2));
    EXPECT_TRUE(log.contains("ge: TMXLayer: no tile at (3, 0)"));
    EXPECT_EQ(layer->getTextureAtlas()->getTotalQuads(), 3);
    // The size printed is the tile size in pixels, not the 3 x 2 cells of the layer.
    EXPECT_EQ(layer->getDescription(), "<TMXLayer | tag = -1, size = 32,32>");

    layer->releaseMap();
    // Cell (0, 0) still had a tile before releaseMap; afterwards the lookup gives null instead of
    // a sprite.
    EXPECT_EQ(layer->getTileAt(Vec2(0, 0)), nullptr);
}

TEST_F(TMXLayerTest, DrawsEachCellsTile) {
    Scene* scene = stage.runScene();
    info = TMXMapInfo::create(fixture("ortho-zlib.tmx"));
    ASSERT_NE(info, nullptr);
    TMXLayer* layer = TMXLayer::create(info->getTilesets().at(0), info->getLayers().at(0), info.get());
    ASSERT_NE(layer, nullptr);
    layer->setupTiles();
    scene->addChild(layer);
    stage.frame();
    // GIDs 1, 2, 3 / 4, 1 flipped, 0: red, green, blue over white, red.
    EXPECT_EQ(stage.pixel(16, 48), (test::RGBA{255, 0, 0, 255}));
    EXPECT_EQ(stage.pixel(48, 48), (test::RGBA{0, 255, 0, 255}));
    EXPECT_EQ(stage.pixel(80, 48), (test::RGBA{0, 0, 255, 255}));
    EXPECT_EQ(stage.pixel(16, 16), (test::RGBA{255, 255, 255, 255}));
    EXPECT_EQ(stage.pixel(48, 16), (test::RGBA{255, 0, 0, 255}));
    // The empty cell is only required not to show red, so the check does not depend on the
    // background colour.
    EXPECT_NE(stage.pixel(80, 16), (test::RGBA{255, 0, 0, 255}));
}

// The layer's quads are drawn from its own array: an edited tile shows at
// the next frame and nothing is uploaded for it (no copy of the layer in a GL
// buffer to bring up to date).
TEST_F(TMXLayerTest, AnEditedTileShowsWithoutAnUpload) {
    Scene* scene = stage.runScene();
    info = TMXMapInfo::create(fixture("ortho-zlib.tmx"));
    ASSERT_NE(info, nullptr);
    TMXLayer* layer = TMXLayer::create(info->getTilesets().at(0), info->getLayers().at(0), info.get());
    ASSERT_NE(layer, nullptr);
    layer->setupTiles();
    scene->addChild(layer);
    stage.frame();
    // Proves the first frame drew red, so the blue seen later must come from the edit.
    ASSERT_EQ(stage.pixel(16, 48), (test::RGBA{255, 0, 0, 255}));

    // Created after the first frame, so uploads made while setting up are not counted, only those
    // of the edit and the frame after it.
    test::GLCallCounter counter;
    layer->setTileGID(3, Vec2(0, 0));
    stage.frame();
    EXPECT_EQ(stage.pixel(16, 48), (test::RGBA{0, 0, 255, 255}));
    // The neighbouring tile must stay green: the edit touches one cell's quad only.
    EXPECT_EQ(stage.pixel(48, 48), (test::RGBA{0, 255, 0, 255}));
    EXPECT_EQ(counter.count("glBufferData") + counter.count("glBufferSubData"), 0);
}

}  // namespace
}  // namespace ge
