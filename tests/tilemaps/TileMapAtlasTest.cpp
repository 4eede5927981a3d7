// The tile-map atlas: quads laid out column by column from a TGA index map,
// single-cell changes, refused maps, and a drawn frame.
#include <gtest/gtest.h>

#include <string>

#include "TestSupport.h"
#include "WindowStage.h"
#include "core/Director.h"
#include "core/LoadBudget.h"
#include "renderer/TextureAtlas.h"
#include "renderer/Types.h"
#include "scene/Scene.h"
#include "tilemaps/TileMapAtlas.h"

namespace ge {
namespace {

std::string fixture(const std::string& name) { return std::string(GE_TEST_FIXTURES) + "/tilemaps/" + name; }

// atlas-sheet.png holds 4 x 4 tiles of 16 px; tile i has this colour.
test::RGBA sheetColour(int index) {
    return test::RGBA{static_cast<uint8_t>(index * 16), static_cast<uint8_t>(255 - index * 16),
                      static_cast<uint8_t>((index % 2) * 255), 255};
}

class TileMapAtlasTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(stage.ok()) << stage.error(); }
    test::WindowStage stage{64, 64};
};

TEST_F(TileMapAtlasTest, QuadsAreLaidOutColumnByColumn) {
    TileMapAtlas* map = TileMapAtlas::create(fixture("atlas-sheet.png"), fixture("map-3x2.tga"), 16, 16);
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->getItemsToRender(), 2);
    EXPECT_EQ(map->getContentSize(), Size(48, 32));
    TextureAtlas* atlas = map->getTextureAtlas();
    ASSERT_EQ(atlas->getTotalQuads(), 2);
    const V3F_C4B_T2F_Quad* quads = atlas->getQuads();
    // Quad 0: cell (0, 1), tile 7 = column 3, row 1 of the sheet.
    EXPECT_EQ(quads[0].bl.vertices, Vec3(0, 16, 0));
    EXPECT_EQ(quads[0].tr.vertices, Vec3(16, 32, 0));
    EXPECT_FLOAT_EQ(quads[0].tl.texCoords.u, 0.75f);
    EXPECT_FLOAT_EQ(quads[0].tl.texCoords.v, 0.25f);
    EXPECT_FLOAT_EQ(quads[0].br.texCoords.u, 1.0f);
    EXPECT_FLOAT_EQ(quads[0].br.texCoords.v, 0.5f);
    // Quad 1: cell (1, 0), tile 5 = column 1, row 1.
    EXPECT_EQ(quads[1].bl.vertices, Vec3(16, 0, 0));
    EXPECT_EQ(quads[1].tr.vertices, Vec3(32, 16, 0));
    EXPECT_FLOAT_EQ(quads[1].tl.texCoords.u, 0.25f);
    EXPECT_FLOAT_EQ(quads[1].tl.texCoords.v, 0.25f);

    TileMapAtlas* big = TileMapAtlas::create(fixture("atlas-sheet.png"), fixture("map-10x8.tga"), 16, 16);
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(big->getContentSize(), Size(160, 128));
    EXPECT_EQ(big->getTextureAtlas()->getTotalQuads(), 80);
}

TEST_F(TileMapAtlasTest, ReadingAndChangingCells) {
    TileMapAtlas* map = TileMapAtlas::create(fixture("atlas-sheet.png"), fixture("map-3x2.tga"), 16, 16);
    ASSERT_NE(map, nullptr);
    // Green and blue are kept, though not drawn.
    EXPECT_EQ(map->getTileAt(Vec2(1, 0)), Color3B(5, 11, 12));
    EXPECT_EQ(map->getTileAt(Vec2(0, 1)), Color3B(7, 21, 22));

    const V3F_C4B_T2F_Quad before0 = map->getTextureAtlas()->getQuads()[0];
    map->setTile(Color3B(2, 0, 0), Vec2(1, 0));
    EXPECT_EQ(map->getTileAt(Vec2(1, 0)), Color3B(2, 0, 0));
    const V3F_C4B_T2F_Quad* quads = map->getTextureAtlas()->getQuads();
    EXPECT_FLOAT_EQ(quads[1].tl.texCoords.u, 0.5f);
    EXPECT_FLOAT_EQ(quads[1].tl.texCoords.v, 0.0f);
    EXPECT_EQ(quads[1].bl.vertices, Vec3(16, 0, 0));
    EXPECT_EQ(quads[0].tl.texCoords.u, before0.tl.texCoords.u);
    EXPECT_EQ(quads[0].tl.texCoords.v, before0.tl.texCoords.v);

    // An empty cell cannot be filled; cells outside the map or between
    // cells are refused, never read.
    struct Case {
        Vec2 cell;
        const char* logged;
    };
    const Case refused[] = {
        {Vec2(0, 0), "ge: Value.r must be non 0."},
        {Vec2(3, 0), "ge: TileMapAtlas: no cell at (3, 0)"},
        {Vec2(-1, 0), "ge: TileMapAtlas: no cell at (-1, 0)"},
        {Vec2(0.5f, 1), "ge: TileMapAtlas: no cell at (0.5, 1)"},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.logged);
        test::LogCapture log;
        map->setTile(Color3B(9, 9, 9), c.cell);
        EXPECT_TRUE(log.contains(c.logged));
        EXPECT_EQ(map->getTextureAtlas()->getTotalQuads(), 2);
    }
    EXPECT_EQ(map->getTileAt(Vec2(0, 0)), Color3B(0, 0, 0));
    EXPECT_EQ(map->getTileAt(Vec2(3, 0)), Color3B(0, 0, 0));

    map->releaseMap();
    test::LogCapture log;
    EXPECT_EQ(map->getTileAt(Vec2(1, 0)), Color3B(0, 0, 0));
    map->setTile(Color3B(3, 0, 0), Vec2(1, 0));
    EXPECT_TRUE(log.contains("ge: TileMapAtlas: no cell at (1, 0)"));
}

// An atlas is one load: its index map and its sheet are charged to one
// budget, so an atlas past the budget is refused with the load's one line.
TEST_F(TileMapAtlasTest, AnAtlasIsOneLoadWithinTheBudget) {
    LoadBudget::Limits limits;
    limits.files = 1;  // the index map alone
    LoadBudget::setLimits(limits);
    {
        test::LogCapture log;
        EXPECT_EQ(TileMapAtlas::create(fixture("atlas-sheet.png"), fixture("map-3x2.tga"), 16, 16), nullptr);
        EXPECT_TRUE(log.contains("map-3x2.tga"));
    }
    LoadBudget::setLimits({});
    EXPECT_NE(TileMapAtlas::create(fixture("atlas-sheet.png"), fixture("map-3x2.tga"), 16, 16), nullptr);
}

TEST_F(TileMapAtlasTest, UnusableMapsAndSheetsAreRefused) {
    struct Case {
        const char* sheet;
        const char* map;
        int tileSize;
        const char* logged;
    };
    const Case cases[] = {
        {"atlas-sheet.png", "map-3x2-32bit.tga", 16, "is not a 24-bit TGA"},
        {"atlas-sheet.png", "map-truncated.tga", 16, "is not a 24-bit TGA"},
        {"atlas-sheet.png", "missing.tga", 16, "missing.tga) failed! (it cannot be opened)"},
        {"missing.png", "map-3x2.tga", 16, "Invalid Texture"},
        {"atlas-sheet.png", "map-3x2.tga", 128, "do not fit the sheet"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.map);
        test::LogCapture log;
        EXPECT_EQ(TileMapAtlas::create(fixture(c.sheet), fixture(c.map), c.tileSize, c.tileSize), nullptr);
        EXPECT_TRUE(log.contains(c.logged));
    }
}

TEST_F(TileMapAtlasTest, DrawsEachCellsTile) {
    Scene* scene = stage.runScene();
    TileMapAtlas* map = TileMapAtlas::create(fixture("atlas-sheet.png"), fixture("map-3x2.tga"), 16, 16);
    ASSERT_NE(map, nullptr);
    scene->addChild(map);
    stage.frame();
    EXPECT_EQ(stage.pixel(8, 24), sheetColour(7));   // cell (0, 1)
    EXPECT_EQ(stage.pixel(24, 8), sheetColour(5));   // cell (1, 0)
    EXPECT_EQ(stage.pixel(8, 8), stage.pixel(60, 60));  // cell (0, 0) is empty
}

}  // namespace
}  // namespace ge
