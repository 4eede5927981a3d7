// Our drawing of a map of each orientation against the map editor's own
// render of it (tests/fixtures/tilemaps/raster, written by
// tools/fixtures/make_tilemap_fixtures.py with the editor's tmxrasterizer).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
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
// the editor's transparent background is our black clear colour.
double differingShare(const Image& reference, const std::vector<uint8_t>& ours) {
    const int width = reference.getWidth(), height = reference.getHeight();
    const unsigned char* expected = reference.getData();
    int differing = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const unsigned char* e = expected + (size_t(y) * size_t(width) + size_t(x)) * 4;
            // Our rows are bottom-up, the image's top-down.
            const uint8_t* o = ours.data() + (size_t(height - 1 - y) * size_t(width) + size_t(x)) * 4;
            for (int c = 0; c < 3; ++c) {
                const int want = e[3] == 0 ? 0 : e[c] * e[3] / 255;
                if (std::abs(want - int(o[c])) > 8) {
                    ++differing;
                    break;
                }
            }
        }
    }
    return double(differing) / (double(width) * double(height));
}

TEST(RasterComparison, EachOrientationDrawsAsTheEditorRendersIt) {
    // The hexagonal fast layer lays cells out on its own skewed grid, not the
    // editor's staggered columns: it is not compared.
    const Case cases[] = {{"ortho", false, Vec2(0, 0)}, {"ortho", true, Vec2(0, 0)}, {"iso", false, Vec2(0, 0)},
                          {"iso", true, Vec2(0, 0)},    {"hex", false, Vec2(0, 16)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.map) + (c.fast ? " (fast layer)" : ""));
        Image reference;
        ASSERT_TRUE(reference.initWithImageFile(raster(std::string(c.map) + ".png")));
        ASSERT_TRUE(reference.hasAlpha());
        test::WindowStage stage(reference.getWidth(), reference.getHeight());
        ASSERT_TRUE(stage.ok()) << stage.error();
        Scene* scene = stage.runScene();
        const std::string file = raster(std::string(c.map) + ".tmx");
        Node* map = c.fast ? static_cast<Node*>(experimental::TMXTiledMap::create(file))
                           : static_cast<Node*>(TMXTiledMap::create(file));
        ASSERT_NE(map, nullptr);
        map->setPosition(c.position);
        scene->addChild(map);
        stage.frame();
        // Shapes' edges may round differently; whole tiles may not.
        EXPECT_LT(differingShare(reference, stage.pixels()), 0.01);
    }
}

}  // namespace
}  // namespace ge
