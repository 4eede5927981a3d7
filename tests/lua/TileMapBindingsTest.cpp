// Tile maps from Lua: a map loaded and drawn, a layer's tile changed, an
// object group read, the atlas drawn from a TGA index map, and the
// buffer-drawn map and layer of the "geexp" table.
#include "LuaFrameSupport.h"
#include "scripting/lua-bindings/manual/tolua_fix.h"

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

// GIDs with their flags, a whole GID array and a tile's properties, on the
// sprite-batch classes.
TEST_F(TileMapBindings, TileGidsFlagsAndPropertiesByHand) {
    ok(R"(
        map = ge.TMXTiledMap:create("ortho-zlib.tmx")
        layer = map:getLayer("ground")
    )");
    EXPECT_EQ(eval("select('#', layer:getTileGIDAt({x = 1, y = 1}))"), "2");
    EXPECT_EQ(eval("table.concat({layer:getTileGIDAt({x = 1, y = 1})}, ' ')"), "1 0");
    EXPECT_EQ(eval("table.concat({layer:getTileGIDAt({x = 1, y = 1}, 5)}, ' ')"), "1 -2147483648");
    ok("layer:setTiles({4, 3, 2, 1, 4, 3})");
    EXPECT_EQ(eval("table.concat({layer:getTileGIDAt({x = 2, y = 1}, 0)}, ' ')"), "3 0");
    // A table of another length than the layer's cells changes nothing.
    ok("layer:setTiles({1, 1})");
    EXPECT_EQ(eval("layer:getTileGIDAt({x = 2, y = 1})"), "3");
    EXPECT_NE(run("layer:setTiles()").find("ge.TMXLayer:setTiles has wrong number of arguments: 0, was expecting 1"),
              std::string::npos);

    ok(R"(external = ge.TMXTiledMap:create("external.tmx"))");
    EXPECT_EQ(eval("external:getPropertiesForGID(18).solid"), "yes");
    EXPECT_EQ(eval("external:getPropertiesForGID(17)"), "nil");
}

// A tile sprite the buffer-drawn layer handed out and that then left the
// layer is no longer its tile: the cell reads as empty and nothing freed is
// handed to the script, whichever way the sprite went (all children
// removed, or the sprite removed after the game changed its tag).
TEST_F(TileMapBindings, BufferDrawnLayerForgetsTileSpritesThatLeftIt) {
    ok(R"(
        map = geexp.TMXTiledMap:create("ortho-zlib.tmx")
        local scene = ge.Scene:create()
        scene:addChild(map)
        ge.Director:getInstance():runWithScene(scene)
        layer = map:getLayer("ground")
        layer:getTileAt({x = 0, y = 0}):setColor({r = 255, g = 0, b = 0})
        local retagged = layer:getTileAt({x = 1, y = 0})
        retagged:setTag(99)
        layer:removeChild(retagged)
        retagged = nil
        layer:getTileAt({x = 2, y = 0})
        layer:removeAllChildren()
        collectgarbage()
    )");
    frame();
    frame();
    for (const char* cell : {"{x = 0, y = 0}", "{x = 1, y = 0}", "{x = 2, y = 0}"}) {
        EXPECT_EQ(eval(std::string("layer:getTileAt(") + cell + ")"), "nil") << cell;
        EXPECT_EQ(eval(std::string("layer:getTileGIDAt(") + cell + ")"), "0") << cell;
    }
    // The other cells keep their tiles, and a new tile sprite comes out.
    EXPECT_EQ(eval("layer:getTileGIDAt({x = 0, y = 1})"), "4");
    EXPECT_EQ(eval("tolua.type(layer:getTileAt({x = 0, y = 1}))"), "ge.Sprite");
    EXPECT_EQ(eval("layer:getChildrenCount()"), "1");
}

TEST_F(TileMapBindings, BufferDrawnMapLoadedEditedAndDrawn) {
    ok(R"(
        map = geexp.TMXTiledMap:create("ortho-zlib.tmx")
        layer = map:getLayer("ground")
        layer:setTileGID(4, {x = 1, y = 0})
        layer:setTileGID(2, {x = 2, y = 0}, 0x60000000)
        objects = geexp.TMXTiledMap:create("objects.tmx")
    )");
    EXPECT_EQ(eval("tolua.type(map)"), "geexp.TMXTiledMap");
    EXPECT_EQ(eval("tolua.type(layer)"), "geexp.TMXLayer");
    // Registered after the core classes of the same short names.
    EXPECT_STREQ(lua::luaTypeByClassName("TMXLayer"), "geexp.TMXLayer");
    EXPECT_STREQ(lua::luaTypeByClassName("TMXTiledMap"), "geexp.TMXTiledMap");
    EXPECT_EQ(eval("geexp.TMXTiledMap:create('missing.tmx')"), "nil");
    EXPECT_EQ(eval("map:getLayer('nope')"), "nil");
    EXPECT_EQ(eval("map:getProperty('nope')"), "nil");
    EXPECT_EQ(eval("layer:getProperty('nope')"), "nil");
    EXPECT_EQ(eval("objects:getObjectGroup('things'):getObject('spawn').y"), "270");
    EXPECT_EQ(eval("layer:getLayerName() .. ' ' .. layer:getLayerSize().width"), "ground 3");
    EXPECT_EQ(eval("layer:getPositionAt({x = 2, y = 1}).x"), "64");

    // The GID and the flags read as a signed 32-bit number.
    struct Case {
        const char* call;
        const char* values;
    };
    for (const Case& c : {Case{"layer:getTileGIDAt({x = 0, y = 0})", "1 0"},
                          Case{"layer:getTileGIDAt({x = 1, y = 1}, 0)", "1 -2147483648"},
                          Case{"layer:getTileGIDAt({x = 2, y = 0}, 123)", "2 1610612736"},
                          Case{"layer:getTileGIDAt({x = 1, y = 0})", "4 0"},
                          Case{"layer:getTileGIDAt('a')", ""}, Case{"layer:getTileGIDAt({x = 0, y = 0}, 'b')", ""},
                          Case{"geexp.TMXLayer:new():getTileGIDAt({x = 0, y = 0})", "0 0"}}) {
        EXPECT_EQ(eval(std::string("table.concat({") + c.call + "}, ' ')"), c.values) << c.call;
    }
    EXPECT_NE(run("layer:getTileGIDAt()").find(
                  "geexp.TMXLayer:getTileGIDAt has wrong number of arguments: 0, was expecting 1"),
              std::string::npos);
    EXPECT_NE(run("layer:setTileGID('x', {x = 0, y = 0})").find("setTileGID: argument 1 is a string, which fits none"),
              std::string::npos);

    // Drawn: cell (1, 0) now white, cell (0, 0) red.
    ok(R"(
        local scene = ge.Scene:create()
        scene:addChild(map)
        ge.Director:getInstance():runWithScene(scene)
    )");
    frame();
    frame();
    EXPECT_EQ(pixel(48, 48), (RGBA{255, 255, 255, 255}));
    EXPECT_EQ(pixel(16, 48), (RGBA{255, 0, 0, 255}));
    // A tile taken as a sprite still reports its GID.
    ok("sprite = layer:getTileAt({x = 0, y = 0})");
    EXPECT_EQ(eval("tolua.type(sprite) .. ' ' .. sprite:getTag()"), "ge.Sprite 0");
    EXPECT_EQ(eval("layer:getTileGIDAt({x = 0, y = 0})"), "1");
}

}  // namespace
}  // namespace ge::test
