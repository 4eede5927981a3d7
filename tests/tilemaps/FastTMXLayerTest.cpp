// The buffer-drawn tile layer and its map: visible-cell culling with the
// overhang, quads and flips, sprites taken out of the quads, vertex z as one
// primitive per z, layers past 16-bit indices, and drawn frames matching the
// sprite-batch layer.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <cmath>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "TestSupport.h"
#include "WindowStage.h"
#include "core/Director.h"
#include "core/FileUtils.h"
#include "core/RefPtr.h"
#include "renderer/Renderer.h"
#include "scene/Scene.h"
#include "scene/Sprite.h"
#include "tilemaps/FastTMXLayer.h"
#include "tilemaps/FastTMXTiledMap.h"
#include "tilemaps/TMXCommon.h"
#include "tilemaps/TMXTiledMap.h"

namespace ge {
namespace {

using FastLayer = experimental::TMXLayer;
using FastMap = experimental::TMXTiledMap;

std::string fixture(const std::string& name) { return std::string(GE_TEST_FIXTURES) + "/tilemaps/" + name; }

// One XML-encoded layer over tiles.png (2 x 2 tiles of 32 px: red, green,
// blue, white for GIDs 1-4), with a sheet of sheetTile-pixel tiles.
std::string mapXml(const char* orientation, int width, int height, const std::vector<uint32_t>& gids,
                   const std::string& layerProperties = "", int sheetTile = 32, int tileWidth = 32,
                   int tileHeight = 32) {
    const std::string sheet = std::to_string(sheetTile);
    std::string text = "<map version=\"1.0\" orientation=\"" + std::string(orientation) + "\" width=\"" +
                       std::to_string(width) + "\" height=\"" + std::to_string(height) + "\" tilewidth=\"" +
                       std::to_string(tileWidth) + "\" tileheight=\"" + std::to_string(tileHeight) + "\">" +
                       "<tileset firstgid=\"1\" name=\"t\" tilewidth=\"" + sheet + "\" tileheight=\"" + sheet +
                       "\"><image source=\"tiles.png\"/></tileset><layer name=\"l\" width=\"" +
                       std::to_string(width) + "\" height=\"" + std::to_string(height) + "\">" + layerProperties +
                       "<data>";
    for (uint32_t gid : gids) text += "<tile gid=\"" + std::to_string(gid) + "\"/>";
    return text + "</data></layer></map>";
}

// GID of cell (x, y): the four tiles in turn.
std::vector<uint32_t> pattern(int width, int height) {
    std::vector<uint32_t> gids;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) gids.push_back(uint32_t((x + y) % 4 + 1));
    }
    return gids;
}

std::string base64(const std::string& bytes) {
    static const char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        uint32_t v = uint32_t(uint8_t(bytes[i])) << 16;
        if (i + 1 < bytes.size()) v |= uint32_t(uint8_t(bytes[i + 1])) << 8;
        if (i + 2 < bytes.size()) v |= uint32_t(uint8_t(bytes[i + 2]));
        out += kDigits[(v >> 18) & 63];
        out += kDigits[(v >> 12) & 63];
        out += i + 1 < bytes.size() ? kDigits[(v >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? kDigits[v & 63] : '=';
    }
    return out;
}

std::string zlibbed(const std::string& bytes) {
    uLongf size = compressBound(uLong(bytes.size()));
    std::string out(size, '\0');
    if (compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(bytes.data()),
                  uLong(bytes.size()), 9) != Z_OK) {
        return {};
    }
    out.resize(size);
    return out;
}

// A PNG of side x side black 1-bit grey pixels, a few hundred bytes.
std::string greyPng(uint32_t side) {
    std::string raw;
    for (uint32_t row = 0; row < side; ++row) raw.append(1 + (side + 7) / 8, '\0');
    auto be32 = [](std::string& to, uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8) to.push_back(char(v >> shift));
    };
    auto chunk = [&be32](std::string& png, const char* kind, const std::string& body) {
        be32(png, uint32_t(body.size()));
        const std::string typed = std::string(kind, 4) + body;
        png += typed;
        be32(png, uint32_t(crc32(0, reinterpret_cast<const Bytef*>(typed.data()), uInt(typed.size()))));
    };
    std::string header;
    be32(header, side);
    be32(header, side);
    header += std::string("\x01\x00\x00\x00\x00", 5);
    std::string png = "\x89PNG\r\n\x1A\n";
    chunk(png, "IHDR", header);
    chunk(png, "IDAT", zlibbed(raw));
    chunk(png, "IEND", "");
    return png;
}

const test::RGBA kTileColour[] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 255}};

class FastTMXLayerTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(stage.ok()) << stage.error(); }

    FastMap* makeMap(const std::string& xml) {
        Scene* scene = stage.runScene();
        FastMap* map = FastMap::createWithXML(xml, fixture(""));
        if (map) scene->addChild(map);
        return map;
    }

    // The cells whose quads the last culling pass indexed, from the quads'
    // positions (orthogonal layers of 32-pixel cells).
    static std::set<std::pair<int, int>> indexedCells(FastLayer* layer) {
        std::set<std::pair<int, int>> cells;
        const std::vector<uint32_t> indices = layer->visibleIndices();
        const auto& quads = layer->getQuads();
        for (size_t i = 0; i < indices.size(); i += 6) {
            const Vec3& corner = quads[indices[i] / 4].tl.vertices;
            cells.emplace(int(corner.x / 32), int(layer->getLayerSize().height) - 1 - int(corner.y / 32));
        }
        return cells;
    }

    // Cells of the layer (of 32-pixel cells) whose tiles, `tile` pixels
    // square and drawn from the cell's bottom-left corner, overlap the
    // window (area > 0).
    static std::set<std::pair<int, int>> cellsInWindow(FastLayer* layer, const Vec2& mapPosition, int tile = 32) {
        std::set<std::pair<int, int>> cells;
        const int height = int(layer->getLayerSize().height);
        const Size window = Director::getInstance()->getWinSize();
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < int(layer->getLayerSize().width); ++x) {
                const float left = mapPosition.x + float(x) * 32, bottom = mapPosition.y + float(height - 1 - y) * 32;
                if (left < window.width && left + float(tile) > 0 && bottom < window.height &&
                    bottom + float(tile) > 0) {
                    cells.emplace(x, y);
                }
            }
        }
        return cells;
    }

    test::WindowStage stage{96, 64};
};

TEST_F(FastTMXLayerTest, IndexesOnlyTheCellsInTheWindowAndFollowsTheMap) {
    FastMap* map = makeMap(mapXml("orthogonal", 100, 100, pattern(100, 100)));
    ASSERT_NE(map, nullptr);
    FastLayer* layer = map->getLayer("l");
    ASSERT_NE(layer, nullptr);
    const Vec2 positions[] = {{0, 0}, {-16, -16}, {-1000.5f, -2000.25f}, {-3100, -3150}, {40, 10}};
    for (const Vec2& position : positions) {
        SCOPED_TRACE(testing::Message() << position.x << ", " << position.y);
        map->setPosition(position);
        stage.frame();
        const auto cells = indexedCells(layer);
        EXPECT_EQ(cells, cellsInWindow(layer, position));
        EXPECT_EQ(layer->visibleIndices().size(), cells.size() * 6);
        // The layer holds quads for these cells only, not for the whole map.
        EXPECT_EQ(layer->getQuads().size(), cells.size());
    }
    // Nothing moves: the pass is not run again and the indices stay.
    const auto before = layer->visibleIndices();
    stage.frame();
    EXPECT_EQ(layer->visibleIndices(), before);
}

TEST_F(FastTMXLayerTest, LargeSheetTilesAddOverhangCells) {
    // Sheet tiles larger than the 32-pixel grid reach right and up into the
    // next cells: the window takes the cells left of and below the view
    // whose tiles reach into it, and no others.
    FastMap* map = makeMap(mapXml("orthogonal", 20, 20, std::vector<uint32_t>(400, 1), "", 64));
    ASSERT_NE(map, nullptr);
    FastLayer* layer = map->getLayer("l");
    ASSERT_NE(layer, nullptr);
    map->setPosition(Vec2(-160, -160));
    stage.frame();
    EXPECT_EQ(indexedCells(layer), cellsInWindow(layer, Vec2(-160, -160), 64));
}

TEST_F(FastTMXLayerTest, FlipBitsMoveCornersButNotTextureCoordinates) {
    FastMap* map = makeMap(mapXml("orthogonal", 3, 1, {2, 2 | GID_FLIP_HORIZONTAL, 2 | GID_FLIP_VERTICAL}));
    ASSERT_NE(map, nullptr);
    FastLayer* layer = map->getLayer("l");
    stage.frame();
    const auto& quads = layer->getQuads();
    ASSERT_EQ(quads.size(), 3u);
    const V3F_C4B_T2F_Quad &plain = quads[0], &horizontal = quads[1], &vertical = quads[2];
    EXPECT_EQ(plain.bl.vertices, Vec3(0, 32, 0));
    EXPECT_EQ(plain.br.vertices, Vec3(32, 32, 0));
    EXPECT_EQ(horizontal.bl.vertices, Vec3(64, 32, 0));
    EXPECT_EQ(horizontal.br.vertices, Vec3(32, 32, 0));
    EXPECT_EQ(vertical.bl.vertices, Vec3(64, 0, 0));
    EXPECT_EQ(vertical.tl.vertices, Vec3(64, 32, 0));
    for (const V3F_C4B_T2F_Quad& quad : quads) {
        // GID 2 is the right half of the top row of the 64 x 64 sheet.
        EXPECT_EQ(quad.bl.texCoords.u, 0.5f);
        EXPECT_EQ(quad.bl.texCoords.v, 0.0f);
        EXPECT_EQ(quad.tr.texCoords.u, 1.0f);
        EXPECT_EQ(quad.tr.texCoords.v, 0.5f);
        EXPECT_EQ(quad.bl.colors, Color4B(255, 255, 255, 255));
    }
    // Drawn: green in the plain and both flipped cells.
    for (int x : {16, 48, 80}) EXPECT_EQ(stage.pixel(x, 16), kTileColour[1]) << x;
}

TEST_F(FastTMXLayerTest, ATileTakenAsASpriteLeavesTheQuads) {
    FastMap* map = makeMap(mapXml("orthogonal", 3, 2, {1, 2, 3, 4, 1, 2}));
    ASSERT_NE(map, nullptr);
    FastLayer* layer = map->getLayer("l");
    stage.frame();
    ASSERT_EQ(layer->getQuads().size(), 6u);

    RefPtr<Sprite> kept = layer->getTileAt(Vec2(1, 1));
    Sprite* tile = kept.get();
    ASSERT_NE(tile, nullptr);
    EXPECT_EQ(layer->getTileAt(Vec2(1, 1)), tile);
    EXPECT_EQ(layer->getTileGIDAt(Vec2(1, 1)), 1u);
    EXPECT_EQ(tile->getParent(), layer);
    EXPECT_EQ(tile->getTag(), 4);
    EXPECT_EQ(tile->getLocalZOrder(), 4);
    EXPECT_EQ(tile->getPosition(), Vec2(32, 0));
    stage.frame();
    EXPECT_EQ(layer->getQuads().size(), 5u);
    EXPECT_EQ(layer->getTileQuadIndex(Vec2(1, 1)), -1);
    // The sprite draws the tile where the quad was, and moves with it.
    EXPECT_EQ(stage.pixel(48, 16), kTileColour[0]);
    tile->setPosition(Vec2(64, 32));
    stage.frame();
    EXPECT_EQ(stage.pixel(80, 48), kTileColour[0]);
    EXPECT_EQ(stage.pixel(48, 16), (test::RGBA{0, 0, 0, 255}));

    // A new GID on the sprite's cell changes the sprite, not the quads.
    layer->setTileGID(3, Vec2(1, 1), GID_FLIP_HORIZONTAL);
    uint32_t flags = 0;
    EXPECT_EQ(layer->getTileGIDAt(Vec2(1, 1), &flags), 3u);
    EXPECT_EQ(flags, uint32_t(GID_FLIP_HORIZONTAL));
    EXPECT_TRUE(tile->isFlippedX());
    EXPECT_EQ(tile->getTextureRect(), Rect(0, 32, 32, 32));

    layer->removeTileAt(Vec2(1, 1));
    EXPECT_EQ(tile->getParent(), nullptr);
    EXPECT_EQ(layer->getChildrenCount(), 0);
    EXPECT_EQ(layer->getTileGIDAt(Vec2(1, 1)), 0u);

    // Into an empty cell: a quad again.
    layer->setTileGID(4, Vec2(1, 1));
    stage.frame();
    EXPECT_EQ(layer->getQuads().size(), 6u);
    EXPECT_EQ(stage.pixel(48, 16), kTileColour[3]);
}

TEST_F(FastTMXLayerTest, AutomaticVertexZDrawsOnePrimitivePerRow) {
    const std::string automatic = "<properties><property name=\"ge_vertexz\" value=\"automatic\"/></properties>";
    FastMap* map = makeMap(mapXml("orthogonal", 2, 3, {1, 1, 2, 2, 3, 3}, automatic));
    ASSERT_NE(map, nullptr);
    FastLayer* layer = map->getLayer("l");
    // All three rows in the window: y 48-80, 16-48, -16-16.
    map->setPosition(Vec2(0, -16));
    stage.frame();
    EXPECT_EQ(Director::getInstance()->getRenderer()->getDrawnBatches(), 3);
    const auto ranges = layer->drawnRanges();
    ASSERT_EQ(ranges.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(ranges[size_t(i)].z, i - 3);
        EXPECT_EQ(ranges[size_t(i)].start, 12 * i);  // the top row has the lowest z
        EXPECT_EQ(ranges[size_t(i)].count, 12);
    }
    EXPECT_EQ(stage.pixel(16, 56), kTileColour[0]);
    EXPECT_EQ(stage.pixel(16, 32), kTileColour[1]);
    EXPECT_EQ(stage.pixel(16, 8), kTileColour[2]);

    // Scrolled so that only the top row is in the window: the other z values
    // draw nothing instead of their old ranges.
    map->setPosition(Vec2(0, -64));
    stage.frame();
    const auto scrolled = layer->drawnRanges();
    ASSERT_EQ(scrolled.size(), 3u);
    EXPECT_EQ(scrolled[0].count, 12);
    EXPECT_EQ(scrolled[1].count, 0);
    EXPECT_EQ(scrolled[2].count, 0);
    EXPECT_EQ(Director::getInstance()->getRenderer()->getDrawnBatches(), 1);
    EXPECT_EQ(stage.pixel(16, 16), kTileColour[0]);
    EXPECT_EQ(stage.pixel(16, 48), (test::RGBA{0, 0, 0, 255}));
}

TEST_F(FastTMXLayerTest, LayersPastSixteenBitIndicesDrawEveryTile) {
    // 200 x 100 cells: the last quads are far past 65,536 vertices.
    std::vector<uint32_t> gids(200 * 100, 4);
    gids[199 + 99 * 200] = 3;  // the bottom-right cell is blue
    FastMap* map = makeMap(mapXml("orthogonal", 200, 100, gids));
    ASSERT_NE(map, nullptr);
    map->setPosition(Vec2(-199 * 32, 0));
    stage.frame();
    EXPECT_EQ(stage.pixel(16, 16), kTileColour[2]);
    EXPECT_EQ(stage.pixel(16, 48), kTileColour[3]);

    // Shrunk so that the whole map is in the window: 20,000 quads drawn, the
    // bottom rows' past 65,536 vertices.
    FastLayer* layer = map->getLayer("l");
    for (int y = 90; y < 100; ++y) {
        for (int x = 0; x < 200; ++x) layer->setTileGID(3, Vec2(float(x), float(y)));
    }
    map->setPosition(Vec2::ZERO);
    map->setScale(96.0f / (200 * 32));  // 0.48-pixel cells, the blue rows 4.8 pixels high
    stage.frame();
    EXPECT_EQ(layer->getQuads().size(), 20000u);
    EXPECT_EQ(stage.pixel(48, 1), kTileColour[2]);
    EXPECT_EQ(stage.pixel(48, 3), kTileColour[2]);
    EXPECT_EQ(stage.pixel(48, 20), kTileColour[3]);
    EXPECT_EQ(stage.pixel(90, 40), kTileColour[3]);
}

// Either kind of map leaves out a layer of more tiles than a layer takes
// (one limit for both), with one line, and builds the other layers; with
// 32-bit indices the fast layer would otherwise take it whole.
TEST_F(FastTMXLayerTest, ALayerPastTheTileLimitIsLeftOutOfEitherMap) {
    const int width = 1026, height = 1024;  // 1,050,624 tiles, just past the limit
    ASSERT_GT(long(width) * height, tmx::kMaxLayerTiles);
    ASSERT_LT(long(width - 3) * height, tmx::kMaxLayerTiles);
    // GID 1 three times is "AQAAAAEAAAABAAAA" in base64; the cell count is a multiple of 3.
    std::string data;
    data.reserve(size_t(width) * height / 3 * 16);
    for (int i = 0; i < width * height / 3; ++i) data += "AQAAAAEAAAABAAAA";
    std::string xml = mapXml("orthogonal", 2, 2, {1, 2, 3, 4});
    xml.insert(xml.rfind("</map>"), "<layer name=\"huge\" width=\"" + std::to_string(width) + "\" height=\"" +
                                        std::to_string(height) + "\"><data encoding=\"base64\">" + data +
                                        "</data></layer>");
    struct Case {
        const char* what;
        std::function<bool(bool* hasSmall)> build;  // whether the huge layer was built
        const char* line;
    };
    const Case cases[] = {
        {"fast map",
         [&](bool* hasSmall) {
             FastMap* map = FastMap::createWithXML(xml, fixture(""));
             *hasSmall = map && map->getLayer("l");
             return map && map->getLayer("huge");
         },
         "ge: FastTMXLayer: layer 'huge' has 1050624 tiles; a layer draws at most 1048576: it is left out"},
        {"map",
         [&](bool* hasSmall) {
             TMXTiledMap* map = TMXTiledMap::createWithXML(xml, fixture(""));
             *hasSmall = map && map->getLayer("l");
             return map && map->getLayer("huge");
         },
         "ge: TMXLayer: layer 'huge' has 1050624 tiles; a layer draws at most 1048576: it is left out"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::LogCapture log;
        bool hasSmall = false;
        EXPECT_FALSE(c.build(&hasSmall));
        EXPECT_TRUE(hasSmall);
        EXPECT_TRUE(log.contains(c.line));
        size_t lines = 0;
        for (const std::string& line : log.lines()) lines += line.find("'huge'") != std::string::npos ? 1 : 0;
        EXPECT_EQ(lines, 1u);
    }
}

// A map of a few KB whose 1024 x 1024 cells sit on a 1 x 1 pixel grid, each
// holding a tile of a 512 x 512 sheet: every tile would cover the window, a
// frame drawing a million window-sized quads. Either map refuses it under
// the normal limits, with one line naming the drawn area, before any frame.
TEST_F(FastTMXLayerTest, AMapAskingToDrawTooMuchAreaIsRefusedByEitherMap) {
    test::TempDir dir;
    dir.write("sheet.png", greyPng(512));
    const int side = 1024;
    std::string gids;
    for (int i = 0; i < side * side; ++i) gids += std::string("\x01\x00\x00\x00", 4);
    const std::string n = std::to_string(side);
    const std::string xml =
        "<map version=\"1.0\" orientation=\"orthogonal\" width=\"" + n + "\" height=\"" + n +
        "\" tilewidth=\"1\" tileheight=\"1\"><tileset firstgid=\"1\" name=\"t\" tilewidth=\"512\" "
        "tileheight=\"512\"><image source=\"sheet.png\" width=\"512\" height=\"512\"/></tileset><layer name=\"l\" "
        "width=\"" + n + "\" height=\"" + n + "\"><data encoding=\"base64\" compression=\"zlib\">" +
        base64(zlibbed(gids)) + "</data></layer></map>";
    EXPECT_LT(xml.size(), 8192u);
    const std::string path = dir.str() + "/";
    const std::function<bool()> builds[] = {
        [&] { return FastMap::createWithXML(xml, path) != nullptr; },
        [&] { return TMXTiledMap::createWithXML(xml, path) != nullptr; },
    };
    for (const auto& build : builds) {
        SCOPED_TRACE(&build == &builds[0] ? "fast map" : "map");
        test::LogCapture log;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(build());
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
        std::vector<std::string> refusals;
        for (const std::string& line : log.lines()) {
            if (line.find("load budget:") != std::string::npos) refusals.push_back(line);
        }
        ASSERT_EQ(refusals.size(), 1u);
        EXPECT_NE(refusals[0].find("drawn area"), std::string::npos) << refusals[0];
    }
}

// A layer is charged what a frame can fill of it, in a window of 960 x 640:
// its tiles, and at most four screens times the images' overlap of their
// cells. Tile images far larger than their cells that fill thousands of
// screens are refused with one line, whatever the old limit allowed (2^32:
// 16,384 images of 512 x 512 in 1-pixel cells); a large ordinary map whose
// tiles' whole area is past the load's drawn area is made, by either class.
TEST(FastTMXLayerDrawnArea, ALayerIsChargedWhatAFrameCanFillOfIt) {
    test::WindowStage stage(960, 640);
    ASSERT_TRUE(stage.ok()) << stage.error();
    test::TempDir dir;
    struct Case {
        int side, tile, cell;
        bool made;
    };
    for (const Case& c : {Case{128, 512, 1, false}, Case{600, 32, 32, true}}) {
        SCOPED_TRACE(std::to_string(c.side) + " cells of " + std::to_string(c.tile) + " in " + std::to_string(c.cell));
        dir.write("sheet.png", greyPng(uint32_t(c.tile)));
        std::string gids;
        for (int i = 0; i < c.side * c.side; ++i) gids += std::string("\x01\x00\x00\x00", 4);
        const std::string n = std::to_string(c.side), t = std::to_string(c.tile), cell = std::to_string(c.cell);
        const std::string xml =
            "<map version=\"1.0\" orientation=\"orthogonal\" width=\"" + n + "\" height=\"" + n + "\" tilewidth=\"" +
            cell + "\" tileheight=\"" + cell + "\"><tileset firstgid=\"1\" name=\"t\" tilewidth=\"" + t +
            "\" tileheight=\"" + t + "\"><image source=\"sheet.png\" width=\"" + t + "\" height=\"" + t +
            "\"/></tileset><layer name=\"l\" width=\"" + n + "\" height=\"" + n +
            "\"><data encoding=\"base64\" compression=\"zlib\">" + base64(zlibbed(gids)) + "</data></layer></map>";
        EXPECT_LT(xml.size(), 8192u);
        const std::string path = dir.str() + "/";
        const std::function<bool()> builds[] = {
            [&] { return FastMap::createWithXML(xml, path) != nullptr; },
            [&] { return TMXTiledMap::createWithXML(xml, path) != nullptr; },
        };
        for (const auto& build : builds) {
            SCOPED_TRACE(&build == &builds[0] ? "fast map" : "map");
            test::LogCapture log;
            EXPECT_EQ(build(), c.made);
            std::vector<std::string> refusals;
            for (const std::string& line : log.lines()) {
                if (line.find("load budget:") != std::string::npos) refusals.push_back(line);
            }
            ASSERT_EQ(refusals.size(), c.made ? 0u : 1u);
            if (!c.made) {
                EXPECT_NE(refusals[0].find("drawn area"), std::string::npos) << refusals[0];
            }
        }
    }
}

TEST_F(FastTMXLayerTest, DrawsTheSameFrameAsTheSpriteBatchLayer) {
    struct Case {
        const char* orientation;
        int tileWidth, tileHeight;
        int width, height;
        Vec2 position;  // a map larger than the window is seen in part
    };
    const std::vector<uint32_t> small = {1, 2, 3, 4, 1, 2 | GID_FLIP_HORIZONTAL, 3, 0, 4, 1,
                                         2, 3, 4, 1, 2 | GID_FLIP_VERTICAL, 3, 4, 0, 2, 1};
    for (const Case& c : {Case{"orthogonal", 32, 32, 5, 4, Vec2::ZERO}, Case{"isometric", 32, 16, 5, 4, Vec2::ZERO},
                          // Sides that differ: the window sees the map's
                          // left and its bottom corner.
                          Case{"isometric", 32, 16, 20, 40, Vec2(10, -120)},
                          Case{"isometric", 32, 16, 40, 20, Vec2(-600, 10)},
                          Case{"staggered", 32, 16, 5, 4, Vec2::ZERO},
                          Case{"staggered", 32, 16, 20, 40, Vec2(-194, -117)},
                          Case{"hexagonal", 32, 32, 5, 4, Vec2::ZERO},
                          // The window's top edge half a row above an even
                          // row's cells: odd columns reach into it from above.
                          Case{"hexagonal", 32, 32, 20, 40, Vec2(-194, -100)},
                          Case{"hexagonal", 32, 32, 20, 40, Vec2(-170, -117)}}) {
        SCOPED_TRACE(std::string(c.orientation) + " " + std::to_string(c.width) + " x " + std::to_string(c.height));
        // In the large map neighbouring columns of adjacent rows differ.
        std::vector<uint32_t> gids = small;
        if (c.width != 5) {
            gids.clear();
            for (int y = 0; y < c.height; ++y) {
                for (int x = 0; x < c.width; ++x) gids.push_back(uint32_t((x + 2 * y) % 4 + 1));
            }
        }
        const std::string xml = mapXml(c.orientation, c.width, c.height, gids, "", 32, c.tileWidth, c.tileHeight);
        Scene* scene = stage.runScene();
        Node* batchMap = TMXTiledMap::createWithXML(xml, fixture(""));
        ASSERT_NE(batchMap, nullptr);
        batchMap->setPosition(c.position);
        scene->addChild(batchMap);
        stage.frame();
        const std::vector<uint8_t> reference = stage.pixels();

        scene = stage.runScene();
        Node* fastMap = FastMap::createWithXML(xml, fixture(""));
        ASSERT_NE(fastMap, nullptr);
        fastMap->setPosition(c.position);
        scene->addChild(fastMap);
        stage.frame();
        EXPECT_EQ(stage.pixels(), reference);
        // Both culling every tile would draw the same frame too.
        bool tileSeen = false;
        for (size_t i = 0; i + 3 < reference.size() && !tileSeen; i += 4) {
            tileSeen = reference[i] != 0 || reference[i + 1] != 0 || reference[i + 2] != 0;
        }
        EXPECT_TRUE(tileSeen) << "the window shows no tile";
    }
}

// A translucent layer is drawn (opaque, as its quads are white), never left
// out, also over another layer.
TEST_F(FastTMXLayerTest, ATranslucentLayerIsDrawn) {
    std::string xml = mapXml("orthogonal", 3, 2, {1, 2, 3, 4, 1, 2});
    xml.replace(xml.find("<layer name=\"l\""), 16, "<layer name=\"l\" opacity=\"0.44\"");
    FastMap* map = makeMap(xml);
    ASSERT_NE(map, nullptr);
    ASSERT_NE(map->getLayer("l"), nullptr);
    stage.frame();
    EXPECT_EQ(stage.pixel(16, 48), kTileColour[0]);
    EXPECT_EQ(stage.pixel(48, 48), kTileColour[1]);
    EXPECT_EQ(stage.pixel(16, 16), kTileColour[3]);

    // Over an opaque layer: the translucent one is drawn on top of it.
    std::string two = mapXml("orthogonal", 3, 2, {1, 1, 1, 1, 1, 1});
    const size_t end = two.find("</map>");
    two.insert(end, "<layer name=\"top\" width=\"3\" height=\"2\" opacity=\"0.44\"><data>"
                    "<tile gid=\"3\"/><tile gid=\"0\"/><tile gid=\"0\"/><tile gid=\"0\"/><tile gid=\"0\"/>"
                    "<tile gid=\"0\"/></data></layer>");
    FastMap* layered = makeMap(two);
    ASSERT_NE(layered, nullptr);
    ASSERT_NE(layered->getLayer("top"), nullptr);
    stage.frame();
    EXPECT_EQ(stage.pixel(16, 48), kTileColour[2]);
    EXPECT_EQ(stage.pixel(48, 48), kTileColour[0]);
}

TEST_F(FastTMXLayerTest, MapBuiltLikeTheTiledMap) {
    const std::string xml =
        "<map version=\"1.0\" orientation=\"orthogonal\" width=\"2\" height=\"1\" tilewidth=\"32\" tileheight=\"32\">"
        "<properties><property name=\"level\" value=\"3\"/></properties>"
        "<tileset firstgid=\"1\" name=\"t\" tilewidth=\"32\" tileheight=\"32\"><image source=\"tiles.png\"/>"
        "<tile id=\"1\"><properties><property name=\"solid\" value=\"1\"/></properties></tile></tileset>"
        "<layer name=\"A\" width=\"2\" height=\"1\"><data><tile gid=\"1\"/><tile gid=\"2\"/></data></layer>"
        "<layer name=\"B\" width=\"2\" height=\"1\" visible=\"0\"><data><tile gid=\"1\"/><tile gid=\"1\"/></data>"
        "</layer><layer name=\"C\" width=\"1\" height=\"1\"><data><tile gid=\"3\"/></data></layer>"
        "<layer name=\"empty\" width=\"1\" height=\"1\"><data><tile gid=\"0\"/></data></layer>"
        "<objectgroup name=\"spawns\"><object name=\"p\" x=\"1\" y=\"2\"/></objectgroup></map>";
    FastMap* map = FastMap::createWithXML(xml, fixture(""));
    ASSERT_NE(map, nullptr);
    ASSERT_EQ(map->getChildrenCount(), 2);
    EXPECT_EQ(map->getLayer("A")->getTag(), 0);
    EXPECT_EQ(map->getLayer("C")->getTag(), 1);
    EXPECT_EQ(map->getLayer("C")->getLocalZOrder(), 1);
    EXPECT_EQ(map->getLayer("B"), nullptr);
    EXPECT_EQ(map->getContentSize(), Size(64, 32));
    EXPECT_EQ(map->getProperty("level").asString(), "3");
    EXPECT_TRUE(map->getProperty("none").isNull());
    EXPECT_EQ(map->getPropertiesForGID(2).asValueMap().at("solid").asString(), "1");
    EXPECT_TRUE(map->getPropertiesForGID(1).isNull());
    ASSERT_NE(map->getObjectGroup("spawns"), nullptr);
    EXPECT_EQ(map->getObjectGroup("nope"), nullptr);
    map->setTag(5);
    EXPECT_EQ(map->getDescription(), "<FastTMXTiledMap | Tag = 5, Layers = 2");
    map->getLayer("A")->setTag(7);
    EXPECT_EQ(map->getLayer("A")->getDescription(), "<FastTMXLayer | tag = 7, size = 32,32>");
    EXPECT_EQ(FastMap::create(fixture("missing.tmx")), nullptr);
    EXPECT_NE(FastMap::create(fixture("ortho-zlib.tmx")), nullptr);
}

TEST_F(FastTMXLayerTest, CellsOutsideTheLayerAndLayersWithoutTilesAreRefused) {
    FastMap* map = makeMap(mapXml("orthogonal", 3, 2, {1, 2, 3, 4, 1, 2}));
    ASSERT_NE(map, nullptr);
    FastLayer* layer = map->getLayer("l");
    test::LogCapture log;
    for (const Vec2& cell : {Vec2(-1, 0), Vec2(3, 0), Vec2(0, 2), Vec2(0.5f, 0), Vec2(1e9f, 1e9f)}) {
        EXPECT_EQ(layer->getTileAt(cell), nullptr);
        EXPECT_EQ(layer->getTileGIDAt(cell), 0u);
        layer->setTileGID(2, cell);
        layer->removeTileAt(cell);
    }
    EXPECT_TRUE(log.contains("ge: FastTMXLayer: no tile at (3, 0)"));
    // A larger layer size set by a script reads no cell past the array.
    layer->setLayerSize(Size(50, 50));
    EXPECT_EQ(layer->getTileGIDAt(Vec2(10, 10)), 0u);
    stage.frame();

    // A layer made without records (as a script's "new") draws nothing.
    RefPtr<FastLayer> empty = RefPtr<FastLayer>::adopt(new FastLayer());
    empty->setLayerSize(Size(4, 4));
    stage.runScene()->addChild(empty.get());
    EXPECT_EQ(empty->getTileAt(Vec2(0, 0)), nullptr);
    empty->setTileGID(1, Vec2(0, 0));
    stage.frame();
    EXPECT_EQ(stage.pixel(16, 16), (test::RGBA{0, 0, 0, 255}));
}

TEST_F(FastTMXLayerTest, TwoLayersFromOneRecordEachKeepTheirTiles) {
    RefPtr<TMXMapInfo> info = TMXMapInfo::createWithXML(mapXml("orthogonal", 2, 1, {1, 2}), fixture(""));
    ASSERT_NE(info, nullptr);
    TMXLayerInfo* record = info->getLayers().at(0);
    RefPtr<FastLayer> first = FastLayer::create(info->getTilesets().at(0), record, info.get());
    RefPtr<FastLayer> second = FastLayer::create(info->getTilesets().at(0), record, info.get());
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    first->setTileGID(3, Vec2(0, 0));
    EXPECT_EQ(second->getTileGIDAt(Vec2(0, 0)), 1u);
    first = nullptr;
    EXPECT_EQ(second->getTileGIDAt(Vec2(1, 0)), 2u);
}

// Maps damaged the way the reader's sweep damages them, built and drawn by
// both map kinds, and layer sizes a script sets: never a crash, a read past
// the GID array or an out-of-range conversion.
// A script may set a layer's size and cell size to anything: the window a
// frame indexes stays within the cells the layer holds (before, a 1e9 x 1e9
// layer of 0.001-point cells asked for a window of 2^48 cells).
TEST_F(FastTMXLayerTest, AScriptsLayerSizeDoesNotWidenTheWindowPastItsCells) {
    for (const char* orientation : {"orthogonal", "isometric", "staggered"}) {
        SCOPED_TRACE(orientation);
        FastMap* map = makeMap(mapXml(orientation, 3, 2, pattern(3, 2)));
        ASSERT_NE(map, nullptr);
        FastLayer* layer = map->getLayer("l");
        ASSERT_NE(layer, nullptr);
        for (const Size& cell : {Size(0.001f, 0.001f), Size(32, 32)}) {
            for (const Size& size : {Size(1e9f, 1e9f), Size(20000, 20000), Size(1, 1e9f), Size(1e9f, 1)}) {
                layer->setMapTileSize(cell);
                layer->setLayerSize(size);
                stage.frame();
                EXPECT_LE(layer->getQuads().size(), 6u) << size.width << " x " << size.height;
            }
        }
    }
}

TEST_F(FastTMXLayerTest, DamagedMapsAndSizesBuildAndDrawSafely) {
    const char* files[] = {"ortho-xml.tmx", "ortho-zlib.tmx", "iso-zlib.tmx", "hex-zlib.tmx", "staggered-zlib.tmx"};
    const char* numbers[] = {"-1", "0", "4294967295", "99999999999", "nan", "1e30", "-1e30", "0.5", ""};
    std::mt19937 random(134);
    test::LogCapture quiet;
    for (const char* file : files) {
        SCOPED_TRACE(file);
        const std::string text = FileUtils::getInstance()->getStringFromFile(fixture(file));
        ASSERT_FALSE(text.empty());
        for (int round = 0; round < 40; ++round) {
            std::string damaged = text;
            if (round % 2 == 0) {
                for (int i = 0; i < 3; ++i) damaged[random() % damaged.size()] = static_cast<char>(random());
            } else {
                size_t quote = damaged.find('"', random() % damaged.size());
                const size_t close = quote == std::string::npos ? quote : damaged.find('"', quote + 1);
                if (close == std::string::npos) continue;
                damaged.replace(quote + 1, close - quote - 1, numbers[random() % std::size(numbers)]);
            }
            Scene* scene = stage.runScene();
            if (FastMap* map = FastMap::createWithXML(damaged, fixture(""))) {
                scene->addChild(map);
                map->setPosition(Vec2(-float(random() % 64), -float(random() % 64)));
            }
            stage.frame();
        }
    }
    Scene* scene = stage.runScene();
    FastMap* map = FastMap::createWithXML(mapXml("isometric", 3, 2, {1, 2, 3, 4, 1, 2}), fixture(""));
    ASSERT_NE(map, nullptr);
    scene->addChild(map);
    FastLayer* layer = map->getLayer("l");
    for (const Size& size : {Size(1e30f, 1), Size(-3, 2), Size(NAN, NAN), Size(1, 1e30f), Size(3, 2)}) {
        layer->setLayerSize(size);
        layer->getTileAt(Vec2(0, 0));
        layer->setTileGID(2, Vec2(0, 0));
        stage.frame();
    }
    EXPECT_EQ(layer->getTileGIDAt(Vec2(0, 0)), 2u);
}

}  // namespace
}  // namespace ge
