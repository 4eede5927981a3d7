// A 256 x 256 map of 32-pixel tiles (65,536 tiles, four times what one block
// of 16-bit indices reaches) drawn by both kinds of map: the window shows the
// cells it should, wherever the map is scrolled or turned, and a frame draws
// the tiles on screen rather than the whole map.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "TestSupport.h"
#include "WindowStage.h"
#include "core/Director.h"
#include "renderer/Renderer.h"
#include "scene/Scene.h"
#include "scene/Sprite.h"
#include "tilemaps/FastTMXTiledMap.h"
#include "tilemaps/TMXLayer.h"
#include "tilemaps/TMXTiledMap.h"

namespace ge {
namespace {

constexpr int kSide = 256;
constexpr int kTile = 32;
constexpr int kWidth = 96, kHeight = 64;

std::string fixtures() { return std::string(GE_TEST_FIXTURES) + "/tilemaps/"; }

// tiles.png: GIDs 1-4 are red, green, blue and white.
uint32_t gidAt(int x, int y) { return uint32_t((x + 2 * y) % 4 + 1); }

test::RGBA colourOf(uint32_t gid) {
    switch (gid) {
        case 1: return {255, 0, 0, 255};
        case 2: return {0, 255, 0, 255};
        case 3: return {0, 0, 255, 255};
        default: return {255, 255, 255, 255};
    }
}

std::string mapXml(const char* orientation = "orthogonal") {
    const std::string n = std::to_string(kSide);
    std::string text = "<map version=\"1.0\" orientation=\"" + std::string(orientation) + "\" width=\"" + n +
                       "\" height=\"" + n +
                       "\" tilewidth=\"32\" tileheight=\"32\"><tileset firstgid=\"1\" name=\"t\" "
                       "tilewidth=\"32\" tileheight=\"32\"><image source=\"tiles.png\"/></tileset><layer name=\"l\" "
                       "width=\"" + n + "\" height=\"" + n + "\"><data>";
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) text += "<tile gid=\"" + std::to_string(gidAt(x, y)) + "\"/>";
    }
    return text + "</data></layer></map>";
}

Node* makeMap(bool fast) {
    return fast ? static_cast<Node*>(experimental::TMXTiledMap::createWithXML(mapXml(), fixtures()))
                : static_cast<Node*>(TMXTiledMap::createWithXML(mapXml(), fixtures()));
}

// The pixels of the window that do not show the cell the map's transform
// puts there (pixel centres map back into the map; those within a pixel of
// a tile edge are not judged).
int wrongPixels(const test::WindowStage& stage, const Node* map) {
    const Mat4 toMap = map->getNodeToWorldTransform().getInversed();
    int wrong = 0;
    for (int sy = 0; sy < kHeight; ++sy) {
        for (int sx = 0; sx < kWidth; ++sx) {
            Vec3 point(float(sx) + 0.5f, float(sy) + 0.5f, 0);
            toMap.transformPoint(&point);
            const float fx = point.x / kTile, fy = point.y / kTile;
            const float edge = 1.0f / kTile;
            if (std::fabs(fx - std::round(fx)) < edge || std::fabs(fy - std::round(fy)) < edge) continue;
            const int x = int(std::floor(fx)), row = kSide - 1 - int(std::floor(fy));
            const test::RGBA want =
                x < 0 || x >= kSide || row < 0 || row >= kSide ? test::RGBA{0, 0, 0, 255} : colourOf(gidAt(x, row));
            if (stage.pixel(sx, sy) != want) ++wrong;
        }
    }
    return wrong;
}

class LargeMapDrawTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(stage.ok()) << stage.error();
        scene = stage.runScene();
    }

    // Draws one frame; the indices it submitted.
    int64_t frame() {
        Renderer* renderer = Director::getInstance()->getRenderer();
        renderer->clearDrawStats();
        stage.frame();
        return renderer->getDrawnVertices();
    }

    test::WindowStage stage{kWidth, kHeight};
    Scene* scene = nullptr;
};

TEST_F(LargeMapDrawTest, EachCornerAndTheMiddleShowTheirCells) {
    struct Place {
        const char* name;
        Vec2 position;
        float rotation;
    };
    const float far = -float(kSide * kTile);
    const Place places[] = {
        {"bottom left", Vec2(-5, 7), 0},
        {"top right", Vec2(far + kWidth - 3, far + kHeight + 11), 0},
        {"top left, half off screen", Vec2(40, far + kHeight - 9), 0},
        {"bottom right", Vec2(far + kWidth - 21, -13), 0},
        {"middle", Vec2(far / 2 + 17, far / 2 - 9), 0},
        // Turned: the window's corners fall in other cells than its edges.
        {"middle, turned", Vec2(0, 0), 30},
    };
    for (const bool fast : {false, true}) {
        Node* map = makeMap(fast);
        ASSERT_NE(map, nullptr);
        scene->addChild(map);
        for (const Place& place : places) {
            SCOPED_TRACE(std::string(place.name) + (fast ? " (fast layer)" : ""));
            map->setRotation(place.rotation);
            if (place.rotation != 0) {
                // The map's centre cell region turned about the window's centre.
                map->setAnchorPoint(Vec2(0.5f, 0.5f));
                map->setPosition(Vec2(kWidth / 2.0f, kHeight / 2.0f));
            } else {
                map->setAnchorPoint(Vec2::ZERO);
                map->setPosition(place.position);
            }
            frame();
            EXPECT_EQ(wrongPixels(stage, map), 0);
        }
        map->removeFromParent();
    }
}

TEST_F(LargeMapDrawTest, AFrameDrawsTheTilesOnScreenNotTheMap) {
    for (const bool fast : {false, true}) {
        SCOPED_TRACE(fast ? "fast layer" : "sprite-batch layer");
        Node* map = makeMap(fast);
        ASSERT_NE(map, nullptr);
        scene->addChild(map);
        map->setPosition(Vec2(-1000, -2000));
        const int64_t indices = frame();
        // 4 x 3 cells on screen, a few rows and columns more for large tiles.
        EXPECT_GT(indices, 0);
        EXPECT_LT(indices, 6 * 200);
        map->setPosition(Vec2(5000, 5000));  // nothing on screen
        EXPECT_EQ(frame(), 0);
        map->removeFromParent();
    }
}

// A tile taken out as a sprite may be moved anywhere: it is drawn wherever
// it is, although its cell is far off screen.
TEST_F(LargeMapDrawTest, ATileSpriteMovedOnScreenIsDrawn) {
    TMXTiledMap* map = TMXTiledMap::createWithXML(mapXml(), fixtures());
    ASSERT_NE(map, nullptr);
    scene->addChild(map);
    TMXLayer* layer = map->getLayer("l");
    ASSERT_NE(layer, nullptr);
    // The map's bottom right corner at (48, 0): the window's right half is empty.
    const float side = float(kSide * kTile);
    map->setPosition(Vec2(48 - side, 0));
    Sprite* tile = layer->getTileAt(Vec2(3, 0));  // the map's top left
    ASSERT_NE(tile, nullptr);
    tile->setPosition(Vec2(side + 8, 16));  // (56, 16) ... (88, 48) in the window
    frame();
    EXPECT_EQ(stage.pixel(72, 32), colourOf(gidAt(3, 0)));
    EXPECT_EQ(stage.pixel(90, 32), (test::RGBA{0, 0, 0, 255}));
    tile->setPosition(Vec2(-100, -100));
    frame();
    EXPECT_EQ(wrongPixels(stage, map), 0);
}

}  // namespace
}  // namespace ge
