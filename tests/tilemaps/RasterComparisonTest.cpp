// Our drawing of a map of each orientation against the map editor's own
// render of it (tests/fixtures/tilemaps/raster, written by
// tools/fixtures/make_tilemap_fixtures.py with the editor's tmxrasterizer).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "TestSupport.h"
#include "core/RefPtr.h"
#include "WindowStage.h"
#include "renderer/Image.h"
#include "scene/Scene.h"
#include "scene/Sprite.h"
#include "tilemaps/FastTMXLayer.h"
#include "tilemaps/FastTMXTiledMap.h"
#include "tilemaps/TMXLayer.h"
#include "tilemaps/TMXTiledMap.h"

namespace ge {
namespace {

std::string raster(const std::string& name) { return std::string(GE_TEST_FIXTURES) + "/tilemaps/raster/" + name; }

struct Case {
    const char* map;
    bool fast;
    Vec2 position;  // where the editor's image origin puts the map
};

// The share of pixels whose colour differs by more than a small tolerance;
// the editor's transparent background is our black clear colour, so its
// pixels compare premultiplied by their alpha (as the image loads them).
double differingShare(const Image& reference, const std::vector<uint8_t>& ours) {
    const int width = reference.getWidth(), height = reference.getHeight();
    const unsigned char* expected = reference.getData();
    const bool premultiplied = reference.hasPremultipliedAlpha();
    int differing = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const unsigned char* e = expected + (size_t(y) * size_t(width) + size_t(x)) * 4;
            // Our rows are bottom-up, the image's top-down.
            const uint8_t* o = ours.data() + (size_t(height - 1 - y) * size_t(width) + size_t(x)) * 4;
            for (int c = 0; c < 3; ++c) {
                const int want = premultiplied ? e[c] : e[c] * e[3] / 255;
                if (std::abs(want - int(o[c])) > 8) {
                    ++differing;
                    break;
                }
            }
        }
    }
    return double(differing) / (double(width) * double(height));
}

Node* loadMap(const std::string& name, bool fast) {
    const std::string file = raster(name + ".tmx");
    return fast ? static_cast<Node*>(experimental::TMXTiledMap::create(file))
                : static_cast<Node*>(TMXTiledMap::create(file));
}

// Tolerances: a channel may differ by 8 of 255, as the editor blends a
// translucent texel in its own 8-bit arithmetic and GL in its own; and 1 % of
// the pixels may differ beyond that, for the edges of the diamond and hexagon
// shapes where the two rasterizers round a pixel on the boundary either way.
// A tile misplaced by one pixel along a row already differs in more than
// that, and whole tiles may not differ at all.
TEST(RasterComparison, EachOrientationDrawsAsTheEditorRendersIt) {
    // The "-tall" maps have tiles twice as high as the cell, standing on
    // its lower edge and reaching over the row above.
    const Case cases[] = {{"ortho", false, Vec2(0, 0)},      {"ortho", true, Vec2(0, 0)},
                          {"ortho-tall", false, Vec2(0, 0)}, {"ortho-tall", true, Vec2(0, 0)},
                          {"iso", false, Vec2(0, 0)},        {"iso", true, Vec2(0, 0)},
                          {"iso-tall", false, Vec2(0, 0)},   {"iso-tall", true, Vec2(0, 0)},
                          // Isometric maps whose sides differ, either way round.
                          {"iso-wide", false, Vec2(0, 0)},      {"iso-wide", true, Vec2(0, 0)},
                          {"iso-narrow", false, Vec2(0, 0)},    {"iso-narrow", true, Vec2(0, 0)},
                          {"iso-tall-wide", false, Vec2(0, 0)}, {"iso-tall-wide", true, Vec2(0, 0)},
                          {"hex", false, Vec2(0, 16)},       {"hex", true, Vec2(0, 16)},
                          {"staggered", false, Vec2(0, 0)},
                          {"staggered", true, Vec2(0, 0)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.map) + (c.fast ? " (fast layer)" : ""));
        Image reference;
        ASSERT_TRUE(reference.initWithImageFile(raster(std::string(c.map) + ".png")));
        ASSERT_TRUE(reference.hasAlpha());
        test::WindowStage stage(reference.getWidth(), reference.getHeight());
        ASSERT_TRUE(stage.ok()) << stage.error();
        Scene* scene = stage.runScene();
        Node* map = loadMap(c.map, c.fast);
        ASSERT_NE(map, nullptr);
        map->setPosition(c.position);
        scene->addChild(map);
        stage.frame();
        EXPECT_LT(differingShare(reference, stage.pixels()), 0.01);
    }
}

// The editor renders an isometric map as the box of its diamond: the left
// and right corners on the image's sides, the top and bottom corners on its
// edges; a staggered map as the box of its rows. Both map classes take that
// box as the content size of the map and of each layer, and place an
// isometric map's four corner cells on its edges, whatever the map's sides,
// so that a game can centre, scroll and clamp a map by its box.
void expectSize(const Size& size, const Size& box, const char* what) {
    EXPECT_EQ(size.width, box.width) << what << " width";
    EXPECT_EQ(size.height, box.height) << what << " height";
}

template <typename Layer>
void expectCornersOnTheBox(Layer* layer, const Size& box) {
    ASSERT_NE(layer, nullptr);
    expectSize(layer->getContentSize(), box, "layer");
    const Size cells = layer->getLayerSize(), tile = layer->getMapTileSize();
    const float right = cells.width - 1, bottom = cells.height - 1;
    EXPECT_EQ(layer->getPositionAt(Vec2(0, bottom)).x, 0) << "left corner";
    EXPECT_EQ(layer->getPositionAt(Vec2(right, bottom)).y, 0) << "bottom corner";
    EXPECT_EQ(layer->getPositionAt(Vec2(right, 0)).x + tile.width, box.width) << "right corner";
    EXPECT_EQ(layer->getPositionAt(Vec2(0, 0)).y + tile.height, box.height) << "top corner";
}

TEST(RasterComparison, TheContentSizeIsTheBoxOfTheEditorsRender) {
    test::WindowStage stage(64, 64);
    ASSERT_TRUE(stage.ok()) << stage.error();
    for (const char* name : {"iso", "iso-wide", "iso-narrow", "staggered", "staggered-flips", "ortho"}) {
        for (bool fast : {false, true}) {
            SCOPED_TRACE(std::string(name) + (fast ? " (fast layer)" : ""));
            Image reference;
            ASSERT_TRUE(reference.initWithImageFile(raster(std::string(name) + ".png")));
            const Size box(float(reference.getWidth()), float(reference.getHeight()));
            RefPtr<Node> map(loadMap(name, fast));
            ASSERT_NE(map, nullptr);
            expectSize(map->getContentSize(), box, "map");
            if (std::string(name).rfind("iso", 0) != 0) continue;
            if (fast) {
                expectCornersOnTheBox(static_cast<experimental::TMXTiledMap*>(map.get())->getLayer("ground"), box);
            } else {
                expectCornersOnTheBox(static_cast<TMXTiledMap*>(map.get())->getLayer("ground"), box);
            }
        }
    }
}

// A layer of opacity 0.44 over an opaque one. The sprite-batch layer blends
// it as the editor does. The buffer-drawn layer draws its quads in white, so
// the layer's opacity does not reach them: its tiles cover the layer below in
// their own colours, and everything else matches the editor.
TEST(RasterComparison, ATranslucentLayerOverAnOpaqueOne) {
    Image reference;
    ASSERT_TRUE(reference.initWithImageFile(raster("translucent.png")));
    const int width = reference.getWidth(), height = reference.getHeight();
    ASSERT_EQ(width, 128);
    ASSERT_EQ(height, 64);
    test::WindowStage stage(width, height);
    ASSERT_TRUE(stage.ok()) << stage.error();
    for (bool fast : {false, true}) {
        SCOPED_TRACE(fast ? "fast layer" : "sprite-batch layer");
        Scene* scene = stage.runScene();
        Node* map = loadMap("translucent", fast);
        ASSERT_NE(map, nullptr);
        scene->addChild(map);
        stage.frame();
        // Blue at 0.44 over red, by the editor: about (143, 0, 112).
        const unsigned char* blended = reference.getData() + (size_t(16) * size_t(width) + 16) * 4;
        ASSERT_TRUE(reference.hasPremultipliedAlpha() || blended[3] == 255);
        EXPECT_NEAR(blended[0], 143, 2);
        EXPECT_NEAR(blended[2], 112, 2);
        if (!fast) {
            EXPECT_LT(differingShare(reference, stage.pixels()), 0.01);
            continue;
        }
        // Cells (column, row from the top) the upper layer covers, and its colour there.
        struct Cell {
            int column, row;
            test::RGBA colour;
        };
        const Cell covered[] = {{0, 0, {0, 0, 255, 255}},
                                {2, 0, {0, 0, 255, 255}},
                                {1, 1, {255, 255, 255, 255}},
                                {3, 1, {255, 255, 255, 255}}};
        for (const Cell& cell : covered) {
            EXPECT_EQ(stage.pixel(cell.column * 32 + 16, (1 - cell.row) * 32 + 16), cell.colour)
                << "cell " << cell.column << "," << cell.row;
        }
        // Elsewhere the red layer below, as the editor draws it.
        for (const auto& [column, row] : {std::pair{1, 0}, {3, 0}, {0, 1}, {2, 1}}) {
            EXPECT_EQ(stage.pixel(column * 32 + 16, (1 - row) * 32 + 16), (test::RGBA{255, 0, 0, 255}));
        }
        // The four covered cells are a half of the map: only they differ.
        EXPECT_NEAR(differingShare(reference, stage.pixels()), 0.5, 0.01);
    }
}

// Layer groups (raster/groups.tmx, the editor's own saving): a group's
// pixel offset moves what it holds, nested groups' offsets add up, a hidden
// group hides its layers and those of the groups inside it, and a group's
// opacity (0.5) multiplies its layer's (0.8). The editor's image reaches
// past the map by the groups' offsets; its top-left corner is the map's.
// The buffer-drawn layer draws the faded tile opaque (its quads are white),
// as it draws any translucent layer; the rest matches the editor.
TEST(RasterComparison, LayerGroupsMoveHideAndFadeWhatTheyHoldAsTheEditorDoes) {
    Image reference;
    ASSERT_TRUE(reference.initWithImageFile(raster("groups.png")));
    const int width = reference.getWidth(), height = reference.getHeight();
    ASSERT_EQ(width, 180);
    ASSERT_EQ(height, 146);
    test::WindowStage stage(width, height);
    ASSERT_TRUE(stage.ok()) << stage.error();
    // A point of the editor's image, y down, in our bottom-up rows.
    auto at = [&](int x, int y) { return stage.pixel(x, height - 1 - y); };
    const test::RGBA white{255, 255, 255, 255}, green{0, 255, 0, 255};
    for (bool fast : {false, true}) {
        SCOPED_TRACE(fast ? "fast layer" : "sprite-batch layer");
        Scene* scene = stage.runScene();
        Node* map = loadMap("groups", fast);
        ASSERT_NE(map, nullptr);
        map->setPosition(0, float(height - 96));
        scene->addChild(map);
        stage.frame();
        // The green tile of cell (0, 0), moved by its group 32 right and 16 down.
        EXPECT_EQ(at(48, 32), green);
        EXPECT_EQ(at(16, 16), white);
        // The layer after the groups stands on its own cell (3, 1).
        EXPECT_EQ(at(112, 48), green);
        // The hidden group's layers (red at cells (3, 2) and (3, 0)) leave the base.
        EXPECT_EQ(at(112, 80), white);
        EXPECT_EQ(at(112, 16), white);
        // The blue tile of cell (0, 0), moved 48 right and 48 down by the
        // two groups, at opacity 0.5 x 0.8 over white.
        const test::RGBA faded = at(64, 64);
        if (!fast) {
            EXPECT_NEAR(faded[0], 153, 3);
            EXPECT_NEAR(faded[2], 255, 3);
            EXPECT_LT(differingShare(reference, stage.pixels()), 0.01);
            continue;
        }
        EXPECT_EQ(faded, (test::RGBA{0, 0, 255, 255}));
        // Only the faded tile's 32 x 32 pixels differ.
        EXPECT_NEAR(differingShare(reference, stage.pixels()), 1024.0 / (width * height), 0.002);
    }
}

}  // namespace
}  // namespace ge

namespace ge {
namespace {

// What the editor saves beyond tile layers and the engine does not draw,
// against the editor's render of the same file (tools/fixtures/
// make_tilemap_fixtures.py, editor_feature_maps: each saved by the editor).
// Each is left out with a line that names it and the map.
class EditorFeatures : public ::testing::Test {
protected:
    // The map drawn by each map class over a black clear, beside the
    // editor's image of it, and the lines the load logged.
    struct Drawn {
        std::vector<uint8_t> pixels;
        std::string log;
    };
    std::vector<Drawn> drawBoth(const std::string& name, const Image& reference) {
        std::vector<Drawn> drawn;
        test::WindowStage stage(reference.getWidth(), reference.getHeight());
        EXPECT_TRUE(stage.ok()) << stage.error();
        if (!stage.ok()) return drawn;
        for (bool fast : {false, true}) {
            Scene* scene = stage.runScene();
            test::LogCapture log;
            Node* map = loadMap(name, fast);
            EXPECT_NE(map, nullptr) << name;
            if (!map) return drawn;
            scene->addChild(map);
            stage.frame();
            std::string lines;
            for (const std::string& line : log.lines()) lines += line + "\n";
            drawn.push_back({stage.pixels(), lines});
        }
        return drawn;
    }
};

// An image layer (a background picture) under the tiles. The reader reads
// the sheet's own picture only: every tile is cut from the sheet, and the
// background is left out (the reference is the editor's render without it).
TEST_F(EditorFeatures, AnImageLayerIsLeftOutAndEveryTileIsCutFromItsSheet) {
    Image reference;
    ASSERT_TRUE(reference.initWithImageFile(raster("image-layer.png")));
    for (const Drawn& drawn : drawBoth("image-layer", reference)) {
        EXPECT_LT(differingShare(reference, drawn.pixels), 0.01);
        EXPECT_NE(drawn.log.find("image layer 'backdrop'"), std::string::npos) << drawn.log;
        EXPECT_NE(drawn.log.find("image-layer.tmx"), std::string::npos) << drawn.log;
    }
}

// A layer painted from two sheets draws the tiles of one: the cells of the
// other are left clear, and a line names the layer, the sheet drawn and the
// count of tiles left out. Everything else is the editor's render.
TEST_F(EditorFeatures, ALayerOfTwoSheetsNamesTheTilesItDoesNotDraw) {
    Image reference;
    ASSERT_TRUE(reference.initWithImageFile(raster("two-sheets.png")));
    ASSERT_EQ(reference.getWidth(), 128);
    ASSERT_EQ(reference.getHeight(), 64);
    for (const Drawn& drawn : drawBoth("two-sheets", reference)) {
        // Cells (column, row from the top) of the first sheet: clear.
        for (const auto& [column, row] : {std::pair{0, 0}, {2, 0}, {1, 1}, {3, 1}}) {
            const uint8_t* pixel = drawn.pixels.data() + (size_t((1 - row) * 32 + 16) * 128 + size_t(column * 32 + 16)) * 4;
            EXPECT_EQ(pixel[0] + pixel[1] + pixel[2], 0) << "cell " << column << "," << row;
        }
        // Only those four cells, a half of the map, differ from the editor.
        EXPECT_NEAR(differingShare(reference, drawn.pixels), 0.5, 0.01);
        EXPECT_NE(drawn.log.find("layer 'mixed'"), std::string::npos) << drawn.log;
        EXPECT_NE(drawn.log.find("two-sheets.tmx"), std::string::npos) << drawn.log;
        EXPECT_NE(drawn.log.find("only the tiles of sheet 'shades': 4 tiles of other sheets are not drawn"),
                  std::string::npos)
            << drawn.log;
    }
}

// A "collection of images" sheet (a picture per tile) is not drawn: its
// layer is left out with a line naming the sheet, and no tile is cut from
// one of its pictures. The reference is the editor's render without that
// layer.
TEST_F(EditorFeatures, ACollectionOfImagesIsLeftOutNotDrawnFromItsLastPicture) {
    Image reference;
    ASSERT_TRUE(reference.initWithImageFile(raster("collection.png")));
    for (const Drawn& drawn : drawBoth("collection", reference)) {
        EXPECT_LT(differingShare(reference, drawn.pixels), 0.01);
        EXPECT_NE(drawn.log.find("sheet 'gems'"), std::string::npos) << drawn.log;
        EXPECT_NE(drawn.log.find("is a collection of images"), std::string::npos) << drawn.log;
        EXPECT_NE(drawn.log.find("collection.tmx"), std::string::npos) << drawn.log;
        EXPECT_NE(drawn.log.find("layer 'gems'"), std::string::npos) << drawn.log;
    }
}

}  // namespace
}  // namespace ge

namespace ge {
namespace {

// The differing pixels (as differingShare counts them) within `half` pixels
// of a point of the editor's image (x right, y down) and of a point of ours
// (bottom-up rows), both within their images.
int differingAround(const Image& reference, int refX, int refY, const std::vector<uint8_t>& ours, int ourX, int ourY,
                    int half) {
    const int width = reference.getWidth(), height = reference.getHeight();
    const unsigned char* expected = reference.getData();
    const bool premultiplied = reference.hasPremultipliedAlpha();
    int differing = 0;
    for (int dy = -half; dy < half; ++dy) {
        for (int dx = -half; dx < half; ++dx) {
            const int ex = refX + dx, ey = refY + dy, ox = ourX + dx, oy = ourY - 1 - dy;
            const bool expectedIn = ex >= 0 && ex < width && ey >= 0 && ey < height;
            const bool oursIn = ox >= 0 && ox < width && oy >= 0 && oy < height;
            if (!expectedIn && !oursIn) continue;
            int want[3] = {0, 0, 0}, got[3] = {0, 0, 0};
            if (expectedIn) {
                const unsigned char* e = expected + (size_t(ey) * size_t(width) + size_t(ex)) * 4;
                for (int c = 0; c < 3; ++c) want[c] = premultiplied ? e[c] : e[c] * e[3] / 255;
            }
            if (oursIn) {
                const uint8_t* o = ours.data() + (size_t(oy) * size_t(width) + size_t(ox)) * 4;
                for (int c = 0; c < 3; ++c) got[c] = o[c];
            }
            for (int c = 0; c < 3; ++c) {
                if (std::abs(want[c] - got[c]) > 8) {
                    ++differing;
                    break;
                }
            }
        }
    }
    return differing;
}

// A hexagonal map's tile turned by the editor's rotate buttons: the
// diagonal bit turns it 60 degrees clockwise, the 120-degree bit 120, after
// its horizontal and vertical flips (raster/hex-turned.tmx holds all sixteen
// combinations, each far from the others). Both map classes draw each tile
// and the whole image as the editor's render shows them. The layer answers
// the tile with its bits as flags, and a tile taken as a sprite stays
// turned.
TEST(RasterComparison, TurnedTilesOfAHexagonalMapAreDrawnAsTheEditorTurnsThem) {
    Image reference;
    ASSERT_TRUE(reference.initWithImageFile(raster("hex-turned.png")));
    const int width = reference.getWidth(), height = reference.getHeight();
    test::WindowStage stage(width, height);
    ASSERT_TRUE(stage.ok()) << stage.error();
    const uint32_t bits[] = {GID_FLIP_HORIZONTAL, GID_FLIP_VERTICAL, GID_FLIP_DIAGONAL, GID_ROTATE_HEXAGONAL_120};
    for (bool fast : {false, true}) {
        SCOPED_TRACE(fast ? "fast layer" : "sprite-batch layer");
        Scene* scene = stage.runScene();
        test::LogCapture log;
        Node* map = loadMap("hex-turned", fast);
        ASSERT_NE(map, nullptr);
        scene->addChild(map);
        auto* layer = fast ? nullptr : static_cast<TMXTiledMap*>(map)->getLayer("ground");
        auto* fastLayer = fast ? static_cast<experimental::TMXTiledMap*>(map)->getLayer("ground") : nullptr;
        ASSERT_TRUE(layer || fastLayer);
        for (bool takenAsSprites : {false, true}) {
            SCOPED_TRACE(takenAsSprites ? "tiles taken as sprites" : "tiles as the layer draws them");
            // The frame drawn last, with the map where it stands now.
            // The editor's image reaches half a tile below the map.
            map->setPosition(0, 16);
            stage.frame();
            std::vector<uint8_t> pixels = stage.pixels();
            EXPECT_LT(differingShare(reference, pixels), 0.001);
            for (int combination = 0; combination < 16; ++combination) {
                uint32_t expectedFlags = 0;
                for (int i = 0; i < 4; ++i) {
                    if (combination & (8 >> i)) expectedFlags |= bits[i];
                }
                const int column = (combination % 8) * 2, row = (combination / 8) * 2;
                const Vec2 cell{float(column), float(row)};
                SCOPED_TRACE("flags " + std::to_string(expectedFlags >> 28));
                uint32_t flags = 0;
                const uint32_t gid = fast ? fastLayer->getTileGIDAt(cell, &flags) : layer->getTileGIDAt(cell, &flags);
                EXPECT_EQ(gid, 1u);
                EXPECT_EQ(flags, expectedFlags);
                // The cell's lower-left corner where the editor's image has it.
                const Vec2 editorCorner(float(column * 24), float(height - 32 - row * 32));
                const Vec2 placed = fast ? fastLayer->getPositionAt(cell) : layer->getPositionAt(cell);
                EXPECT_TRUE((placed + map->getPosition()).equals(editorCorner)) << placed.x << ", " << placed.y;
                EXPECT_LE(differingAround(reference, column * 24 + 16, row * 32 + 16, pixels, int(editorCorner.x) + 16,
                                          int(editorCorner.y) + 16, 23),
                          8);
                if (!takenAsSprites) {
                    const Sprite* taken = fast ? fastLayer->getTileAt(cell) : layer->getTileAt(cell);
                    EXPECT_NE(taken, nullptr);
                }
            }
        }
        EXPECT_FALSE(log.contains("past its tile sheet"));
    }
}

}  // namespace
}  // namespace ge

namespace ge {
namespace {

// A tile set again is drawn as the layer answers for it, whatever flips
// it had before and however it is set: the tiles of each map below (one
// quadrant tile per combination of the flip bits, the hexagonal map's
// turns too) are first set over other flips, then set back to what the
// map holds, in each way a script may set a tile's look; the result must
// be the editor's render of the map as it holds them.
TEST(RasterComparison, ATileSetAgainDrawsTheFlipsItIsSetWith) {
    struct Map {
        const char* name;
        Vec2 position;  // where the editor's image origin puts the map
        size_t tiles;
    };
    constexpr uint32_t kFlips = GID_FLIP_HORIZONTAL | GID_FLIP_VERTICAL | GID_FLIP_DIAGONAL;
    const Map maps[] = {{"ortho-flips", Vec2(0, 0), 8},
                        {"iso-flips", Vec2(0, 0), 8},
                        {"staggered-flips", Vec2(0, 0), 8},
                        {"hex-turned", Vec2(0, 16), 16}};
    // Each step is made on every tile of the map, a frame drawn after it.
    enum Step {
        OtherFlips,     // the same tile with each of the three flips it lacks and none it has
        TakeSprite,     // getTileAt
        Remove,         // removeTileAt
        SetThree,       // setTileGID(gid, cell, flags), flags 0 too
        SetTwoWhereNone // setTileGID(gid, cell) where the map's flags are 0
    };
    struct Way {
        const char* name;
        std::vector<Step> steps;
    };
    const Way ways[] = {
        {"as loaded", {}},
        {"set over other flips", {OtherFlips, SetThree}},
        {"set over other flips, sprite taken", {OtherFlips, TakeSprite, SetThree}},
        {"set over other flips, sprite taken, two arguments", {OtherFlips, TakeSprite, SetTwoWhereNone}},
        {"sprite taken, then set over other flips and back", {TakeSprite, OtherFlips, SetTwoWhereNone}},
        {"removed with its sprite, then set", {OtherFlips, TakeSprite, Remove, SetTwoWhereNone}},
        {"removed, then set", {OtherFlips, Remove, SetThree}},
    };
    for (const Map& m : maps) {
        Image reference;
        ASSERT_TRUE(reference.initWithImageFile(raster(std::string(m.name) + ".png")));
        test::WindowStage stage(reference.getWidth(), reference.getHeight());
        ASSERT_TRUE(stage.ok()) << stage.error();
        for (bool fast : {false, true}) {
            for (const Way& way : ways) {
                SCOPED_TRACE(std::string(m.name) + (fast ? ", fast layer, " : ", sprite-batch layer, ") + way.name);
                Scene* scene = stage.runScene();
                Node* map = loadMap(m.name, fast);
                ASSERT_NE(map, nullptr);
                map->setPosition(m.position);
                scene->addChild(map);
                TMXLayer* layer = fast ? nullptr : static_cast<TMXTiledMap*>(map)->getLayer("ground");
                experimental::TMXLayer* fastLayer =
                    fast ? static_cast<experimental::TMXTiledMap*>(map)->getLayer("ground") : nullptr;
                ASSERT_TRUE(layer || fastLayer);
                auto gidAt = [&](const Vec2& cell, uint32_t* flags) {
                    return fast ? fastLayer->getTileGIDAt(cell, flags) : layer->getTileGIDAt(cell, flags);
                };
                // The map's tiles as it holds them.
                struct Tile {
                    Vec2 cell;
                    uint32_t gid, flags;
                };
                std::vector<Tile> tiles;
                const Size size = fast ? fastLayer->getLayerSize() : layer->getLayerSize();
                for (int y = 0; y < int(size.height); ++y) {
                    for (int x = 0; x < int(size.width); ++x) {
                        Tile tile{Vec2(float(x), float(y)), 0, 0};
                        tile.gid = gidAt(tile.cell, &tile.flags);
                        if (tile.gid != 0) tiles.push_back(tile);
                    }
                }
                ASSERT_EQ(tiles.size(), m.tiles);
                stage.frame();
                for (const Step step : way.steps) {
                    for (const Tile& tile : tiles) {
                        switch (step) {
                            case OtherFlips: {
                                // In a hexagonal map also a turn: both flips are a half turn.
                                const uint32_t other = tile.flags ^ kFlips;
                                fast ? fastLayer->setTileGID(tile.gid, tile.cell, other)
                                     : layer->setTileGID(tile.gid, tile.cell, other);
                                break;
                            }
                            case TakeSprite:
                                EXPECT_NE(fast ? fastLayer->getTileAt(tile.cell) : layer->getTileAt(tile.cell),
                                          nullptr);
                                break;
                            case Remove:
                                fast ? fastLayer->removeTileAt(tile.cell) : layer->removeTileAt(tile.cell);
                                break;
                            case SetThree:
                                fast ? fastLayer->setTileGID(tile.gid, tile.cell, tile.flags)
                                     : layer->setTileGID(tile.gid, tile.cell, tile.flags);
                                break;
                            case SetTwoWhereNone:
                                if (tile.flags != 0) {
                                    fast ? fastLayer->setTileGID(tile.gid, tile.cell, tile.flags)
                                         : layer->setTileGID(tile.gid, tile.cell, tile.flags);
                                } else {
                                    fast ? fastLayer->setTileGID(tile.gid, tile.cell)
                                         : layer->setTileGID(tile.gid, tile.cell);
                                }
                                break;
                        }
                    }
                    stage.frame();
                }
                for (const Tile& tile : tiles) {
                    uint32_t flags = 0;
                    EXPECT_EQ(gidAt(tile.cell, &flags), tile.gid);
                    EXPECT_EQ(flags, tile.flags);
                }
                // Flat quadrants meet the editor's pixels exactly: a quarter
                // of one tile amiss already differs in more than this.
                EXPECT_LT(differingShare(reference, stage.pixels()), 0.002);
            }
        }
    }
}

}  // namespace
}  // namespace ge
