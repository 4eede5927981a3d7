// The tile-map node: one layer child per visible layer, the sheet each layer
// draws from, and the look-ups by name.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "TestSupport.h"
#include "WindowStage.h"
#include "core/Director.h"
#include "core/RefPtr.h"
#include "renderer/TextureAtlas.h"
#include "scene/Scene.h"
#include "tilemaps/FastTMXLayer.h"
#include "tilemaps/FastTMXTiledMap.h"
#include "tilemaps/TMXLayer.h"
#include "tilemaps/TMXTiledMap.h"

namespace ge {
namespace {

std::string fixture(const std::string& name) { return std::string(GE_TEST_FIXTURES) + "/tilemaps/" + name; }

std::string layerXml(const std::string& name, int width, int height, const std::vector<uint32_t>& gids,
                     bool visible = true) {
    std::string text = "<layer name=\"" + name + "\" width=\"" + std::to_string(width) + "\" height=\"" +
                       std::to_string(height) + "\"" + (visible ? "" : " visible=\"0\"") + "><data>";
    for (uint32_t gid : gids) text += "<tile gid=\"" + std::to_string(gid) + "\"/>";
    return text + "</data></layer>";
}

// Two sheets over tiles.png: GIDs 1-4 and 33-36.
std::string mapXml(const std::string& layers) {
    return "<map version=\"1.0\" orientation=\"orthogonal\" width=\"4\" height=\"3\" tilewidth=\"32\" "
           "tileheight=\"32\"><properties><property name=\"level\" value=\"3\"/></properties>"
           "<tileset firstgid=\"1\" name=\"low\" tilewidth=\"32\" tileheight=\"32\"><image source=\"tiles.png\"/>"
           "<tile id=\"2\"><properties><property name=\"solid\" value=\"1\"/></properties></tile></tileset>"
           "<tileset firstgid=\"33\" name=\"high\" tilewidth=\"32\" tileheight=\"32\">"
           "<image source=\"tiles.png\"/></tileset>" +
           layers + "<objectgroup name=\"spawns\"><object name=\"p\" x=\"1\" y=\"2\"/></objectgroup></map>";
}

// A 4 x 1 layer of GIDs 1, 2, 3, 4 in base64 zlib, and the same stream cut
// short (a map that inflates it logs an inflate error).
const std::string kWholeZlib = "eJxjZGBgYAJiZiBmAWIAAGAACw==";
const std::string kCutZlib = "eJxjZGBg";

std::string zlibLayer(const std::string& name, const std::string& data, bool visible = true) {
    return "<layer name=\"" + name + "\" width=\"4\" height=\"1\"" + (visible ? "" : " visible=\"0\"") +
           "><data encoding=\"base64\" compression=\"zlib\">" + data + "</data></layer>";
}

// Both kinds of map, made from a map text.
const std::pair<const char*, std::function<TMXMapNode*(const std::string&)>> kBothMaps[] = {
    {"map", [](const std::string& xml) { return TMXTiledMap::createWithXML(xml, fixture("")); }},
    {"fast map", [](const std::string& xml) { return experimental::TMXTiledMap::createWithXML(xml, fixture("")); }},
};

class TMXTiledMapTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(stage.ok()) << stage.error(); }
    test::WindowStage stage{64, 64};
};

TEST_F(TMXTiledMapTest, OneChildPerVisibleLayer) {
    TMXTiledMap* map = TMXTiledMap::createWithXML(
        mapXml(layerXml("A", 2, 3, {1, 1, 1, 1, 1, 1}) + layerXml("B", 4, 1, {1, 1, 1, 1}, false) +
               layerXml("C", 4, 1, {2, 0, 0, 0})),
        fixture(""));
    ASSERT_NE(map, nullptr);
    ASSERT_EQ(map->getChildrenCount(), 2);
    TMXLayer* a = map->getLayer("A");
    TMXLayer* c = map->getLayer("C");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(a->getTag(), 0);
    EXPECT_EQ(a->getLocalZOrder(), 0);
    EXPECT_EQ(c->getTag(), 1);
    EXPECT_EQ(c->getLocalZOrder(), 1);
    EXPECT_EQ(map->getLayer("B"), nullptr);
    // Each component of the largest layer: A is 64 x 96, C 128 x 32.
    EXPECT_EQ(map->getContentSize(), Size(128, 96));
    map->setTag(5);
    EXPECT_EQ(map->getDescription(), "<TMXTiledMap | Tag = 5, Layers = 2");

    EXPECT_EQ(map->getMapSize(), Size(4, 3));
    EXPECT_EQ(map->getTileSize(), Size(32, 32));
    EXPECT_EQ(map->getProperty("level").asString(), "3");
    EXPECT_TRUE(map->getProperty("absent").isNull());
    ASSERT_NE(map->getObjectGroup("spawns"), nullptr);
    EXPECT_EQ(map->getObjectGroup("spawns")->getObjects().size(), 1u);
    EXPECT_EQ(map->getObjectGroup("none"), nullptr);
    EXPECT_EQ(map->getPropertiesForGID(3).asValueMap().at("solid").asString(), "1");
    EXPECT_TRUE(map->getPropertiesForGID(4).isNull());
    EXPECT_TRUE(map->getPropertiesForGID(3 | int(GID_FLIP_VERTICAL)).isNull());
}

TEST_F(TMXTiledMapTest, EachLayerDrawsFromTheHighestSheetItUses) {
    struct Case {
        std::vector<uint32_t> gids;
        const char* sheet;
    };
    const Case cases[] = {
        {{1, 2, 3, 4}, "low"},
        {{1, 2, 3, 40}, "high"},
        {{0, 33 | GID_FLIP_HORIZONTAL, 0, 0}, "high"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sheet);
        TMXTiledMap* map = TMXTiledMap::createWithXML(mapXml(layerXml("L", 4, 1, c.gids)), fixture(""));
        ASSERT_NE(map, nullptr);
        ASSERT_NE(map->getLayer("L"), nullptr);
        EXPECT_EQ(map->getLayer("L")->getTileSet()->_name, c.sheet);
    }
}

TEST_F(TMXTiledMapTest, LayersWithoutTilesAndUnreadableMaps) {
    test::LogCapture log;
    // An empty layer and a layer whose data is not read get no node.
    TMXTiledMap* map = TMXTiledMap::createWithXML(
        mapXml(layerXml("empty", 4, 1, {0, 0, 0, 0}) +
               "<layer name=\"csv\" width=\"4\" height=\"1\"><data encoding=\"csv\">1,1,1,1</data></layer>" +
               layerXml("drawn", 4, 1, {1, 0, 0, 0})),
        fixture(""));
    ASSERT_NE(map, nullptr);
    EXPECT_TRUE(log.contains("ge: Warning: TMX Layer 'empty' has no tiles"));
    // A layer whose data is not read is named once, by the reader's line.
    EXPECT_FALSE(log.contains("ge: Warning: TMX Layer 'csv' has no tiles"));
    EXPECT_TRUE(log.contains("layer 'csv' uses the encoding 'csv', which is not supported"));
    ASSERT_EQ(map->getChildrenCount(), 1);
    EXPECT_EQ(map->getLayer("drawn")->getTag(), 0);

    EXPECT_EQ(TMXTiledMap::create(fixture("missing.tmx")), nullptr);
    EXPECT_EQ(TMXTiledMap::createWithXML("", ""), nullptr);
    TMXTiledMap* fromFile = TMXTiledMap::create(fixture("iso-zlib.tmx"));
    ASSERT_NE(fromFile, nullptr);
    EXPECT_EQ(fromFile->getMapOrientation(), TMXOrientationIso);
    EXPECT_EQ(fromFile->getLayer("ground")->getTileGIDAt(Vec2(1, 1)), 1u);
}

// A layer with more tiles than a layer takes is refused once, when it is
// built; the other layers are drawn.
TEST_F(TMXTiledMapTest, ALayerPastTheTileLimitIsRefusedOnce) {
    const int width = 1026, height = 1024;  // 1,050,624 tiles
    // GID 1 three times is "AQAAAAEAAAABAAAA" in base64; the cell count is a multiple of 3.
    std::string data;
    data.reserve(size_t(width) * height / 3 * 16);
    for (int i = 0; i < width * height / 3; ++i) data += "AQAAAAEAAAABAAAA";
    const std::string huge = "<layer name=\"huge\" width=\"" + std::to_string(width) + "\" height=\"" +
                             std::to_string(height) + "\"><data encoding=\"base64\">" + data + "</data></layer>";
    test::LogCapture log;
    TMXTiledMap* map = TMXTiledMap::createWithXML(mapXml(layerXml("small", 4, 1, {1, 2, 3, 4}) + huge), fixture(""));
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->getLayer("huge"), nullptr);
    ASSERT_NE(map->getLayer("small"), nullptr);
    size_t lines = 0;
    for (const std::string& line : log.lines()) lines += line.find("huge") != std::string::npos ? 1 : 0;
    EXPECT_EQ(lines, 1u);
    EXPECT_TRUE(log.contains("layer 'huge' has 1050624 tiles; a layer draws at most 1048576: it is left out"));
}

// GIDs past the sheet's cells draw nothing (one line per layer); the cells
// of the sheet draw as before.
TEST_F(TMXTiledMapTest, TilesPastTheSheetDrawNothing) {
    Scene* scene = stage.runScene();
    stage.frame();
    const test::RGBA background = stage.pixel(40, 48);
    test::LogCapture log;
    // The "high" sheet (33-36) is the layer's; 37 and 99 lie past its four cells.
    TMXTiledMap* map = TMXTiledMap::createWithXML(mapXml(layerXml("L", 2, 2, {33, 37, 99, 36})), fixture(""));
    ASSERT_NE(map, nullptr);
    TMXLayer* layer = map->getLayer("L");
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->getTextureAtlas()->getTotalQuads(), 2);
    EXPECT_TRUE(log.contains("layer 'L' has 2 tiles past its tile sheet; they are not drawn"));
    EXPECT_EQ(layer->getTileGIDAt(Vec2(1, 0)), 37u);  // the GID itself is kept
    scene->addChild(map);
    stage.frame();
    EXPECT_EQ(stage.pixel(40, 48), background);  // (1, 0): nothing drawn
    EXPECT_EQ(stage.pixel(8, 48), (test::RGBA{255, 0, 0, 255}));  // (0, 0): tile 33, red
}

// bad-many-layers.tmx declares 40 layers of 512 x 512 cells, far past what
// one load may build, in 33 KB; every layer's stream is cut short, so a
// layer inflated before the whole map is weighed would log an inflate
// error. Whichever way the map is read, it is refused with the one budget
// line and no layer is inflated.
TEST_F(TMXTiledMapTest, AMapPastTheBudgetIsRefusedBeforeAnyLayerIsInflated) {
    const std::string file = fixture("bad-many-layers.tmx");
    std::ifstream in(file, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(text.size(), 1000u);
    ASSERT_LT(text.size(), 64u * 1024u);
    const std::pair<const char*, std::function<bool()>> loads[] = {
        {"map", [&] { return TMXTiledMap::create(file) != nullptr; }},
        {"map text", [&] { return TMXTiledMap::createWithXML(text, fixture("")) != nullptr; }},
        {"fast map", [&] { return experimental::TMXTiledMap::create(file) != nullptr; }},
        {"fast map text", [&] { return experimental::TMXTiledMap::createWithXML(text, fixture("")) != nullptr; }},
        {"map information", [&] { return TMXMapInfo::create(file) != nullptr; }},
        // Layers inside groups, hidden ones too, are charged as their start tags are read.
        {"map text in hidden groups",
         [&] {
             std::string grouped = text;
             grouped.insert(grouped.find(" <layer"), "<group visible=\"0\"><group>");
             grouped.insert(grouped.rfind("</map>"), "</group></group>");
             return TMXTiledMap::createWithXML(grouped, fixture("")) != nullptr;
         }},
        // A script can make an empty record and parse into it.
        {"parse into a new record",
         [&] {
             RefPtr<TMXMapInfo> info = createWith<TMXMapInfo>();
             return info->parseXMLString(text);
         }},
    };
    for (const auto& [what, load] : loads) {
        SCOPED_TRACE(what);
        test::LogCapture log;
        EXPECT_FALSE(load());
        size_t refusals = 0;
        for (const std::string& line : log.lines()) refusals += line.find("load budget:") != std::string::npos;
        EXPECT_EQ(refusals, 1u);
        EXPECT_TRUE(log.contains("tile cells"));
        EXPECT_FALSE(log.contains("does not inflate"));
    }
}

// A hidden layer makes no node, so a map does not decode it; the map
// information read on its own still decodes every layer.
TEST_F(TMXTiledMapTest, AHiddenLayerIsNotDecodedForAMap) {
    const std::string xml = mapXml(zlibLayer("shown", kWholeZlib) + zlibLayer("hidden", kCutZlib, false) +
                                   layerXml("hidden xml", 4, 1, {1, 2, 3, 4}, false));
    for (const auto& [what, make] : kBothMaps) {
        SCOPED_TRACE(what);
        test::LogCapture log;
        Node* map = make(xml);
        ASSERT_NE(map, nullptr);
        EXPECT_EQ(map->getChildrenCount(), 1);
        EXPECT_FALSE(log.contains("does not inflate"));
    }
    auto* shown = dynamic_cast<TMXLayer*>(TMXTiledMap::createWithXML(xml, fixture(""))->getChildByTag(0));
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->getTileGIDAt(Vec2(3, 0)), 4u);

    test::LogCapture log;
    TMXMapInfo* info = TMXMapInfo::createWithXML(xml, fixture(""));
    ASSERT_NE(info, nullptr);
    EXPECT_TRUE(log.contains("does not inflate"));
    ASSERT_EQ(info->getLayers().size(), 3u);
    ASSERT_NE(info->getLayers().at(2)->_tiles, nullptr);
    EXPECT_EQ(info->getLayers().at(2)->_tiles[3], 4u);
}

// The layers of a hidden group, and of groups inside it, are treated as a
// hidden layer is: no node, and a map does not decode them. Each map here
// is the editor's layout of groups around cut-short layers.
TEST_F(TMXTiledMapTest, AHiddenGroupsLayersAreNeitherBuiltNorDecoded) {
    const std::string xml = mapXml(
        "<group name=\"shown\">" + zlibLayer("shown", kWholeZlib) + "</group>" +
        "<group name=\"off\" visible=\"0\">" + zlibLayer("in hidden", kCutZlib) +
        "<group name=\"on\" visible=\"1\"><group name=\"deeper\">" + zlibLayer("below hidden", kCutZlib) +
        layerXml("below hidden xml", 4, 1, {1, 2, 3, 4}) + "</group></group></group>" +
        zlibLayer("after", kWholeZlib));
    for (const auto& [what, make] : kBothMaps) {
        SCOPED_TRACE(what);
        test::LogCapture log;
        TMXMapNode* map = make(xml);
        ASSERT_NE(map, nullptr);
        EXPECT_EQ(map->getChildrenCount(), 2);
        EXPECT_FALSE(log.contains("does not inflate"));
        EXPECT_FALSE(log.contains("below hidden"));
    }
    TMXTiledMap* map = TMXTiledMap::createWithXML(xml, fixture(""));
    ASSERT_NE(map, nullptr);
    ASSERT_NE(map->getLayer("shown"), nullptr);
    ASSERT_NE(map->getLayer("after"), nullptr);
    EXPECT_EQ(map->getLayer("after")->getTag(), 1);
    EXPECT_EQ(map->getLayer("after")->getTileGIDAt(Vec2(3, 0)), 4u);
}

// What groups hold moves by every group around it, in both maps: a tile
// layer's node and the objects of an object layer. The editor's offsets
// grow downwards, the node's y upwards.
TEST_F(TMXTiledMapTest, NestedGroupsMoveTheLayersAndObjectsTheyHold) {
    Director::getInstance()->setContentScaleFactor(1.0f);
    const std::string xml = mapXml(
        "<group name=\"outer\" offsetx=\"10\" offsety=\"4\"><group name=\"inner\" offsetx=\"6\" offsety=\"-20\">" +
        layerXml("moved", 2, 1, {1, 1}) +
        "<objectgroup name=\"marks\" offsetx=\"1\"><object name=\"m\" x=\"2\" y=\"3\" height=\"5\"/></objectgroup>"
        "</group>" + layerXml("once", 2, 1, {1, 1}) + "</group>" + layerXml("not moved", 2, 1, {1, 1}));
    for (const auto& [what, make] : kBothMaps) {
        SCOPED_TRACE(what);
        TMXMapNode* map = make(xml);
        ASSERT_NE(map, nullptr);
        ASSERT_EQ(map->getChildrenCount(), 3);
        EXPECT_EQ(map->getChildByTag(0)->getPosition(), Vec2(16, 16));
        EXPECT_EQ(map->getChildByTag(1)->getPosition(), Vec2(10, -4));
        EXPECT_EQ(map->getChildByTag(2)->getPosition(), Vec2(0, 0));
        // x: 2 + 1 + 16; y: the map's 96 px less (3 - 16) and the height 5.
        TMXObjectGroup* marks = map->getObjectGroup("marks");
        ASSERT_NE(marks, nullptr);
        const ValueMap mark = marks->getObject("m");
        EXPECT_FLOAT_EQ(mark.at("x").asFloat(), 19.0f);
        EXPECT_FLOAT_EQ(mark.at("y").asFloat(), 104.0f);
    }
}

// An isometric map keeps an object's x and y along the map's axes, in
// pixels of the tile height. docs/tilemaps.md turns them into the map node's
// points from the map's size and content box; that point must be where the
// tiles are: an object at a cell's middle in the editor at the middle of
// the cell's diamond, in a map whose sides differ either way round.
template <typename Layer>
void expectObjectsAtTheirCells(TMXMapNode* map, Layer* layer) {
    ASSERT_NE(layer, nullptr);
    const Size cells = map->getMapSize(), tile = map->getTileSize(), box = map->getContentSize();
    TMXObjectGroup* marks = map->getObjectGroup("marks");
    ASSERT_NE(marks, nullptr);
    for (const Value& value : marks->getObjects()) {
        const ValueMap& object = value.asValueMap();
        const Vec2 cell(object.at("cellx").asFloat(), object.at("celly").asFloat());
        SCOPED_TRACE("cell " + std::to_string(int(cell.x)) + "," + std::to_string(int(cell.y)));
        // The recipe of docs/tilemaps.md ("an isometric map").
        const float alongX = object.at("x").asFloat() / tile.height;
        const float alongY =
            (cells.height * tile.height - object.at("y").asFloat() - object.at("height").asFloat()) / tile.height;
        const Vec2 shown((cells.height + alongX - alongY) * tile.width / 2,
                         box.height - (alongX + alongY) * tile.height / 2);
        EXPECT_EQ(shown, layer->getPositionAt(cell) + Vec2(tile.width / 2, tile.height / 2));
    }
}

TEST_F(TMXTiledMapTest, AnIsometricMapsObjectsShowWhereItsTilesAre) {
    Director::getInstance()->setContentScaleFactor(1.0f);
    struct Case {
        int width, height;
    };
    for (const Case& c : {Case{5, 3}, Case{3, 5}, Case{4, 4}}) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        std::string objects;
        // The corners and a middle cell; the editor's point objects at each
        // cell's middle, 32 px (the tile height) per cell along each axis.
        for (const auto& [x, y] : {std::pair{0, 0}, {c.width - 1, 0}, {0, c.height - 1}, {c.width - 1, c.height - 1},
                                   {c.width / 2, c.height / 2}}) {
            objects += "<object x=\"" + std::to_string(x * 32 + 16) + "\" y=\"" + std::to_string(y * 32 + 16) +
                       "\"><properties><property name=\"cellx\" value=\"" + std::to_string(x) +
                       "\"/><property name=\"celly\" value=\"" + std::to_string(y) + "\"/></properties></object>";
        }
        const std::string xml =
            "<map version=\"1.0\" orientation=\"isometric\" width=\"" + std::to_string(c.width) + "\" height=\"" +
            std::to_string(c.height) +
            "\" tilewidth=\"64\" tileheight=\"32\"><tileset firstgid=\"1\" name=\"t\" tilewidth=\"32\" "
            "tileheight=\"32\"><image source=\"tiles.png\"/></tileset>" +
            layerXml("ground", c.width, c.height, std::vector<uint32_t>(size_t(c.width * c.height), 1)) +
            "<objectgroup name=\"marks\">" + objects + "</objectgroup></map>";
        TMXTiledMap* batchMap = TMXTiledMap::createWithXML(xml, fixture(""));
        ASSERT_NE(batchMap, nullptr);
        expectObjectsAtTheirCells(batchMap, batchMap->getLayer("ground"));
        experimental::TMXTiledMap* fastMap = experimental::TMXTiledMap::createWithXML(xml, fixture(""));
        ASSERT_NE(fastMap, nullptr);
        expectObjectsAtTheirCells(fastMap, fastMap->getLayer("ground"));
    }
}

// Groups nest at most TMXMapInfo::kMaxGroupDepth deep: what a deeper group
// holds is left out with one line, and what follows it is read. Past what
// the XML reader takes the map has nothing in it; neither crashes.
TEST_F(TMXTiledMapTest, GroupsNestedPastTheLimitLeaveOutWhatTheyHold) {
    auto nested = [](int depth, const std::string& inside) {
        std::string text;
        for (int i = 0; i < depth; ++i) text += "<group name=\"g" + std::to_string(i) + "\" offsetx=\"1\">";
        text += inside;
        for (int i = 0; i < depth; ++i) text += "</group>";
        return text;
    };
    const int limit = TMXMapInfo::kMaxGroupDepth;
    const std::string deepest = layerXml("deepest", 2, 1, {1, 1}) +
                                "<objectgroup name=\"deep marks\"><object name=\"o\"/></objectgroup>";
    const std::string xml =
        mapXml(nested(limit, layerXml("at the limit", 2, 1, {1, 1}) +
                                 nested(2, deepest) + nested(1, deepest) + layerXml("beside", 2, 1, {2, 2})) +
               layerXml("after", 2, 1, {1, 1}));
    for (const auto& [what, make] : kBothMaps) {
        SCOPED_TRACE(what);
        test::LogCapture log;
        TMXMapNode* map = make(xml);
        ASSERT_NE(map, nullptr);
        ASSERT_EQ(map->getChildrenCount(), 3);
        EXPECT_EQ(map->getChildByTag(0)->getPosition(), Vec2(float(limit), 0));
        EXPECT_EQ(map->getChildByTag(1)->getPosition(), Vec2(float(limit), 0));  // "beside"
        EXPECT_EQ(map->getChildByTag(2)->getPosition(), Vec2(0, 0));             // "after"
        EXPECT_EQ(map->getObjectGroup("deep marks"), nullptr);
        ASSERT_NE(map->getObjectGroup("spawns"), nullptr);
        size_t lines = 0;
        for (const std::string& line : log.lines()) lines += line.find("is nested deeper than") != std::string::npos;
        EXPECT_EQ(lines, 1u);
        EXPECT_TRUE(log.contains("group 'g0' is nested deeper than 32 groups; what it holds is left out"));

        // Deeper than the XML reader goes: nothing is read, nothing breaks.
        test::LogCapture deeper;
        if (TMXMapNode* nothing = make(mapXml(nested(1000, deepest)))) {
            EXPECT_EQ(nothing->getChildrenCount(), 0);
        }
    }
}

}  // namespace
}  // namespace ge

namespace ge {
namespace {

// A string property holding a line break, as the editor saves it: the
// element's text, with no "value" (text-properties/map.tmx, saved by the
// editor): the map's, a layer's, an object layer's, an object's, a tile's
// of an external sheet and an object template's read whole in both map
// classes, beside a one-line property of the template and a bool kept as
// the text the editor writes.
TEST_F(TMXTiledMapTest, PropertiesSavedAsTextReadWholeInBothMapClasses) {
    for (bool fast : {false, true}) {
        SCOPED_TRACE(fast ? "fast map" : "sprite-batch map");
        const std::string file = fixture("text-properties/map.tmx");
        TMXMapNode* map = fast ? static_cast<TMXMapNode*>(experimental::TMXTiledMap::create(file))
                               : static_cast<TMXMapNode*>(TMXTiledMap::create(file));
        ASSERT_NE(map, nullptr);
        const Value note = fast ? static_cast<experimental::TMXTiledMap*>(map)->getLayer("ground")->getProperty("note")
                                : static_cast<TMXTiledMap*>(map)->getLayer("ground")->getProperty("note");
        TMXObjectGroup* people = map->getObjectGroup("people");
        ASSERT_NE(people, nullptr);
        const ValueMap guard = people->getObject("guard");
        const ValueMap npc = people->getObject("npc");
        const Value sign = map->getPropertiesForGID(2);
        ASSERT_EQ(sign.getType(), Value::Type::MAP);
        const std::pair<Value, const char*> cases[] = {
            {map->getProperty("intro"), "Welcome.\nMind the gap."},
            {note, "first line\nsecond line"},
            {people->getProperty("about"), "Folk.\nOf the town."},
            {guard.count("line") ? guard.at("line") : Value(), "Halt!\nWho goes there?"},
            {sign.asValueMap().count("sign") ? sign.asValueMap().at("sign") : Value(), "Keep out.\nDanger."},
            {npc.count("greeting") ? npc.at("greeting") : Value(), "Hello.\nWho goes there?"},
            {npc.count("mood") ? npc.at("mood") : Value(), "calm"},
            {map->getProperty("dark"), "false"},
        };
        for (const auto& [value, expected] : cases) EXPECT_EQ(value.asString(), expected);
    }
}

}  // namespace
}  // namespace ge
