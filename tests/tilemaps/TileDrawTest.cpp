// How both kinds of tile layer draw: the cheaper program and blending chosen
// only where they give the same pixels, clear texels of a sheet showing what
// lies behind, edits made after scrolling showing in the next frame, and the
// window's colour clear left out only while a layer covers all of it.
#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "WindowStage.h"
#include "core/Director.h"
#include "platform-linux/DepthBufferUse.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"
#include "scene/Layer.h"
#include "scene/Scene.h"
#include "scene/Sprite.h"
#include "tilemaps/FastTMXLayer.h"
#include "tilemaps/FastTMXTiledMap.h"
#include "tilemaps/TMXCommon.h"
#include "tilemaps/TMXLayer.h"
#include "tilemaps/TMXTiledMap.h"

namespace ge {
namespace {

std::string fixtures() { return std::string(GE_TEST_FIXTURES) + "/tilemaps/"; }

const test::RGBA kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255}, kBlue{0, 0, 255, 255}, kWhite{255, 255, 255, 255},
    kBlack{0, 0, 0, 255};

// An orthogonal layer "l" of 32-pixel tiles over `sheet`.
std::string mapXml(const std::string& sheet, int width, int height, const std::vector<uint32_t>& gids) {
    std::string text = "<map version=\"1.0\" orientation=\"orthogonal\" width=\"" + std::to_string(width) +
                       "\" height=\"" + std::to_string(height) +
                       "\" tilewidth=\"32\" tileheight=\"32\"><tileset firstgid=\"1\" name=\"t\" tilewidth=\"32\" "
                       "tileheight=\"32\"><image source=\"" + sheet + "\"/></tileset><layer name=\"l\" width=\"" +
                       std::to_string(width) + "\" height=\"" + std::to_string(height) + "\"><data>";
    for (uint32_t gid : gids) text += "<tile gid=\"" + std::to_string(gid) + "\"/>";
    return text + "</data></layer></map>";
}

Node* makeMap(bool fast, const std::string& xml) {
    return fast ? static_cast<Node*>(experimental::TMXTiledMap::createWithXML(xml, fixtures()))
                : static_cast<Node*>(TMXTiledMap::createWithXML(xml, fixtures()));
}

// The two layer kinds behind one set of calls.
struct AnyLayer {
    TMXLayer* batch = nullptr;
    experimental::TMXLayer* fast = nullptr;

    static AnyLayer of(Node* map) {
        AnyLayer layer;
        if (auto* fastMap = dynamic_cast<experimental::TMXTiledMap*>(map)) {
            layer.fast = fastMap->getLayer("l");
        } else if (auto* batchMap = dynamic_cast<TMXTiledMap*>(map)) {
            layer.batch = batchMap->getLayer("l");
        }
        return layer;
    }
    bool ok() const { return batch || fast; }
    void setTileGID(uint32_t gid, const Vec2& cell) { batch ? batch->setTileGID(gid, cell) : fast->setTileGID(gid, cell); }
    void removeTileAt(const Vec2& cell) { batch ? batch->removeTileAt(cell) : fast->removeTileAt(cell); }
    Sprite* getTileAt(const Vec2& cell) { return batch ? batch->getTileAt(cell) : fast->getTileAt(cell); }
};

TEST(TileLook, CheaperProgramAndNoBlendingOnlyWhereThePixelsStayTheSame) {
    test::WindowStage stage(32, 32);
    ASSERT_TRUE(stage.ok()) << stage.error();
    TextureCache* cache = Director::getInstance()->getTextureCache();
    Texture2D* opaque = cache->addImage(fixtures() + "tiles.png");
    Texture2D* holes = cache->addImage(fixtures() + "holes.png");
    ASSERT_TRUE(opaque && holes);
    ASSERT_TRUE(opaque->isOpaque());
    ASSERT_FALSE(holes->isOpaque());
    GLProgramCache* programs = GLProgramCache::getInstance();
    GLProgram* colour = programs->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR);
    GLProgram* textureOnly = programs->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE);
    GLProgram* alphaTest = programs->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST);
    ASSERT_TRUE(colour && textureOnly && alphaTest);

    const BlendFunc premultiplied = BlendFunc::ALPHA_PREMULTIPLIED, straight = BlendFunc::ALPHA_NON_PREMULTIPLIED;
    struct Case {
        const char* name;
        GLProgram* program;
        BlendFunc blend;
        Texture2D* texture;
        bool plainQuads;
        GLProgram* wantProgram;
        BlendFunc wantBlend;
    };
    const Case cases[] = {
        {"plain, opaque sheet", colour, premultiplied, opaque, true, textureOnly, BlendFunc::DISABLE},
        {"plain, opaque sheet, straight alpha", colour, straight, opaque, true, textureOnly, BlendFunc::DISABLE},
        {"plain, clear texels", colour, premultiplied, holes, true, textureOnly, premultiplied},
        {"additive blending kept", colour, BlendFunc::ADDITIVE, opaque, true, textureOnly, BlendFunc::ADDITIVE},
        {"tinted or translucent quads", colour, premultiplied, opaque, false, colour, premultiplied},
        {"alpha-test program kept", alphaTest, premultiplied, opaque, true, alphaTest, premultiplied},
        {"no program", nullptr, premultiplied, opaque, true, nullptr, premultiplied},
        {"no texture", colour, premultiplied, nullptr, true, colour, premultiplied},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const tmx::TileLook look = tmx::tileLook(c.program, c.blend, c.texture, c.plainQuads);
        EXPECT_EQ(look.program, c.wantProgram);
        EXPECT_TRUE(look.blend == c.wantBlend);
    }
}

class TileDrawTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override { ASSERT_TRUE(stage.ok()) << stage.error(); }
    test::WindowStage stage{96, 64};
};

// holes.png: GID 1 is red on its left half and clear on its right; GID 2 is
// green. The clear texels show the blue layer behind the map.
TEST_P(TileDrawTest, ClearTexelsOfTheSheetShowWhatIsBehind) {
    Scene* scene = stage.runScene();
    scene->addChild(LayerColor::create(Color4B(0, 0, 255, 255)));
    Node* map = makeMap(GetParam(), mapXml("holes.png", 2, 1, {1, 2}));
    ASSERT_NE(map, nullptr);
    scene->addChild(map);
    stage.frame();
    EXPECT_EQ(stage.pixel(8, 16), kRed);
    EXPECT_EQ(stage.pixel(24, 16), kBlue);
    EXPECT_EQ(stage.pixel(48, 16), kGreen);
    EXPECT_EQ(stage.pixel(80, 16), kBlue);
}

// tiles.png: GIDs 1-4 are red, green, blue and white.
test::RGBA colourOf(uint32_t gid) {
    const test::RGBA colours[] = {kBlack, kRed, kGreen, kBlue, kWhite};
    return gid <= 4 ? colours[gid] : kBlack;
}

// Scrolling within the same cells changes only the transform; a change to
// the tiles must still show in the next frame, everywhere in the window,
// and then move with the map.
TEST_P(TileDrawTest, EditsAfterScrollingShowInTheNextFrame) {
    constexpr int kSide = 20;
    std::vector<uint32_t> gids;
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) gids.push_back(uint32_t((x + 2 * y) % 4 + 1));
    }
    Scene* scene = stage.runScene();
    Node* map = makeMap(GetParam(), mapXml("tiles.png", kSide, kSide, gids));
    ASSERT_NE(map, nullptr);
    scene->addChild(map);
    AnyLayer layer = AnyLayer::of(map);
    ASSERT_TRUE(layer.ok());
    const Vec2 tinted(7, 9);
    bool tintShown = false;
    // Window pixels that do not show their cell's colour in the model
    // (pixels within a pixel of a tile edge are not judged).
    auto wrongPixels = [&]() {
        const Vec2 origin = map->getPosition();
        int wrong = 0;
        for (int sy = 0; sy < 64; ++sy) {
            for (int sx = 0; sx < 96; ++sx) {
                const int px = sx - int(origin.x), py = sy - int(origin.y);
                if (px % 32 == 0 || px % 32 == 31 || py % 32 == 0 || py % 32 == 31) continue;
                const int x = px / 32, y = kSide - 1 - py / 32;
                test::RGBA want = colourOf(gids[size_t(y * kSide + x)]);
                if (tintShown && x == int(tinted.x) && y == int(tinted.y)) want = test::RGBA{255, 0, 255, 255};
                if (stage.pixel(sx, sy) != want) ++wrong;
            }
        }
        return wrong;
    };
    auto edit = [&](uint32_t gid, int x, int y) {
        gids[size_t(y * kSide + x)] = gid;
        if (gid == 0) {
            layer.removeTileAt(Vec2(float(x), float(y)));
        } else {
            layer.setTileGID(gid, Vec2(float(x), float(y)));
        }
    };
    const Vec2 start(-200, -300);
    for (const Vec2& step : {Vec2(0, 0), Vec2(-3, -2), Vec2(-5, -4)}) {
        map->setPosition(start + step);
        stage.frame();
        EXPECT_EQ(wrongPixels(), 0);
    }
    // Cells (6 ... 8, 8 ... 10) lie in the window from here on.
    edit(4, 7, 9);
    edit(0, 8, 9);
    stage.frame();
    EXPECT_EQ(wrongPixels(), 0);

    // A tile taken out as a sprite and tinted: white x magenta.
    Sprite* tile = layer.getTileAt(tinted);
    ASSERT_NE(tile, nullptr);
    tile->setColor(Color3B(255, 0, 255));
    tintShown = true;
    map->setPosition(start + Vec2(-7, -5));
    stage.frame();
    EXPECT_EQ(wrongPixels(), 0);

    edit(1, 8, 9);
    edit(0, 6, 10);
    map->setPosition(start + Vec2(-8, -5));
    stage.frame();
    EXPECT_EQ(wrongPixels(), 0);

    // Cells far from the window, edited, then scrolled into it.
    edit(4, 1, 2);
    edit(0, 2, 2);
    edit(3, 3, 1);
    stage.frame();
    EXPECT_EQ(wrongPixels(), 0);
    map->setPosition(Vec2(-40, -530));
    stage.frame();
    EXPECT_EQ(wrongPixels(), 0);
}

// A 20 x 20 map of tiles.png whose cell (x, y) shows GID (x + 2 y) % 4 + 1.
class CoveringMap {
public:
    static constexpr int kSide = 20;
    static std::vector<uint32_t> gids() {
        std::vector<uint32_t> result;
        for (int y = 0; y < kSide; ++y) {
            for (int x = 0; x < kSide; ++x) result.push_back(uint32_t((x + 2 * y) % 4 + 1));
        }
        return result;
    }
};

// Drawing only changes, a frame whose first command is a layer covering the
// window is not cleared first: every pixel still shows its cell's tile, as
// the map scrolls and turns.
TEST_P(TileDrawTest, ALayerCoveringTheWindowSkipsTheClearAndShowsEveryTile) {
    Renderer* renderer = stage.director->getRenderer();
    renderer->setDrawingOnlyChanges(true);
    const std::vector<uint32_t> gids = CoveringMap::gids();
    Scene* scene = stage.runScene();
    Node* map = makeMap(GetParam(), mapXml("tiles.png", CoveringMap::kSide, CoveringMap::kSide, gids));
    ASSERT_NE(map, nullptr);
    scene->addChild(map);
    for (const Vec2& position : {Vec2(-200, -300), Vec2(-203, -302), Vec2(-237, -331)}) {
        SCOPED_TRACE(position.x);
        map->setPosition(position);
        const int64_t skipped = renderer->getColourClearsSkipped();
        stage.frame();
        EXPECT_EQ(renderer->getColourClearsSkipped(), skipped + 1);
        int wrong = 0;
        for (int sy = 0; sy < 64; ++sy) {
            for (int sx = 0; sx < 96; ++sx) {
                const int px = sx - int(position.x), py = sy - int(position.y);
                // Pixels within a pixel of a tile edge are not judged.
                if (px % 32 == 0 || px % 32 == 31 || py % 32 == 0 || py % 32 == 31) continue;
                const int x = px / 32, y = CoveringMap::kSide - 1 - py / 32;
                if (stage.pixel(sx, sy) != colourOf(gids[size_t(y * CoveringMap::kSide + x)])) ++wrong;
            }
        }
        EXPECT_EQ(wrong, 0);
    }
    // Turned, the map still covers the window: no pixel keeps the clear colour.
    map->setPosition(-200, -300);
    map->setRotation(7.0f);
    const int64_t skipped = renderer->getColourClearsSkipped();
    stage.frame();
    EXPECT_EQ(renderer->getColourClearsSkipped(), skipped + 1);
    for (int sy = 0; sy < 64; ++sy) {
        for (int sx = 0; sx < 96; ++sx) {
            const test::RGBA pixel = stage.pixel(sx, sy);
            ASSERT_TRUE(pixel == kRed || pixel == kGreen || pixel == kBlue || pixel == kWhite)
                << sx << "," << sy;
        }
    }
}

// Each frame here follows one where the map covered the window, so a pixel
// the new frame leaves undrawn would still show a tile had the clear been
// skipped: it must show the clear colour.
TEST_P(TileDrawTest, TheClearStaysWhereAPixelMightBeLeftUndrawn) {
    const test::RGBA clearColour{51, 102, 153, 255};
    struct Case {
        const char* name;
        std::function<void(Node* scene, Node*& map, AnyLayer layer)> change;
        int x, y;  // a pixel that must show the clear colour
    };
    const Vec2 covering(-200, -300);
    const Case cases[] = {
        {"a cell in view without a tile",
         // Cell (7, 9) spans window pixels 24 ... 55 across, 20 ... 51 up.
         [](Node*, Node*&, AnyLayer layer) { layer.removeTileAt(Vec2(7, 9)); }, 40, 36},
        {"the window reaching past the map's edge",
         [](Node*, Node*& map, AnyLayer) { map->setPosition(-(CoveringMap::kSide * 32 - 80), -300); }, 90, 30},
        {"a sheet with clear texels",
         [](Node* scene, Node*& map, AnyLayer) {
             map->removeFromParent();
             map = makeMap(GetParam(), mapXml("holes.png", CoveringMap::kSide, CoveringMap::kSide,
                                              std::vector<uint32_t>(CoveringMap::kSide * CoveringMap::kSide, 1)));
             map->setPosition(-200, -300);
             scene->addChild(map);
         },
         // A column of cells starts at x = 24: the clear half of GID 1 is
         // its right half.
         48, 30},
        {"a viewport narrower than the window", [](Node*, Node*&, AnyLayer) { glViewport(0, 0, 48, 64); }, 80, 30},
        {"the stencil test on",
         [](Node*, Node*&, AnyLayer) {
             depthbuffer::ensureStorage();  // the window's stencil buffer is made on first use
             glEnable(GL_STENCIL_TEST);
             glStencilFunc(GL_NEVER, 0, 0xff);
         },
         30, 30},
    };
    Renderer* renderer = stage.director->getRenderer();
    renderer->setDrawingOnlyChanges(true);
    glClearColor(51 / 255.0f, 102 / 255.0f, 153 / 255.0f, 1.0f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene* scene = stage.runScene();
        Node* map = makeMap(GetParam(), mapXml("tiles.png", CoveringMap::kSide, CoveringMap::kSide,
                                               CoveringMap::gids()));
        ASSERT_NE(map, nullptr);
        map->setPosition(covering);
        scene->addChild(map);
        const int64_t skipped = renderer->getColourClearsSkipped();
        stage.frame();
        ASSERT_EQ(renderer->getColourClearsSkipped(), skipped + 1);
        ASSERT_NE(stage.pixel(c.x, c.y), clearColour);

        c.change(scene, map, AnyLayer::of(map));
        stage.frame();
        EXPECT_EQ(stage.pixel(c.x, c.y), clearColour);
        EXPECT_EQ(renderer->getColourClearsSkipped(), skipped + 1);
        glDisable(GL_STENCIL_TEST);
        glViewport(0, 0, 96, 64);
    }
}

INSTANTIATE_TEST_SUITE_P(BothKinds, TileDrawTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("FastMap") : std::string("SpriteBatchMap");
                         });

}  // namespace
}  // namespace ge
