// Our drawing of a map of each orientation against the map editor's own
// render of it (tests/fixtures/tilemaps/raster, written by
// tools/fixtures/make_tilemap_fixtures.py with the editor's tmxrasterizer).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "TestSupport.h"
#include "WindowStage.h"
#include "renderer/Image.h"
#include "scene/Scene.h"
#include "tilemaps/FastTMXTiledMap.h"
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
    // The buffer-drawn layer lays hexagonal cells out on a skewed grid of its
    // own, not the editor's staggered columns: it is not compared.
    // The "-tall" maps have tiles twice as high as the cell, standing on
    // its lower edge and reaching over the row above.
    const Case cases[] = {{"ortho", false, Vec2(0, 0)},      {"ortho", true, Vec2(0, 0)},
                          {"ortho-tall", false, Vec2(0, 0)}, {"ortho-tall", true, Vec2(0, 0)},
                          {"iso", false, Vec2(0, 0)},        {"iso", true, Vec2(0, 0)},
                          {"iso-tall", false, Vec2(0, 0)},   {"iso-tall", true, Vec2(0, 0)},
                          {"hex", false, Vec2(0, 16)},       {"staggered", false, Vec2(0, 0)},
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

}  // namespace
}  // namespace ge
