// The tile-map reader: every layer encoding and orientation from the fixture
// maps of tools/fixtures/make_tilemap_fixtures.py, external tile sheets,
// objects and properties, and malformed maps.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "TestSupport.h"
#include "core/Director.h"
#include "core/FileUtils.h"
#include "core/LoadBudget.h"
#include "core/RefPtr.h"
#include "tilemaps/FastTMXTiledMap.h"
#include "tilemaps/TMXTiledMap.h"
#include "tilemaps/TMXXMLParser.h"

namespace ge {
namespace {

std::string fixture(const std::string& name) { return std::string(GE_TEST_FIXTURES) + "/tilemaps/" + name; }

std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<uint32_t> tilesOf(const TMXLayerInfo* layer) {
    if (!layer->_tiles) return {};
    const size_t cells = static_cast<size_t>(layer->_layerSize.width * layer->_layerSize.height);
    return std::vector<uint32_t>(layer->_tiles, layer->_tiles + cells);
}

const std::vector<uint32_t> kGids = {1, 2, 3, 4, 0x80000001u, 0};

TEST(TMXMapInfo, ReadsEveryEncodingAndOrientation) {
    struct Case {
        const char* file;
        int orientation;
        Size tileSize;
        bool hasTiles;
    };
    const Case cases[] = {
        {"ortho-xml.tmx", TMXOrientationOrtho, Size(32, 32), true},
        {"ortho-base64.tmx", TMXOrientationOrtho, Size(32, 32), true},
        {"ortho-base64-wrapped.tmx", TMXOrientationOrtho, Size(32, 32), true},
        {"ortho-zlib.tmx", TMXOrientationOrtho, Size(32, 32), true},
        {"ortho-gzip.tmx", TMXOrientationOrtho, Size(32, 32), true},
        {"iso-zlib.tmx", TMXOrientationIso, Size(64, 32), true},
        {"hex-zlib.tmx", TMXOrientationHex, Size(32, 28), true},
        {"staggered-zlib.tmx", TMXOrientationStaggered, Size(64, 32), true},
        // Comma-separated tile data is not read: the layer has no tiles.
        {"ortho-csv.tmx", TMXOrientationOrtho, Size(32, 32), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        TMXMapInfo* info = TMXMapInfo::create(fixture(c.file));
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->getOrientation(), c.orientation);
        EXPECT_EQ(info->getMapSize(), Size(3, 2));
        EXPECT_EQ(info->getTileSize(), c.tileSize);
        ASSERT_EQ(info->getLayers().size(), 1u);
        const TMXLayerInfo* layer = info->getLayers().at(0);
        EXPECT_EQ(layer->_name, "ground");
        EXPECT_EQ(layer->_layerSize, Size(3, 2));
        EXPECT_TRUE(layer->_visible);
        EXPECT_EQ(layer->_opacity, 255);
        if (c.hasTiles) {
            EXPECT_EQ(tilesOf(layer), kGids);
        } else {
            EXPECT_EQ(layer->_tiles, nullptr);
        }
        ASSERT_EQ(info->getTilesets().size(), 1u);
        const TMXTilesetInfo* sheet = info->getTilesets().at(0);
        EXPECT_EQ(sheet->_firstGid, 1u);
        EXPECT_EQ(sheet->_tileSize, Size(32, 32));
        EXPECT_EQ(sheet->_sourceImage, fixture("tiles.png"));
    }
}

// The map editor's own saving of each map (resaved/, its --export-map) reads
// into the same records as the map it saved.
TEST(TMXMapInfo, MapsResavedByTheEditorReadTheSame) {
    const char* names[] = {"ortho-xml.tmx", "ortho-csv.tmx",  "ortho-base64.tmx",   "ortho-base64-wrapped.tmx",
                           "ortho-zlib.tmx", "ortho-gzip.tmx", "iso-zlib.tmx",       "hex-zlib.tmx",
                           "staggered-zlib.tmx", "objects.tmx"};
    test::LogCapture quiet;
    for (const char* name : names) {
        SCOPED_TRACE(name);
        RefPtr<TMXMapInfo> original = TMXMapInfo::create(fixture(name));
        RefPtr<TMXMapInfo> resaved = TMXMapInfo::create(fixture(std::string("resaved/") + name));
        ASSERT_NE(original, nullptr);
        ASSERT_NE(resaved, nullptr);
        EXPECT_EQ(resaved->getOrientation(), original->getOrientation());
        EXPECT_EQ(resaved->getMapSize(), original->getMapSize());
        EXPECT_EQ(resaved->getTileSize(), original->getTileSize());
        ASSERT_EQ(resaved->getLayers().size(), original->getLayers().size());
        for (size_t i = 0; i < original->getLayers().size(); ++i) {
            const TMXLayerInfo* a = original->getLayers().at(i);
            const TMXLayerInfo* b = resaved->getLayers().at(i);
            EXPECT_EQ(b->_name, a->_name);
            EXPECT_EQ(b->_layerSize, a->_layerSize);
            EXPECT_EQ(b->_visible, a->_visible);
            EXPECT_EQ(b->_opacity, a->_opacity);
            EXPECT_EQ(tilesOf(b), tilesOf(a));
        }
        ASSERT_EQ(resaved->getTilesets().size(), original->getTilesets().size());
        for (size_t i = 0; i < original->getTilesets().size(); ++i) {
            const TMXTilesetInfo* a = original->getTilesets().at(i);
            const TMXTilesetInfo* b = resaved->getTilesets().at(i);
            EXPECT_EQ(b->_firstGid, a->_firstGid);
            EXPECT_EQ(b->_tileSize, a->_tileSize);
            EXPECT_EQ(std::filesystem::weakly_canonical(b->_sourceImage),
                      std::filesystem::weakly_canonical(a->_sourceImage));
        }
        ASSERT_EQ(resaved->getObjectGroups().size(), original->getObjectGroups().size());
        for (size_t i = 0; i < original->getObjectGroups().size(); ++i) {
            const ValueVector& a = original->getObjectGroups().at(i)->getObjects();
            const ValueVector& b = resaved->getObjectGroups().at(i)->getObjects();
            ASSERT_EQ(b.size(), a.size());
            for (size_t j = 0; j < a.size(); ++j) {
                for (const char* key : {"name", "x", "y", "width", "height"}) {
                    const ValueMap& ma = a[j].asValueMap();
                    const ValueMap& mb = b[j].asValueMap();
                    EXPECT_EQ(mb.count(key) ? mb.at(key).asString() : "", ma.count(key) ? ma.at(key).asString() : "")
                        << key;
                }
            }
        }
    }
}

// The editor writes its own release as the map's version ("1.8" from the
// Debian one): every 1.x map is read without a word; another major version
// is named, and read all the same.
TEST(TMXMapInfo, OnlyAVersionOutsideTheOneFormatIsLoggedAndEveryOneIsRead) {
    {
        test::LogCapture log;
        TMXMapInfo* info = TMXMapInfo::create(fixture("version-1.1.tmx"));
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(tilesOf(info->getLayers().at(0)), kGids);
        ASSERT_NE(TMXMapInfo::create(fixture("resaved/ortho-zlib.tmx")), nullptr);  // version="1.8"
        EXPECT_FALSE(log.contains("Unsupported TMX version"));
    }
    const std::string original = readText(fixture("ortho-zlib.tmx"));
    const size_t at = original.find("version=\"1.0\" tiledversion");
    ASSERT_NE(at, std::string::npos);
    for (const char* version : {"2.0", "1", "1.x", ""}) {
        std::string xml = original;
        xml.replace(at, std::string("version=\"1.0\"").size(), std::string("version=\"") + version + "\"");
        test::LogCapture log;
        TMXMapInfo* info = TMXMapInfo::createWithXML(xml, fixture(""));
        ASSERT_NE(info, nullptr) << version;
        EXPECT_EQ(tilesOf(info->getLayers().at(0)), kGids) << version;
        EXPECT_TRUE(log.contains(std::string("ge: TMXFormat: Unsupported TMX version: ") + version)) << version;
    }
}

TEST(TMXMapInfo, XmlTilesPastTheLayerAreIgnoredAndTheNextLayerStartsAtCellZero) {
    TMXMapInfo* info = TMXMapInfo::create(fixture("xml-extra-tiles.tmx"));
    ASSERT_NE(info, nullptr);
    ASSERT_EQ(info->getLayers().size(), 2u);
    EXPECT_EQ(tilesOf(info->getLayers().at(0)), kGids);
    EXPECT_EQ(tilesOf(info->getLayers().at(1)), std::vector<uint32_t>(6, 2));
}

TEST(TMXMapInfo, ExternalTileSheetIsReadFromTheMapsFolderWithTheHandedFirstGid) {
    TMXMapInfo* info = TMXMapInfo::create(fixture("external.tmx"));
    ASSERT_NE(info, nullptr);
    ASSERT_EQ(info->getTilesets().size(), 3u);
    const TMXTilesetInfo* external = info->getTilesets().at(0);
    EXPECT_EQ(external->_name, "external");
    EXPECT_EQ(external->_firstGid, 17u);
    EXPECT_EQ(external->_spacing, 1);
    EXPECT_EQ(external->_margin, 2);
    // The image is looked up beside the sheet's file first.
    EXPECT_EQ(external->_sourceImage, fixture("tiles.png"));
    // A tile-sheet tile's properties are keyed by its GID.
    ASSERT_EQ(info->getTileProperties().count(18), 1u);
    EXPECT_EQ(info->getTileProperties()[18].asValueMap().at("solid").asString(), "yes");
    // The inline sheets after it read their own first GID again; a negative
    // one becomes 0.
    EXPECT_EQ(info->getTilesets().at(1)->_firstGid, 30u);
    EXPECT_EQ(info->getTilesets().at(2)->_firstGid, 0u);
    EXPECT_EQ(tilesOf(info->getLayers().at(0)), kGids);
}

// Beside the sheet's file first, then beside the map: a sheet whose image
// is not next to it takes the one next to the map.
TEST(TMXMapInfo, AnExternalSheetsImageIsLookedUpBesideTheSheetThenBesideTheMap) {
    TMXMapInfo* info = TMXMapInfo::createWithXML(
        "<map version=\"1.0\" orientation=\"orthogonal\" width=\"1\" height=\"1\" tilewidth=\"32\" "
        "tileheight=\"32\"><tileset firstgid=\"1\" source=\"sheets/beside-map.tsx\"/></map>",
        fixture(""));
    ASSERT_NE(info, nullptr);
    ASSERT_EQ(info->getTilesets().size(), 1u);
    EXPECT_EQ(info->getTilesets().at(0)->_sourceImage, fixture("tiles.png"));
}

TEST(TMXMapInfo, ImagePathFromAStringFollowsTheResourcesPath) {
    const std::string text = readText(fixture("ortho-zlib.tmx"));
    TMXMapInfo* withPath = TMXMapInfo::createWithXML(text, "res");
    ASSERT_NE(withPath, nullptr);
    EXPECT_EQ(withPath->getTilesets().at(0)->_sourceImage, "res/tiles.png");
    EXPECT_EQ(withPath->getTMXFileName(), "");
    TMXMapInfo* withoutPath = TMXMapInfo::createWithXML(text, "");
    ASSERT_NE(withoutPath, nullptr);
    EXPECT_EQ(withoutPath->getTilesets().at(0)->_sourceImage, "tiles.png");
    EXPECT_EQ(TMXMapInfo::createWithXML("", "res"), nullptr);
    EXPECT_EQ(TMXMapInfo::create(fixture("missing.tmx")), nullptr);
}

TEST(TMXMapInfo, ObjectsPolylinesAndProperties) {
    Director::getInstance()->setContentScaleFactor(1.0f);
    test::LogCapture log;
    TMXMapInfo* info = TMXMapInfo::create(fixture("objects.tmx"));
    ASSERT_NE(info, nullptr);

    // Map, layer and group properties keep their first value.
    EXPECT_EQ(info->getProperties().at("title").asString(), "first");
    const TMXLayerInfo* layer = info->getLayers().at(0);
    EXPECT_FALSE(layer->_visible);
    EXPECT_EQ(layer->_opacity, 127);
    EXPECT_EQ(const_cast<TMXLayerInfo*>(layer)->getProperties().at("ge_vertexz").asString(), "automatic");
    // A property after the layer's end tag, at map level, has no owner.
    EXPECT_TRUE(log.contains(
        "TMX tile map: Parent element is unsupported. Cannot add property named 'stray' with value '1'"));
    EXPECT_EQ(info->getProperties().count("stray"), 0u);

    ASSERT_EQ(info->getObjectGroups().size(), 2u);
    TMXObjectGroup* group = info->getObjectGroups().at(0);
    EXPECT_EQ(group->getGroupName(), "things");
    EXPECT_EQ(group->getProperty("kind").asString(), "enemies");
    ASSERT_EQ(group->getObjects().size(), 5u);

    // y flips upwards: 10 rows x 32 - 20 - 30 = 270; a property "x"
    // replaces the position; sizes are truncated to whole pixels.
    const ValueMap spawn = group->getObject("spawn");
    EXPECT_EQ(spawn.at("x").asString(), "override");
    EXPECT_FLOAT_EQ(spawn.at("y").asFloat(), 270.0f);
    EXPECT_FLOAT_EQ(spawn.at("width").asFloat(), 5.0f);
    EXPECT_FLOAT_EQ(spawn.at("height").asFloat(), 30.0f);
    EXPECT_EQ(spawn.at("type").asString(), "point");
    EXPECT_EQ(spawn.at("hp").asString(), "3");
    EXPECT_TRUE(spawn.at("gid").isNull());

    const ValueMap path = group->getObject("path");
    const ValueVector& line = path.at("polylinePoints").asValueVector();
    ASSERT_EQ(line.size(), 3u);
    EXPECT_EQ(line[1].asValueMap().at("x").asInt(), 32);
    EXPECT_EQ(line[1].asValueMap().at("y").asInt(), 0);
    EXPECT_EQ(line[2].asValueMap().at("x").asInt(), 32);
    EXPECT_EQ(line[2].asValueMap().at("y").asInt(), 32);
    EXPECT_EQ(line[2].asValueMap().at("x").getType(), Value::Type::INTEGER);

    // Two spaces in a row make no point.
    const ValueMap area = group->getObject("area");
    const ValueVector& polygon = area.at("points").asValueVector();
    ASSERT_EQ(polygon.size(), 2u);
    EXPECT_EQ(polygon[1].asValueMap().at("x").asInt(), -8);

    // The object without a name answers to the empty name.
    EXPECT_FLOAT_EQ(group->getObject("").at("x").asFloat(), 1.0f);
    EXPECT_TRUE(group->getObject("nobody").empty());

    // A group's offset is in tiles; its points are shifted by it.
    TMXObjectGroup* shifted = info->getObjectGroups().at(1);
    EXPECT_EQ(shifted->getPositionOffset(), Vec2(32, 64));
    const ValueMap p = shifted->getObject("p");
    const ValueMap& point = p.at("points").asValueVector().at(0).asValueMap();
    EXPECT_EQ(point.at("x").asInt(), 33);
    EXPECT_EQ(point.at("y").asInt(), 65);
}

// Points are the pieces between blanks: blanks in a row, leading or
// trailing make none, and a points text of blanks alone gives an empty list.
TEST(TMXMapInfo, BlanksInARowMakeNoPoint) {
    const std::pair<const char*, std::vector<std::pair<int, int>>> cases[] = {
        {"1,2 3,4", {{1, 2}, {3, 4}}},
        {"  1,2   3,4  ", {{1, 2}, {3, 4}}},
        {"1,2\t3,4\n5,6", {{1, 2}, {3, 4}, {5, 6}}},
        {"      ", {}},
    };
    for (const auto& [points, expected] : cases) {
        SCOPED_TRACE(points);
        TMXMapInfo* info = TMXMapInfo::createWithXML(
            "<map version=\"1.0\" orientation=\"orthogonal\" width=\"1\" height=\"1\" tilewidth=\"8\" "
            "tileheight=\"8\"><objectgroup name=\"g\"><object name=\"o\" x=\"0\" y=\"0\"><polygon points=\"" +
                std::string(points) + "\"/></object></objectgroup></map>",
            "");
        ASSERT_NE(info, nullptr);
        const ValueMap object = info->getObjectGroups().at(0)->getObject("o");
        const ValueVector& list = object.at("points").asValueVector();
        ASSERT_EQ(list.size(), expected.size());
        for (size_t i = 0; i < list.size(); ++i) {
            EXPECT_EQ(list[i].asValueMap().at("x").asInt(), expected[i].first);
            EXPECT_EQ(list[i].asValueMap().at("y").asInt(), expected[i].second);
        }
    }
}

// An external sheet that many tileset entries of one map name is parsed once
// for the load (a sheet that does not parse says so once), while every
// entry still gets what the sheet holds, its tiles' properties included.
TEST(TMXMapInfo, AnExternalSheetManyEntriesNameIsParsedOncePerLoad) {
    test::TempDir dir;
    const std::string sheet =
        "<tileset name=\"t\" tilewidth=\"8\" tileheight=\"8\"><image source=\"t.png\"/><tile id=\"1\">"
        "<properties><property name=\"solid\" value=\"1\"/></properties></tile></tileset>";
    dir.write("good.tsx", sheet);
    dir.write("bad.tsx", sheet.substr(0, sheet.size() - 10));  // cut short: does not parse
    std::string map = "<map version=\"1.0\" orientation=\"orthogonal\" width=\"1\" height=\"1\" tilewidth=\"8\" "
                      "tileheight=\"8\">";
    for (int i = 0; i < 5; ++i) map += "<tileset firstgid=\"" + std::to_string(1 + i * 4) + "\" source=\"good.tsx\"/>";
    for (int i = 0; i < 3; ++i) map += "<tileset firstgid=\"30\" source=\"bad.tsx\"/>";
    dir.write("map.tmx", map + "</map>");

    test::LogCapture log;
    TMXMapInfo* info = TMXMapInfo::create(dir.str() + "/map.tmx");
    ASSERT_NE(info, nullptr);
    size_t unparsed = 0;
    for (const std::string& line : log.lines()) unparsed += line.find("the XML does not parse") != std::string::npos;
    EXPECT_EQ(unparsed, 1u);
    ASSERT_EQ(info->getTilesets().size(), 5u);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(info->getTilesets().at(i)->_firstGid, uint32_t(1 + i * 4));
        ASSERT_EQ(info->getTileProperties().count(2 + i * 4), 1u) << i;
        EXPECT_EQ(info->getTileProperties().at(2 + i * 4).asValueMap().at("solid").asString(), "1");
    }
}

// Under `limits` the map `many` is refused with one budget line naming
// `what`, and the map `one` is read; the default limits are put back.
void expectRefusedPastTheLimit(const LoadBudget::Limits& limits, const char* what, const std::string& many,
                               const std::string& one) {
    LoadBudget::setLimits(limits);
    {
        test::LogCapture log;
        EXPECT_EQ(TMXMapInfo::create(many), nullptr);
        size_t refusals = 0;
        for (const std::string& line : log.lines()) refusals += line.find("load budget:") != std::string::npos;
        EXPECT_EQ(refusals, 1u);
        EXPECT_TRUE(log.contains(what));
    }
    EXPECT_NE(TMXMapInfo::create(one), nullptr);
    LoadBudget::setLimits({});
}

// The points of map objects are charged to the load, for every entry that
// names them: a template of 300 points placed 5 times passes a limit of
// 1000, which one object fits. Past it the map is refused with one line.
TEST(TMXMapInfo, ObjectPointsAreChargedForEveryEntryThatNamesThem) {
    test::TempDir dir;
    std::string points;
    for (int i = 0; i < 300; ++i) points += std::to_string(i) + ",0 ";
    dir.write("points.tx", "<template><object name=\"o\"><polyline points=\"" + points + "\"/></object></template>");
    const std::string head = "<map version=\"1.0\" orientation=\"orthogonal\" width=\"1\" height=\"1\" "
                             "tilewidth=\"8\" tileheight=\"8\"><objectgroup name=\"g\">";
    std::string many = head;
    for (int i = 0; i < 5; ++i) many += "<object template=\"points.tx\" x=\"0\" y=\"0\"/>";
    dir.write("many.tmx", many + "</objectgroup></map>");
    dir.write("one.tmx", head + "<object template=\"points.tx\" x=\"0\" y=\"0\"/></objectgroup></map>");

    LoadBudget::Limits limits;
    limits.objectPoints = 1000;
    expectRefusedPastTheLimit(limits, "object points", dir.str() + "/many.tmx", dir.str() + "/one.tmx");
    TMXMapInfo* whole = TMXMapInfo::create(dir.str() + "/many.tmx");
    ASSERT_NE(whole, nullptr);
    ASSERT_EQ(whole->getObjectGroups().size(), 1u);
    EXPECT_EQ(whole->getObjectGroups().at(0)->getObjects().at(4).asValueMap().at("polylinePoints").asValueVector().size(),
              300u);
}

// An object layer moved in the editor keeps the move in pixels as
// "offsetx"/"offsety"; the map here is the editor's own saving of it.
TEST(TMXObjectGroup, TheEditorsLayerOffsetMovesItsObjectsAndTheirPoints) {
    Director::getInstance()->setContentScaleFactor(1.0f);
    TMXMapInfo* info = TMXMapInfo::create(fixture("resaved/objects-offset.tmx"));
    ASSERT_NE(info, nullptr);
    TMXObjectGroup* group = info->getObjectGroups().at(0);
    EXPECT_EQ(group->getPositionOffset(), Vec2(10, 20));
    // The map is 4 x 32 = 128 px high; y counts up from its bottom to the
    // object's lower edge: 128 - (16 + 20) - 16.
    const ValueMap box = group->getObject("box");
    EXPECT_FLOAT_EQ(box.at("x").asFloat(), 18.0f);
    EXPECT_FLOAT_EQ(box.at("y").asFloat(), 76.0f);
    // getObject gives a copy: kept here, so that the points outlive the line.
    const ValueMap lineObject = group->getObject("line");
    const ValueVector& line = lineObject.at("polylinePoints").asValueVector();
    ASSERT_EQ(line.size(), 2u);
    EXPECT_EQ(line[0].asValueMap().at("x").asInt(), 10);
    EXPECT_EQ(line[0].asValueMap().at("y").asInt(), 20);
    EXPECT_EQ(line[1].asValueMap().at("x").asInt(), 26);
    EXPECT_EQ(line[1].asValueMap().at("y").asInt(), 28);
}

// Layer groups pass on what they are to what they hold, nested ones too:
// their pixel offsets add up (kept beside the layer's own offset in cells),
// a hidden group hides every layer inside it, and their opacities multiply
// the layers' own. The map is the editor's own saving of
// tools/fixtures/make_tilemap_fixtures.py's groups_map.
TEST(TMXMapInfo, GroupsPassTheirOffsetVisibilityAndOpacityToWhatTheyHold) {
    Director::getInstance()->setContentScaleFactor(1.0f);
    TMXMapInfo* info = TMXMapInfo::create(fixture("raster/groups.tmx"));
    ASSERT_NE(info, nullptr);
    struct Expected {
        const char* name;
        bool visible;
        int opacity;
        Vec2 groupOffset;
    };
    const Expected layers[] = {
        {"base", true, 255, Vec2(0, 0)},           {"moved", true, 255, Vec2(32, 16)},
        {"faded", true, 102, Vec2(48, 48)},        {"hidden", false, 255, Vec2(0, 0)},
        {"inside hidden", false, 255, Vec2(0, 0)}, {"after", true, 255, Vec2(0, 0)},
    };
    ASSERT_EQ(info->getLayers().size(), std::size(layers));
    for (size_t i = 0; i < std::size(layers); ++i) {
        const TMXLayerInfo* layer = info->getLayers().at(i);
        SCOPED_TRACE(layers[i].name);
        EXPECT_EQ(layer->_name, layers[i].name);
        EXPECT_EQ(layer->_visible, layers[i].visible);
        EXPECT_NEAR(layer->_opacity, layers[i].opacity, 1);
        EXPECT_EQ(layer->_groupOffset, layers[i].groupOffset);
        EXPECT_EQ(layer->_offset, Vec2(0, 0));
        // The record read on its own decodes hidden layers too.
        EXPECT_FALSE(tilesOf(layer).empty());
    }
    // The object layer's own offset (4, 2) and its groups' (48, 48); the map
    // is 96 px high: y = 96 - (8 + 50) - 16.
    ASSERT_EQ(info->getObjectGroups().size(), 1u);
    const TMXObjectGroup* marks = info->getObjectGroups().at(0);
    EXPECT_EQ(marks->getPositionOffset(), Vec2(52, 50));
    const ValueMap spot = marks->getObject("spot");
    EXPECT_FLOAT_EQ(spot.at("x").asFloat(), 60.0f);
    EXPECT_FLOAT_EQ(spot.at("y").asFloat(), 22.0f);

    // A group's own properties belong to none of the records, not to the
    // map or the sheet tile read before it.
    const std::string xml =
        "<map version=\"1.0\" orientation=\"orthogonal\" width=\"1\" height=\"1\" tilewidth=\"32\" "
        "tileheight=\"32\"><properties><property name=\"level\" value=\"map\"/></properties>"
        "<tileset firstgid=\"1\" name=\"t\" tilewidth=\"32\" tileheight=\"32\"><image source=\"tiles.png\"/>"
        "<tile id=\"0\"><properties><property name=\"solid\" value=\"1\"/></properties></tile></tileset>"
        "<group name=\"g\"><properties><property name=\"level\" value=\"group\"/>"
        "<property name=\"solid\" value=\"0\"/></properties>"
        "<layer name=\"l\" width=\"1\" height=\"1\"><data><tile gid=\"1\"/></data></layer></group></map>";
    test::LogCapture log;
    TMXMapInfo* withProperties = TMXMapInfo::createWithXML(xml, fixture(""));
    ASSERT_NE(withProperties, nullptr);
    EXPECT_EQ(withProperties->getProperties().at("level").asString(), "map");
    EXPECT_EQ(withProperties->getTileProperties().at(1).asValueMap().size(), 1u);
    EXPECT_EQ(withProperties->getTileProperties().at(1).asValueMap().at("solid").asString(), "1");
    EXPECT_FALSE(log.contains("Parent element is unsupported"));

    // Values that are not numbers: no offset, full opacity.
    const std::string odd =
        "<map version=\"1.0\" orientation=\"orthogonal\" width=\"1\" height=\"1\" tilewidth=\"32\" "
        "tileheight=\"32\"><group offsetx=\"inf\" offsety=\"3e38\" opacity=\"nan\"><group offsety=\"3e38\">"
        "<layer name=\"l\" width=\"1\" height=\"1\" opacity=\"nan\"><data><tile gid=\"1\"/></data></layer>"
        "</group></group></map>";
    TMXMapInfo* oddInfo = TMXMapInfo::createWithXML(odd, fixture(""));
    ASSERT_NE(oddInfo, nullptr);
    ASSERT_EQ(oddInfo->getLayers().size(), 1u);
    EXPECT_EQ(oddInfo->getLayers().at(0)->_groupOffset, Vec2(0, 0));
    EXPECT_EQ(oddInfo->getLayers().at(0)->_opacity, 255);
}

TEST(TMXObjectGroup, GetObjectReturnsACopyOfTheFirstMatch) {
    TMXMapInfo* info = TMXMapInfo::create(fixture("objects.tmx"));
    ASSERT_NE(info, nullptr);
    TMXObjectGroup* group = info->getObjectGroups().at(0);
    ValueMap first = group->getObject("spawn");
    EXPECT_EQ(first.at("hp").asString(), "3");  // the later "spawn" has none
    first["hp"] = Value("changed");
    EXPECT_EQ(group->getObject("spawn").at("hp").asString(), "3");
    group->getObjects()[0].asValueMap()["hp"] = Value("through the reference");
    EXPECT_EQ(group->getObject("spawn").at("hp").asString(), "through the reference");
    EXPECT_TRUE(group->getProperty("absent").isNull());
}

TEST(TMXTilesetInfo, RectForGidFollowsMarginSpacingAndIgnoresFlipBits) {
    TMXTilesetInfo* sheet = createWith<TMXTilesetInfo>();
    sheet->_tileSize = Size(32, 32);
    sheet->_margin = 2;
    sheet->_spacing = 1;
    sheet->_imageSize = Size(136, 136);
    sheet->_firstGid = 1;
    struct Case {
        uint32_t gid;
        Vec2 origin;
    };
    const Case cases[] = {
        {1, Vec2(2, 2)},
        {6, Vec2(35, 35)},  // columns = (136 - 4 + 1) / 33 = 4
        {3 | GID_FLIP_HORIZONTAL, Vec2(68, 2)},
        {4 | GID_FLIP_VERTICAL | GID_FLIP_DIAGONAL, Vec2(101, 2)},
        {5, Vec2(2, 35)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gid);
        const Rect rect = sheet->getRectForGID(c.gid);
        EXPECT_EQ(rect.origin, c.origin);
        EXPECT_EQ(rect.size, Size(32, 32));
    }
    // Before the image size is known there are no columns: one row.
    sheet->_imageSize = Size(0, 0);
    EXPECT_EQ(sheet->getRectForGID(3).origin, Vec2(2 * 33 + 2, 2));
}

TEST(TMXMapInfo, MalformedMapsAreRefusedWithALogLine) {
    struct Case {
        const char* file;
        const char* message;
        std::vector<uint32_t> tiles;  // empty: the layer keeps no tiles
    };
    const Case cases[] = {
        {"bad-truncated-zlib.tmx", "is damaged (its data does not inflate): it has no tiles", {}},
        {"bad-not-base64.tmx", "is damaged (its data does not inflate): it has no tiles", {}},
        // Only the layer's own cells are inflated, however much the data holds.
        {"bad-oversized-zlib.tmx", "", kGids},
        {"bad-huge-size.tmx", "too large", {}},
        // Short data leaves the remaining cells empty.
        {"bad-short-data.tmx", "", {1, 2, 0, 0, 0, 0}},
        {"bad-gid-past-sheets.tmx", "", {1, 99, 0x1FFFFFFF, 0, 0, 0}},
        {"self-tileset.tmx", "refers to itself", kGids},
        // An infinite map's layers hold chunks placed anywhere: not read.
        {"infinite-chunks.tmx", "layer 'ground' is stored in chunks (an infinite map), which is not supported", {}},
        {"infinite-chunks.tmx", "layer 'xml' is stored in chunks (an infinite map), which is not supported", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        test::LogCapture log;
        TMXMapInfo* info = TMXMapInfo::create(fixture(c.file));
        ASSERT_NE(info, nullptr);
        if (*c.message) {
            EXPECT_TRUE(log.contains(c.message));
        }
        for (TMXLayerInfo* layer : info->getLayers()) {
            if (c.tiles.empty()) {
                EXPECT_EQ(layer->_tiles, nullptr);
            } else {
                EXPECT_EQ(tilesOf(layer), c.tiles);
            }
        }
    }
}

}  // namespace
}  // namespace ge

namespace ge {
namespace {

// Damaged copies of every fixture map: cut short, bytes changed, attribute
// values swapped for extreme numbers. None may crash or allocate wildly
// (run under the sanitizers).
// Data the reader cannot decode is refused with a line naming the encoding
// or the compression, never read as raw GIDs.
TEST(TMXMapInfo, UnsupportedEncodingsAndCompressionsAreNamed) {
    const std::pair<const char*, const char*> cases[] = {
        {"encoding=\"base64\" compression=\"zstd\"", "uses the compression 'zstd', which is not supported"},
        {"encoding=\"csv\"", "uses the encoding 'csv', which is not supported"},
    };
    for (const auto& [attributes, message] : cases) {
        SCOPED_TRACE(attributes);
        test::LogCapture log;
        TMXMapInfo* info = TMXMapInfo::createWithXML(
            std::string("<map version=\"1.0\" orientation=\"orthogonal\" width=\"2\" height=\"1\" "
                        "tilewidth=\"32\" tileheight=\"32\"><tileset firstgid=\"1\" name=\"t\" "
                        "tilewidth=\"32\" tileheight=\"32\"><image source=\"tiles.png\"/></tileset>"
                        "<layer name=\"l\" width=\"2\" height=\"1\"><data ") +
                attributes + ">AQAAAAEAAAA=</data></layer></map>",
            fixture(""));
        ASSERT_NE(info, nullptr);
        EXPECT_TRUE(log.contains(std::string("layer 'l' ") + message));
        ASSERT_EQ(info->getLayers().size(), 1u);
        EXPECT_EQ(info->getLayers().at(0)->_tiles, nullptr);
    }
}

// A layer whose data does not inflate leaves nothing behind for the next
// layer: that one reads its own data whole.
TEST(TMXMapInfo, ALayerThatFailsToInflateLeavesTheNextWhole) {
    const std::string xml =
        "<map version=\"1.0\" orientation=\"orthogonal\" width=\"4\" height=\"1\" tilewidth=\"32\" "
        "tileheight=\"32\"><tileset firstgid=\"1\" name=\"t\" tilewidth=\"32\" tileheight=\"32\">"
        "<image source=\"tiles.png\"/></tileset>"
        // GIDs 1, 2, 3, 4 in zlib, cut short after six bytes, then whole.
        "<layer name=\"cut\" width=\"4\" height=\"1\"><data encoding=\"base64\" compression=\"zlib\">"
        "eJxjZGBg</data></layer>"
        "<layer name=\"whole\" width=\"4\" height=\"1\"><data encoding=\"base64\" compression=\"zlib\">"
        "eJxjZGBgYAJiZiBmAWIAAGAACw==</data></layer></map>";
    test::LogCapture log;
    TMXMapInfo* info = TMXMapInfo::createWithXML(xml, fixture(""));
    ASSERT_NE(info, nullptr);
    EXPECT_TRUE(log.contains("a tile map text: layer 'cut' is damaged (its data does not inflate): it has no tiles"));
    ASSERT_EQ(info->getLayers().size(), 2u);
    EXPECT_EQ(info->getLayers().at(0)->_tiles, nullptr);
    EXPECT_EQ(tilesOf(info->getLayers().at(1)), (std::vector<uint32_t>{1, 2, 3, 4}));
    EXPECT_EQ(info->getCurrentString(), "");
}

// Each layer is read by its own data encoding, whatever the layers before
// it used; the map's attribute bits still gather every layer's.
TEST(TMXMapInfo, EachLayerIsReadByItsOwnEncoding) {
    const char* layers[][2] = {
        {"encoding=\"base64\" compression=\"zlib\"", "eJxjZmBgYAZiAAAsAAc="},  // 3, 3
        {"encoding=\"base64\"", "AQAAAAEAAAA="},                              // 1, 1
        {"", "<tile gid=\"2\"/><tile gid=\"4\"/>"},
        {"", "<tile gid=\"4\"/><tile gid=\"2\"/>"},
    };
    std::string xml =
        "<map version=\"1.0\" orientation=\"orthogonal\" width=\"2\" height=\"1\" tilewidth=\"32\" "
        "tileheight=\"32\"><tileset firstgid=\"1\" name=\"t\" tilewidth=\"32\" tileheight=\"32\">"
        "<image source=\"tiles.png\"/></tileset>";
    for (const auto& layer : layers) {
        xml += std::string("<layer name=\"l\" width=\"2\" height=\"1\"><data ") + layer[0] + ">" + layer[1] +
               "</data></layer>";
    }
    xml += "</map>";
    TMXMapInfo* info = TMXMapInfo::createWithXML(xml, fixture(""));
    ASSERT_NE(info, nullptr);
    ASSERT_EQ(info->getLayers().size(), 4u);
    const std::vector<uint32_t> expected[] = {{3, 3}, {1, 1}, {2, 4}, {4, 2}};
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(tilesOf(info->getLayers().at(i)), expected[i]) << "layer " << i;
    EXPECT_EQ(info->getLayerAttribs(), 1 | 2 | 8);
}

TEST(TMXMapInfo, DamagedMapsNeverCrash) {
    const char* files[] = {"ortho-xml.tmx",  "ortho-base64-wrapped.tmx", "ortho-zlib.tmx", "ortho-gzip.tmx",
                           "iso-zlib.tmx",   "objects.tmx",              "external.tmx",   "xml-extra-tiles.tmx",
                           "ortho-csv.tmx",  "infinite-chunks.tmx",      "raster/image-layer.tmx",
                           "raster/collection.tmx", "raster/two-sheets.tmx", "templates/map.tmx"};
    const char* numbers[] = {"-1", "0", "4294967295", "99999999999", "nan", "1e30", "-1e30", ""};
    std::mt19937 random(30);
    test::LogCapture quiet;
    for (const char* file : files) {
        SCOPED_TRACE(file);
        const std::string text = readText(fixture(file));
        ASSERT_FALSE(text.empty());
        for (int round = 0; round < 150; ++round) {
            std::string damaged = text;
            switch (round % 3) {
                case 0:
                    damaged.resize(random() % damaged.size());
                    break;
                case 1:
                    for (int i = 0; i < 4; ++i) damaged[random() % damaged.size()] = static_cast<char>(random());
                    break;
                default: {
                    // Replace one quoted attribute value.
                    size_t quote = damaged.find('"', random() % damaged.size());
                    const size_t close = quote == std::string::npos ? quote : damaged.find('"', quote + 1);
                    if (close == std::string::npos) break;
                    damaged.replace(quote + 1, close - quote - 1, numbers[random() % std::size(numbers)]);
                    break;
                }
            }
            // Sheets and templates are named relative to the map's folder.
            RefPtr<TMXMapInfo> info =
                TMXMapInfo::createWithXML(damaged, std::filesystem::path(fixture(file)).parent_path().string());
            if (!info) continue;
            for (TMXLayerInfo* layer : info->getLayers()) {
                if (layer->_tiles) {
                    // Every cell the size promises can be read.
                    volatile uint32_t sum = 0;
                    for (uint32_t gid : tilesOf(layer)) sum = sum + gid;
                }
            }
            for (TMXTilesetInfo* sheet : info->getTilesets()) {
                sheet->getRectForGID(random());
                sheet->_imageSize = Size(float(random() % 300), float(random() % 300));
                sheet->holdsGID(random());
            }
        }
    }
}

}  // namespace
}  // namespace ge

namespace ge {
namespace {

// The object layers of a map are those in the map and its groups: a sheet
// tile's collision shape (an object group inside the tile, inline or in a
// sheet file) is none of them. An image layer's picture is not a sheet's.
// raster/image-layer.tmx is the editor's own saving.
TEST(TMXMapInfo, ObjectLayersAndSheetPicturesAreOnlyTheMapsOwn) {
    test::LogCapture log;
    RefPtr<TMXMapInfo> info = TMXMapInfo::create(fixture("raster/image-layer.tmx"));
    ASSERT_NE(info, nullptr);
    ASSERT_EQ(info->getObjectGroups().size(), 1u);
    EXPECT_EQ(info->getObjectGroups().at(0)->getGroupName(), "marks");
    ASSERT_EQ(info->getTilesets().size(), 1u);
    EXPECT_EQ(std::filesystem::path(info->getTilesets().at(0)->_sourceImage).filename(), "tiles.png");
    EXPECT_TRUE(log.contains("image layer 'backdrop'"));

    test::TempDir dir;
    dir.write("shaped.tsx",
              "<tileset name=\"t\" tilewidth=\"8\" tileheight=\"8\"><image source=\"t.png\"/><tile id=\"1\">"
              "<properties><property name=\"solid\" value=\"1\"/></properties><objectgroup draworder=\"index\">"
              "<object id=\"1\" x=\"0\" y=\"0\" width=\"8\" height=\"4\"><properties><property name=\"p\" "
              "value=\"shape\"/></properties></object></objectgroup><properties><property name=\"after\" "
              "value=\"2\"/></properties></tile></tileset>");
    dir.write("map.tmx",
              "<map version=\"1.0\" orientation=\"orthogonal\" width=\"1\" height=\"1\" tilewidth=\"8\" "
              "tileheight=\"8\"><tileset firstgid=\"1\" source=\"shaped.tsx\"/><objectgroup name=\"own\">"
              "<object name=\"o\" x=\"0\" y=\"0\"/></objectgroup></map>");
    RefPtr<TMXMapInfo> external = TMXMapInfo::create(dir.str() + "/map.tmx");
    ASSERT_NE(external, nullptr);
    ASSERT_EQ(external->getObjectGroups().size(), 1u);
    EXPECT_EQ(external->getObjectGroups().at(0)->getGroupName(), "own");
    // The tile keeps its own properties, those after its shape too.
    const ValueMap& tile = external->getTileProperties().at(2).asValueMap();
    EXPECT_EQ(tile.size(), 2u);
    EXPECT_EQ(tile.at("solid").asString(), "1");
    EXPECT_EQ(tile.at("after").asString(), "2");
}

// Objects placed from templates read as the editor writes them when it
// detaches the templates (templates/detached.tmx, its --detach-templates
// saving of templates/map.tmx): the template's name, type, size,
// properties and points, the instance's own attributes and properties over
// them, and a tile object's GID moved to the map's entry for its sheet.
TEST(TMXMapInfo, ObjectsPlacedFromTemplatesReadAsTheEditorDetachesThem) {
    Director::getInstance()->setContentScaleFactor(1.0f);
    test::LogCapture log;
    RefPtr<TMXMapInfo> placed = TMXMapInfo::create(fixture("templates/map.tmx"));
    RefPtr<TMXMapInfo> detached = TMXMapInfo::create(fixture("templates/detached.tmx"));
    ASSERT_NE(placed, nullptr);
    ASSERT_NE(detached, nullptr);
    ASSERT_EQ(placed->getObjectGroups().size(), 1u);
    ASSERT_EQ(detached->getObjectGroups().size(), 1u);
    const ValueVector& objects = placed->getObjectGroups().at(0)->getObjects();
    const ValueVector& expected = detached->getObjectGroups().at(0)->getObjects();
    ASSERT_EQ(objects.size(), 3u);
    ASSERT_EQ(expected.size(), 3u);
    for (size_t i = 0; i < objects.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(objects[i] == expected[i]) << objects[i].getDescription() << "\n" << expected[i].getDescription();
    }
    const ValueMap& boss = objects[1].asValueMap();
    EXPECT_EQ(boss.at("name").asString(), "boss");
    EXPECT_EQ(boss.at("type").asString(), "foe");
    EXPECT_EQ(boss.at("hp").asString(), "9");
    EXPECT_EQ(boss.at("kind").asString(), "slime");
    EXPECT_FLOAT_EQ(boss.at("width").asFloat(), 48.0f);
    EXPECT_EQ(objects[0].asValueMap().at("polylinePoints").asValueVector().size(), 3u);
    EXPECT_EQ(objects[2].asValueMap().at("gid").asString(), "7");
    EXPECT_FALSE(log.contains("template"));
}

// A template file is read once per load however many objects name it; one
// that is missing or damaged is named in one line, and its objects keep
// their own attributes. Its text is charged to the load for every object
// placed from it, as a sheet file's is for every entry.
TEST(TMXMapInfo, TemplatesAreReadOncePerLoadAndAFailureIsNamed) {
    Director::getInstance()->setContentScaleFactor(1.0f);
    test::TempDir dir;
    const std::string head = "<map version=\"1.0\" orientation=\"orthogonal\" width=\"1\" height=\"1\" "
                             "tilewidth=\"8\" tileheight=\"8\"><objectgroup name=\"g\">";
    std::string objects;
    for (int i = 0; i < 20; ++i) {
        objects += "<object template=\"missing.tx\" x=\"1\" y=\"2\"/><object template=\"cut.tx\" name=\"own\" "
                   "x=\"3\" y=\"4\"/><object template=\"not-one.tx\" x=\"0\" y=\"0\"/><object "
                   "template=\"tile.tx\" x=\"0\" y=\"8\"/>";
    }
    dir.write("cut.tx", "<template><object name=\"t\" width=\"4\" hei");
    dir.write("not-one.tx", "<tileset name=\"t\"/>");
    // A tile of a sheet the map has no entry for: its GID is left out.
    dir.write("tile.tx", "<template><tileset firstgid=\"1\" source=\"other.tsx\"/><object name=\"tile\" gid=\"2\" "
                         "width=\"8\" height=\"8\"/></template>");
    dir.write("map.tmx", head + objects + "</objectgroup></map>");
    {
        test::LogCapture log;
        RefPtr<TMXMapInfo> info = TMXMapInfo::create(dir.str() + "/map.tmx");
        ASSERT_NE(info, nullptr);
        const ValueVector& read = info->getObjectGroups().at(0)->getObjects();
        ASSERT_EQ(read.size(), 80u);
        EXPECT_EQ(read[1].asValueMap().at("name").asString(), "own");
        EXPECT_FLOAT_EQ(read[1].asValueMap().at("x").asFloat(), 3.0f);
        EXPECT_FLOAT_EQ(read[0].asValueMap().at("width").asFloat(), 0.0f);
        EXPECT_EQ(read[3].asValueMap().at("name").asString(), "tile");
        EXPECT_TRUE(read[3].asValueMap().at("gid").isNull());
        EXPECT_FLOAT_EQ(read[3].asValueMap().at("height").asFloat(), 8.0f);
        // One line names each, with the map naming it.
        for (const char* name : {"missing.tx", "cut.tx", "not-one.tx", "tile.tx"}) {
            size_t lines = 0;
            for (const std::string& line : log.lines()) {
                lines += line.find(name) != std::string::npos && line.find("map.tmx") != std::string::npos;
            }
            EXPECT_EQ(lines, 1u) << name;
        }
    }
    // Each object placed from the template copies its 34 bytes of names and
    // values: 200 objects pass a limit of 5,000 string bytes that one fits.
    std::string many;
    for (int i = 0; i < 200; ++i) many += "<object template=\"enemy.tx\" x=\"0\" y=\"0\"/>";
    dir.write("enemy.tx", "<template><object name=\"enemy\" type=\"foe\" width=\"24\" height=\"16\"><properties>"
                          "<property name=\"hp\" value=\"3\"/></properties></object></template>");
    dir.write("many.tmx", head + many + "</objectgroup></map>");
    dir.write("one.tmx", head + "<object template=\"enemy.tx\" x=\"0\" y=\"0\"/></objectgroup></map>");
    LoadBudget::Limits limits;
    limits.stringBytes = 5000;
    expectRefusedPastTheLimit(limits, "string bytes", dir.str() + "/many.tmx", dir.str() + "/one.tmx");
    RefPtr<TMXMapInfo> whole = TMXMapInfo::create(dir.str() + "/many.tmx");
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(whole->getObjectGroups().at(0)->getObjects().at(199).asValueMap().at("hp").asString(), "3");
}

// The record and both map classes, read from a file.
const std::pair<const char*, std::function<Ref*(const std::string&)>> kBothReaders[] = {
    {"record", [](const std::string& file) -> Ref* { return TMXMapInfo::create(file); }},
    {"map", [](const std::string& file) -> Ref* { return TMXTiledMap::create(file); }},
    {"fast map", [](const std::string& file) -> Ref* { return experimental::TMXTiledMap::create(file); }},
};

// A map cut short, or cut inside a tag, is no map: nil from the record and
// from both map classes, with a line naming the file.
TEST(TMXMapInfo, ADamagedMapIsNilWithALineNamingTheFile) {
    const std::string whole = readText(fixture("resaved/ortho-zlib.tmx"));
    const size_t layerTag = whole.find("<layer");
    ASSERT_NE(layerTag, std::string::npos);
    const std::pair<const char*, size_t> cuts[] = {
        {"cut inside a tag", layerTag + 12},
        {"cut after a tag", layerTag + whole.substr(layerTag).find('>') + 1},
        {"cut before the end tag", whole.rfind("</map>")},
        {"cut in the first line", 10},
    };
    test::TempDir dir;
    for (const auto& [what, at] : cuts) {
        SCOPED_TRACE(what);
        dir.write("cut.tmx", whole.substr(0, at));
        const std::string file = dir.str() + "/cut.tmx";
        for (const auto& [kind, create] : kBothReaders) {
            SCOPED_TRACE(kind);
            test::LogCapture log;
            EXPECT_EQ(create(file), nullptr);
            bool named = false;
            for (const std::string& line : log.lines()) named = named || line.find(file) != std::string::npos;
            EXPECT_TRUE(named);
        }
    }
    dir.write("whole.tmx", whole);
    EXPECT_NE(TMXMapInfo::create(dir.str() + "/whole.tmx"), nullptr);
    // A text that does not parse is no map either.
    test::LogCapture log;
    EXPECT_EQ(TMXMapInfo::createWithXML(whole.substr(0, layerTag + 12), fixture("")), nullptr);
    EXPECT_TRUE(log.contains("a tile map text"));
}

}  // namespace
}  // namespace ge

namespace ge {
namespace {

// What the editor would show and the reader leaves out is said in one line
// per kind a map uses, however often it uses it; a map using none of them
// (the layouts the reader places as the editor does) logs none.
TEST(TMXMapInfo, EachLeftOutFeatureAMapUsesIsNamedOncePerMap) {
    auto map = [](const std::string& orientation, const std::string& mapAttributes, const std::string& sheetBody,
                  const std::string& layerAttributes) {
        const std::string sheet = "<tileset firstgid=\"%d\" name=\"s%d\" tilewidth=\"32\" tileheight=\"32\">"
                                  "<image source=\"tiles.png\" width=\"64\" height=\"64\"" +
                                  std::string(sheetBody.find("trans") == 0 ? " " + sheetBody + "/>" : "/>" + sheetBody) +
                                  "</tileset>";
        std::string sheets;
        for (int i = 0; i < 2; ++i) {
            std::string one = sheet;
            for (const int value : {1 + i * 4, i}) one.replace(one.find("%d"), 2, std::to_string(value));
            sheets += one;
        }
        const std::string layer = "<layer name=\"a\" width=\"2\" height=\"1\"" + layerAttributes +
                                  "><data><tile gid=\"1\"/><tile gid=\"5\"/></data></layer>";
        return "<map version=\"1.0\" orientation=\"" + orientation + "\" width=\"2\" height=\"1\" tilewidth=\"32\" "
               "tileheight=\"32\" " + mapAttributes + ">" + sheets + layer + "<group name=\"g\"" + layerAttributes +
               ">" + layer + "</group></map>";
    };
    const std::string hexPlaced = "staggeraxis=\"x\" staggerindex=\"odd\" hexsidelength=\"16\"";
    struct Case {
        const char* what;
        std::string xml;
        const char* line;  // null: nothing is left out
    };
    const Case cases[] = {
        {"tile offsets", map("orthogonal", "", "<tileoffset x=\"4\" y=\"8\"/>", ""),
         "tile sheet 's0' of a tile map text is drawn offset by (4, 8) pixels, which is not read"},
        {"animations",
         map("orthogonal", "",
             "<tile id=\"0\"><animation><frame tileid=\"0\" duration=\"100\"/><frame tileid=\"1\" "
             "duration=\"100\"/></animation></tile>",
             ""),
         "tile sheet 's0' of a tile map text animates tiles, which is not read"},
        {"transparent colours", map("orthogonal", "", "trans=\"ff00ff\"", ""),
         "names a transparent colour (ff00ff), which is not read"},
        {"tints", map("orthogonal", "", "", " tintcolor=\"#ff0000\""),
         "layer 'a' of a tile map text has a tint colour, which is not read"},
        {"up render orders", map("orthogonal", "renderorder=\"left-up\"", "", ""),
         "draws its cells in the order 'left-up', which is not read"},
        {"hexagonal rows", map("hexagonal", "staggeraxis=\"y\" staggerindex=\"odd\" hexsidelength=\"16\"", "", ""),
         "is staggered along 'y' on 'odd' indexes with sides of 16 pixels, which is not read"},
        {"hexagonal sides", map("hexagonal", "staggeraxis=\"x\" staggerindex=\"odd\" hexsidelength=\"10\"", "", ""),
         "with sides of 10 pixels, which is not read"},
        {"staggered even", map("staggered", "staggeraxis=\"y\" staggerindex=\"even\"", "", ""),
         "is staggered along 'y' on 'even' indexes, which is not read"},
        {"hexagonal as placed", map("hexagonal", hexPlaced, "<tileoffset x=\"0\" y=\"0\"/>", ""), nullptr},
        {"staggered as placed", map("staggered", "staggeraxis=\"y\" staggerindex=\"odd\" renderorder=\"left-down\"", "", ""),
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::LogCapture log;
        RefPtr<TMXMapInfo> info(TMXMapInfo::createWithXML(c.xml, fixture("")));
        ASSERT_NE(info, nullptr);
        std::vector<std::string> leftOut;
        for (const std::string& line : log.lines()) {
            if (line.find("which is not read") != std::string::npos) leftOut.push_back(line);
        }
        if (!c.line) {
            EXPECT_TRUE(leftOut.empty()) << leftOut.front();
            continue;
        }
        ASSERT_EQ(leftOut.size(), 1u) << c.xml;
        EXPECT_NE(leftOut[0].find(c.line), std::string::npos) << leftOut[0];
    }
}

}  // namespace
}  // namespace ge
