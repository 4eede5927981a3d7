// The atlas node, the character-map label and the Director's statistics.
#include <gtest/gtest.h>

#include "EngineTest.h"
#include "FakeGLView.h"
#include "SheetsTestSupport.h"
#include "TestSupport.h"
#include "core/Data.h"
#include "core/Director.h"
#include "core/FileUtils.h"
#include "platform-linux/GLView.h"
#include "director/StatsGlyphs.h"
#include "renderer/Renderer.h"
#include "renderer/TextureAtlas.h"
#include "scene/AtlasNode.h"
#include "scene/Scene.h"
#include "text/LabelAtlas.h"

namespace ge {
namespace {

using AtlasNodeTest = test::GLTest;

// Checks how a texture is cut into tiles and how those tiles become quads, colours and pixels,
// first for AtlasNode, then for LabelAtlas and finally for the Director's statistics overlay. Most
// tests work on numbers read back from the node or its atlas, using small solid textures whose
// cell positions can be worked out by hand. The overlay test instead runs the main loop in its own
// GL context and counts bright pixels. Nodes made with new are released by the test that made
// them.
TEST_F(AtlasNodeTest, ItemsPerRowAndColumnAreIntegerParts) {
    Texture2D* texture = test::solidTexture(256, 128);
    auto* node = new AtlasNode();
    ASSERT_TRUE(node->initWithTexture(texture, 32, 32, 4));
    EXPECT_EQ(node->getItemsPerRow(), 8);
    EXPECT_EQ(node->getItemsPerColumn(), 4);
    node->release();
    node = new AtlasNode();
    // Tiles of 30 do not divide the texture evenly: 256 / 30 is 8.53 and 128 / 30 is 4.27. The
    // fractions are dropped, so a partial tile at the edge never counts as a cell.
    ASSERT_TRUE(node->initWithTexture(texture, 30, 30, 4));
    EXPECT_EQ(node->getItemsPerRow(), 8);
    EXPECT_EQ(node->getItemsPerColumn(), 4);
    node->release();
}

// Each refusal names its own cause: a good texture with unusable tiles is
// not reported as an invalid texture.
TEST_F(AtlasNodeTest, RefusalsSayWhatIsWrong) {
    Texture2D* texture = test::solidTexture(256, 128);
    // Each row spoils one argument and leaves the others usable, so the logged line can only come
    // from that argument. A single bad dimension is enough, as 0 x 30 and 8 x -2 show.
    const struct {
        Texture2D* texture;
        int tileWidth, tileHeight, items;
        const char* logged;
    } cases[] = {
        {nullptr, 30, 30, 4, "ge: Could not initialize AtlasNode. Invalid Texture."},
        {texture, 0, 0, 4, "ge: Could not initialize AtlasNode. Invalid tile size 0 x 0."},
        {texture, 0, 30, 4, "ge: Could not initialize AtlasNode. Invalid tile size 0 x 30."},
        {texture, 8, -2, 4, "ge: Could not initialize AtlasNode. Invalid tile size 8 x -2."},
        {texture, 8, 8, -1, "ge: Could not initialize AtlasNode. Invalid number of items to render: -1."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.logged);
        test::LogCapture log;
        auto* node = new AtlasNode();
        EXPECT_FALSE(node->initWithTexture(c.texture, c.tileWidth, c.tileHeight, c.items));
        // The whole log is compared, so a second message for the same refusal would fail too.
        EXPECT_EQ(log.lines(), (std::vector<std::string>{c.logged}));
        node->release();
    }
}

TEST_F(AtlasNodeTest, ColourFollowsTheTexturesAlphaKind) {
    auto* plain = new AtlasNode();
    ASSERT_TRUE(plain->initWithTexture(test::solidTexture(64, 64), 8, 8, 1));
    EXPECT_EQ(plain->getBlendFunc(), BlendFunc::ALPHA_NON_PREMULTIPLIED);
    // With straight alpha, opacity must leave the displayed colour alone. The half opacity is set
    // first so that a wrong scaling would show in the next check.
    plain->setOpacity(128);
    plain->setColor(Color3B(200, 100, 50));
    EXPECT_EQ(plain->getDisplayedColor(), Color3B(200, 100, 50));
    plain->release();

    Texture2D* premultiplied = test::fixtureTexture("sheet.png");
    ASSERT_NE(premultiplied, nullptr);
    // The second half is only meaningful if the loader marked this texture as premultiplied, so
    // that is confirmed before the node is built.
    ASSERT_TRUE(premultiplied->hasPremultipliedAlpha());
    auto* node = new AtlasNode();
    ASSERT_TRUE(node->initWithTexture(premultiplied, 8, 8, 1));
    EXPECT_EQ(node->getBlendFunc(), BlendFunc::ALPHA_PREMULTIPLIED);
    node->setOpacity(128);
    node->setColor(Color3B(200, 100, 50));
    // With premultiplied alpha the colour is scaled by opacity / 255: 200 * 128 / 255 is about
    // 100.4, giving 100, and likewise 100 gives 50 and 50 gives 25. getColor() must still return
    // the unscaled colour, or repeated opacity changes would darken it step by step.
    EXPECT_EQ(node->getDisplayedColor(), Color3B(100, 50, 25));
    EXPECT_EQ(node->getColor(), Color3B(200, 100, 50));
    node->release();
}

TEST_F(AtlasNodeTest, LabelCellsWrapAndSizeByBytes) {
    // 10 cells per row, 3 rows of 8 x 8 in an 80 x 24 texture.
    LabelAtlas* label = LabelAtlas::create();
    // Setting text this early must do no harm and leave no trace: the size checked below is that
    // of the two characters in "10".
    label->setString("ignored before initialisation");
    ASSERT_TRUE(label->initWithString("10", test::solidTexture(80, 24), 8, 8, '0'));
    TextureAtlas* atlas = label->getTextureAtlas();
    V3F_C4B_T2F_Quad* quads = atlas->getQuads();
    // A cell is the character less the first character, and u is its column times 8 / 80. '1' -
    // '0' is column 1, so u is 0.1.
    EXPECT_FLOAT_EQ(quads[0].tl.texCoords.u, 0.1f);  // cell 1
    EXPECT_FLOAT_EQ(quads[1].tl.texCoords.u, 0.0f);  // cell 0
    // The second quad spans x 8 to 16, directly after the first.
    EXPECT_FLOAT_EQ(quads[1].tr.vertices.x, 16.0f);
    EXPECT_EQ(label->getContentSize(), Size(16, 8));

    label->setString("G");  // 'G' - '0' = 23: row 2, column 3
    quads = atlas->getQuads();
    // Cell 23 with 10 cells per row is 2 * 10 + 3. Column 3 gives u = 24 / 80 = 0.3, and row 2
    // starts 16 pixels down the 24 high texture.
    EXPECT_FLOAT_EQ(quads[0].tl.texCoords.u, 0.3f);
    EXPECT_FLOAT_EQ(quads[0].tl.texCoords.v, 16.0f / 24.0f);
    label->setString("\xC3\xA9xyz");  // two bytes for one character
    // Length is counted in bytes: two for the accented letter and three for "xyz" make 5 quads and
    // a width of 5 * 8 = 40. The atlas has to have room for all of them, though the label began
    // with two characters.
    EXPECT_EQ(label->getQuadsToDraw(), 5);
    EXPECT_GE(atlas->getCapacity(), 5);
    EXPECT_EQ(label->getContentSize(), Size(40, 8));
}

// A label from a character-map file is made only when the file gives whole
// item sizes an int holds and a byte as the first character; otherwise it
// is refused with a line (and no label), never built from a wrapped value.
TEST_F(AtlasNodeTest, ACharacterMapFileOutOfRangeMakesNoLabel) {
    test::TempDir dir;
    const Data image = FileUtils::getInstance()->getDataFromFile(std::string(GE_TEST_FIXTURES) + "/bmfont/digits.png");
    ASSERT_FALSE(image.isNull());
    // The image is placed beside the plists, which name it without a folder. With a usable image
    // present, the refusals come from the numbers under test.
    dir.write("digits.png", std::string(reinterpret_cast<const char*>(image.getBytes()), size_t(image.getSize())));
    auto plist = [&](const std::string& name, const char* width, const char* height, const char* first) {
        return dir.write(name, std::string("<?xml version=\"1.0\"?><plist version=\"1.0\"><dict>"
                                           "<key>textureFilename</key><string>digits.png</string>"
                                           "<key>itemWidth</key><integer>") + width +
                                   "</integer><key>itemHeight</key><integer>" + height +
                                   "</integer><key>firstChar</key><integer>" + first + "</integer></dict></plist>");
    };
    // Each plist is paired with a part of the line it must log. The size cases keep the first
    // character within a byte and the character cases keep usable sizes, so one cause is tested at
    // a time. Taken modulo 256, -2147483647 would become 1 and 256 would become 0, both plausible
    // characters, hence the check on the full value. A missing file yields sizes of 0 and is
    // refused as such.
    const std::pair<std::string, const char*> refused[] = {
        {plist("zero.plist", "0", "32", "48"), "items of 0 x 32 points"},
        {plist("negative.plist", "-2147483647", "1", "255"), "items of -2.14748e+09 x 1 points"},
        {plist("huge.plist", "2147483647", "2147483647", "48"), "items of 2.14748e+09 x 2.14748e+09 points"},
        {plist("low.plist", "16", "32", "-2147483647"), "the first character -2147483647, not a byte"},
        {plist("high.plist", "16", "32", "256"), "the first character 256, not a byte"},
        {dir.str() + "/missing.plist", "items of 0 x 0 points"},
    };
    for (const auto& [file, line] : refused) {
        SCOPED_TRACE(file);
        test::LogCapture log;
        EXPECT_EQ(LabelAtlas::create("0123", file), nullptr);
        EXPECT_TRUE(log.contains(line));
    }
    // The same template with values in range must work, which shows that the refusals are not
    // caused by the plist layout. Two items of 16 x 32 make 32 x 32.
    LabelAtlas* label = LabelAtlas::create("10", plist("good.plist", "16", "32", "48"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getQuadsToDraw(), 2);
    EXPECT_EQ(label->getContentSize(), Size(32, 32));
}

// Only the first character's low byte counts, whatever its value.
TEST_F(AtlasNodeTest, AnyFirstCharacterSelectsCellsModulo256) {
    // Unlike a character-map file, a direct initWithString call accepts a first character outside
    // the byte range.
    LabelAtlas* label = LabelAtlas::create();
    // 10 cells per row of 8 x 8 in an 80 x 80 texture: '0' (48) less
    // -2147483647 is 47 modulo 256, row 4, column 7.
    ASSERT_TRUE(label->initWithString("0", test::solidTexture(80, 80), 8, 8, -2147483647));
    const V3F_C4B_T2F_Quad& quad = label->getTextureAtlas()->getQuads()[0];
    // Column 7 gives u = 56 / 80 and row 4 gives v = 32 / 80.
    EXPECT_FLOAT_EQ(quad.tl.texCoords.u, 0.7f);
    EXPECT_FLOAT_EQ(quad.tl.texCoords.v, 0.4f);
}

TEST_F(AtlasNodeTest, ALabelLongerThanTheRenderBufferDraws) {
    test::GLTestContext big(128, 16);
    // Each '0' is cell 0, so all 700 quads use the same tile.
    std::string text(700, '0');
    LabelAtlas* label = LabelAtlas::create();
    ASSERT_TRUE(label->initWithString(text, test::solidTexture(8, 8, 0, 255, 0), 1, 1, '0'));
    EXPECT_EQ(label->getQuadsToDraw(), 700);
}

// Counts the pixels with red, green and blue all above 128; a channel of exactly 128 does not
// count. x1 and y1 are exclusive, so adjoining bands share no pixels and an empty range gives 0.
int litPixels(const test::GLTestContext& gl, int x0, int y0, int x1, int y1) {
    int lit = 0;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            const test::RGBA p = gl.pixel(x, y);
            if (p[0] > 128 && p[1] > 128 && p[2] > 128) ++lit;
        }
    }
    return lit;
}

// The overlay's labels are made when it is first shown; until then its texture is not loaded.
TEST(DirectorStats, TheOverlayDrawsItsThreeLabelsOnceShown) {
    EXPECT_GT(fpsImageLength(), 100u);
    test::GLTestContext gl(200, 100);
    ASSERT_TRUE(gl.ok()) << gl.error();
    Director* director = Director::getInstance();
    director->setOpenGLView(test::FakeGLView::create(200, 100));  // draws into the test's context
    director->setProjection(Director::PROJECTION_2D);
    int64_t now = 0;
    // Time moves on by 16667 microseconds at each reading, about a sixtieth of a second, so the
    // displayed rate does not depend on the machine's speed. The lambda refers to the local now,
    // which must outlive its use by the Director.
    director->setFrameClock([&now](int64_t* microseconds) {
        now += 16667;
        *microseconds = now;
        return true;
    });
    director->runWithScene(Scene::create());

    // The hidden state has to be checked before the overlay is ever shown. Afterwards its texture
    // may be loaded, and the key lookup would prove nothing.
    director->setDisplayStats(false);
    for (int i = 0; i < 3; ++i) director->mainLoop();
    EXPECT_EQ(litPixels(gl, 0, 0, 200, 100), 0);
    EXPECT_EQ(director->getTextureCache()->getTextureForKey("/ge_fps_images"), nullptr);

    director->setDisplayStats(true);
    for (int i = 0; i < 12; ++i) director->mainLoop();
    // Frame rate at y 0, draw calls at 22 and vertices at 44, 32 high each;
    // glyphs sit in the middle of their cells.
    EXPECT_GT(litPixels(gl, 0, 9, 200, 22), 20) << "frame rate";
    EXPECT_GT(litPixels(gl, 0, 31, 200, 44), 20) << "draw calls";
    EXPECT_GT(litPixels(gl, 0, 53, 200, 66), 20) << "vertices";
    // The top label ends at 44 + 32 = 76, so rows from 80 up must stay dark. Otherwise a fully
    // bright screen would satisfy the three checks above.
    EXPECT_EQ(litPixels(gl, 0, 80, 200, 100), 0);
    EXPECT_GE(director->getRenderer()->getDrawnBatches(), 1);
    // The reset runs while the GL context and the clock's variable still exist, since both are
    // locals of this test.
    test::resetEngine();
}

}  // namespace
}  // namespace ge
