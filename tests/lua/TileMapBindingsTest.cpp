// Tile maps from Lua: a map loaded and drawn, a layer's tile changed, an
// object group read, and the atlas drawn from a TGA index map.
#include "LuaFrameSupport.h"

namespace ge::test {
namespace {

class TileMapBindings : public LuaFrameTest {
protected:
    std::string resourceFolder() const override { return std::string(GE_TEST_FIXTURES) + "/tilemaps"; }
};

TEST_F(TileMapBindings, MapLoadedEditedAndItsObjectsRead) {
    ok(R"(
        map = ge.TMXTiledMap:create("objects.tmx")
        plain = ge.TMXTiledMap:create("ortho-zlib.tmx")
        layer = plain:getLayer("ground")
        layer:setTileGID(4, {x = 1, y = 1})
        layer:setTileGID(2, {x = 0, y = 0}, 0x80000000)
        group = map:getObjectGroup("things")
        spawn = group:getObject("spawn")
        path = group:getObject("path")
    )");
    EXPECT_EQ(eval("ge.TMXTiledMap:create('missing.tmx')"), "nil");
    EXPECT_EQ(eval("map:getProperty('title')"), "first");
    EXPECT_EQ(eval("map:getProperty('absent')"), "nil");
    EXPECT_EQ(eval("map:getLayer('ground')"), "nil");  // invisible in objects.tmx
    EXPECT_EQ(eval("plain:getMapOrientation()"), "0");
    EXPECT_EQ(eval("layer:getTileAt({x = 2, y = 1})"), "nil");  // an empty cell
    EXPECT_EQ(eval("layer:getTileAt({x = 0, y = 0}) ~= nil"), "true");
    EXPECT_EQ(eval("layer:getPositionAt({x = 2, y = 1}).x"), "64");
    EXPECT_EQ(eval("spawn.y"), "270");
    EXPECT_EQ(eval("spawn.hp"), "3");
    EXPECT_EQ(eval("#path.polylinePoints"), "3");
    EXPECT_EQ(eval("path.polylinePoints[3].y"), "32");
    EXPECT_EQ(eval("group:getProperty('kind')"), "enemies");
    EXPECT_EQ(eval("next(group:getObject('nobody'))"), "nil");
    EXPECT_EQ(eval("#map:getObjectGroups()"), "2");

    ok(R"(
        info = ge.TMXMapInfo:create("external.tmx")
        sheet = info:getTilesets()[1]
    )");
    EXPECT_EQ(eval("#info:getLayers()"), "1");
    EXPECT_EQ(eval("info:getTileProperties()['18'].solid"), "yes");
    EXPECT_EQ(eval("sheet:getRectForGID(17).width"), "32");
    EXPECT_EQ(eval("info.retain"), "nil");

    // The overload's wrong-count message names the two-argument form.
    EXPECT_NE(run("layer:setTileGID(1)").find("ge.TMXLayer:setTileGID"), std::string::npos);

    // Drawn: the changed tile (GID 4, white) at cell (1, 1); cell (0, 0)
    // now GID 2 (green).
    ok(R"(
        local scene = ge.Scene:create()
        scene:addChild(plain)
        ge.Director:getInstance():runWithScene(scene)
    )");
    frame();
    frame();
    EXPECT_EQ(pixel(48, 16), (RGBA{255, 255, 255, 255}));
    EXPECT_EQ(pixel(16, 48), (RGBA{0, 255, 0, 255}));
}

TEST_F(TileMapBindings, AtlasFromATgaIndexMap) {
    ok(R"(
        atlas = ge.TileMapAtlas:create("atlas-sheet.png", "map-3x2.tga", 16, 16)
        before = atlas:getTileAt({x = 1, y = 0})
        atlas:setTile({r = 2, g = 0, b = 0}, {x = 1, y = 0})
    )");
    EXPECT_EQ(eval("before.g"), "11");
    EXPECT_EQ(eval("atlas:getTileAt({x = 1, y = 0}).r"), "2");
    EXPECT_EQ(eval("ge.TileMapAtlas:create('atlas-sheet.png', 'map-3x2-32bit.tga', 16, 16)"), "nil");
}

}  // namespace
}  // namespace ge::test
