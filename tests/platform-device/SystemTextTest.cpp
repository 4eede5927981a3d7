// System-font text bitmaps: sizes, boxes, alignment, stroke, fallback fonts
// and refused input. Glyph shapes are FreeType's; the checks look at where
// the ink lands, not at its pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "TestSupport.h"
#include "core/EngineSettings.h"
#include "core/Log.h"
#include "platform-linux/Device.h"
#include "platform-linux/SystemTextRenderer.h"
#include "core/FontDefinition.h"

namespace {

using ge::Device;
using TextAlign = ge::Device::TextAlign;

// What one render() call returned. Pixels are four bytes each, with alpha last, in rows without
// padding, and row 0 is the top one. `data` is null when the text was refused.
struct Bitmap {
    ge::Data data;
    int width = 0;
    int height = 0;
    bool premultiplied = false;

    // Pixel (3, 2) of a bitmap 10 wide starts at byte (2 * 10 + 3) * 4 = 92. Nothing is checked,
    // so the caller keeps x and y inside the bitmap.
    const unsigned char* pixel(int x, int y) const { return data.getBytes() + (y * width + x) * 4; }
};

// The smallest box around the inked pixels, with all four edges inclusive. It starts inside out,
// so the first inked pixel sets every edge through min and max, and `right` stays -1 if there is
// none.
struct InkBox {
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
    bool empty() const { return right < 0; }
    // The + 1 is there because `right` is itself an inked column: ink from 90 to 109 has its
    // centre at 100.
    double centreX() const { return (left + right + 1) / 2.0; }
};

// A width or height of 0 leaves that side unboxed, so it follows the text.
ge::FontDefinition definition(int size, float width = 0, float height = 0) {
    ge::FontDefinition font;
    font._fontName = "DejaVu Sans";
    font._fontSize = size;
    font._dimensions = ge::Size(width, height);
    return font;
}

// The size and the premultiplied flag come back through references into the bitmap. Refused text
// is not reported here: callers look at data.isNull().
Bitmap render(const char* text, const ge::FontDefinition& font, TextAlign align = TextAlign::CENTER) {
    Bitmap bitmap;
    bitmap.data = Device::getTextureDataForText(text, font, align, bitmap.width, bitmap.height, bitmap.premultiplied);
    return bitmap;
}

InkBox inkOf(const Bitmap& bitmap) {
    InkBox box;
    for (int y = 0; y < bitmap.height; ++y) {
        for (int x = 0; x < bitmap.width; ++x) {
            // Any alpha above 0 counts as ink, so the faint antialiased rim of a glyph belongs to
            // the box too.
            if (bitmap.pixel(x, y)[3] == 0) continue;
            box.left = std::min(box.left, x);
            box.right = std::max(box.right, x);
            box.top = std::min(box.top, y);
            box.bottom = std::max(box.bottom, y);
        }
    }
    return box;
}

// The height of one line as the renderer itself measures it. The tests compare with this instead
// of fixed numbers, which would depend on the installed font's metrics.
int lineHeightOf(int size) {
    ge::systemtext::TextStyle style;
    style.fontName = "DejaVu Sans";
    style.fontSize = size;
    int width = 0, height = 0;
    // EXPECT and not ASSERT, because ASSERT cannot be used in a function that returns a value.
    EXPECT_TRUE(ge::systemtext::measureText("Hg", style, &width, &height));
    return height;
}

class SystemTextTest : public ::testing::Test {
protected:
    void SetUp() override { ge::setLogToStdout(false); }
    void TearDown() override { ge::setLogToStdout(true); }
};

TEST_F(SystemTextTest, AnUnboxedTextIsExactlyAsLargeAsItsMeasure) {
    ge::systemtext::TextStyle style;
    style.fontName = "DejaVu Sans";
    style.fontSize = 24;
    int width = 0, height = 0;
    ASSERT_TRUE(ge::systemtext::measureText("Hello", style, &width, &height));

    Bitmap bitmap = render("Hello", definition(24));
    ASSERT_FALSE(bitmap.data.isNull());
    EXPECT_EQ(bitmap.width, width);
    EXPECT_EQ(bitmap.height, height);
    // Widened before multiplying, so the byte count is not worked out in int.
    EXPECT_EQ(bitmap.data.getSize(), static_cast<ssize_t>(width) * height * 4);
    EXPECT_TRUE(bitmap.premultiplied);
    // Guards against both sides agreeing on a useless size, such as 0 by 0.
    EXPECT_GT(width, 40);
    EXPECT_FALSE(inkOf(bitmap).empty());
}

TEST_F(SystemTextTest, FillColourIsPremultipliedIntoTheBitmap) {
    ge::FontDefinition font = definition(40);
    font._fontFillColor = ge::Color3B(255, 128, 0);
    Bitmap bitmap = render("I", font);
    ASSERT_FALSE(bitmap.data.isNull());
    bool solid = false;
    for (int y = 0; y < bitmap.height; ++y) {
        for (int x = 0; x < bitmap.width; ++x) {
            const unsigned char* p = bitmap.pixel(x, y);
            // In premultiplied pixels no colour may exceed its alpha: at half coverage the red 255
            // becomes about 128 and the green 128 about 64. Blue is 0 in the fill and so stays 0
            // at any coverage.
            ASSERT_LE(p[0], p[3]);
            ASSERT_LE(p[1], p[3]);
            ASSERT_EQ(p[2], 0);
            // Only at full alpha does the fill colour appear unscaled. `solid` makes sure that at
            // least one such pixel was met, since otherwise these two checks would never have run.
            if (p[3] == 255) {
                solid = true;
                EXPECT_EQ(p[0], 255);
                EXPECT_EQ(p[1], 128);
            }
        }
    }
    EXPECT_TRUE(solid);
}

TEST_F(SystemTextTest, ABoxPlacesOneLineByTheVerticalAlignment) {
    const int line = lineHeightOf(20);
    struct Case {
        TextAlign align;
        int boxTop;  // where the line box starts
    };
    const Case cases[] = {
        {TextAlign::TOP, 0},
        {TextAlign::CENTER, (100 - line) / 2},
        {TextAlign::BOTTOM, 100 - line},
    };
    for (const Case& c : cases) {
        Bitmap bitmap = render("Hello", definition(20, 200, 100), c.align);
        ASSERT_EQ(bitmap.width, 200);
        ASSERT_EQ(bitmap.height, 100);
        InkBox ink = inkOf(bitmap);
        ASSERT_FALSE(ink.empty());
        // Ink seldom fills its line box, so it is only required to stay inside it, not to touch
        // its edges.
        EXPECT_GE(ink.top, c.boxTop) << static_cast<int>(c.align);
        EXPECT_LE(ink.bottom, c.boxTop + line) << static_cast<int>(c.align);
    }
    // Centred: the ink sits around the middle row.
    InkBox centred = inkOf(render("Hello", definition(20, 200, 100), TextAlign::CENTER));
    EXPECT_GT(centred.top, 30);
    EXPECT_LT(centred.bottom, 70);
}

TEST_F(SystemTextTest, ABoxPlacesTheLineByTheHorizontalAlignment) {
    InkBox left = inkOf(render("Hello", definition(20, 200, 100), TextAlign::LEFT));
    InkBox right = inkOf(render("Hello", definition(20, 200, 100), TextAlign::RIGHT));
    InkBox centre = inkOf(render("Hello", definition(20, 200, 100), TextAlign::CENTER));
    // An empty box has 1 << 30 and -1 as its edges, which would make the comparisons below
    // meaningless.
    ASSERT_FALSE(left.empty() || right.empty() || centre.empty());
    EXPECT_LT(left.left, 5);
    // The last column is 199, so this allows a gap of at most four columns at the right, just as
    // the check above allows four at the left.
    EXPECT_GT(right.right, 194);
    EXPECT_NEAR(centre.centreX(), 100.0, 3.0);
}

TEST_F(SystemTextTest, LongTextWrapsAtSpacesWithinTheBoxWidth) {
    const int line = lineHeightOf(16);
    // The width is fixed at 80 and the height is left open, so the bitmap grows by a line for each
    // wrap.
    Bitmap bitmap = render("wrap these words please", definition(16, 80, 0), TextAlign::LEFT);
    ASSERT_FALSE(bitmap.data.isNull());
    EXPECT_EQ(bitmap.width, 80);
    EXPECT_GE(bitmap.height, 3 * line);
    EXPECT_LT(inkOf(bitmap).right, 80);

    // Line breaks in the text start new lines.
    EXPECT_EQ(render("one\ntwo\nthree", definition(16)).height, lineHeightOf(16) * 3);
}

TEST_F(SystemTextTest, AStrokeGrowsTheBitmapOnEverySide) {
    ge::FontDefinition plainFont = definition(24);
    Bitmap plain = render("Ab", plainFont);
    // Copied from the plain font, so both renders share text, font and size, and the difference in
    // size comes from the stroke.
    ge::FontDefinition strokedFont = plainFont;
    strokedFont._stroke._strokeEnabled = true;
    strokedFont._stroke._strokeSize = 1.5f;
    strokedFont._stroke._strokeColor = ge::Color3B(255, 0, 0);
    strokedFont._fontFillColor = ge::Color3B(0, 0, 255);
    Bitmap stroked = render("Ab", strokedFont);
    ASSERT_FALSE(plain.data.isNull());
    ASSERT_FALSE(stroked.data.isNull());
    // The stroke of 1.5 takes two whole pixels on each side, hence 4 more in both directions.
    EXPECT_EQ(stroked.width, plain.width + 4);
    EXPECT_EQ(stroked.height, plain.height + 4);

    // The stroke's colour shows around the fill.
    bool strokeInk = false, fillInk = false;
    for (int y = 0; y < stroked.height; ++y) {
        for (int x = 0; x < stroked.width; ++x) {
            const unsigned char* p = stroked.pixel(x, y);
            // Nearly opaque and clearly red is stroke, nearly opaque and clearly blue is fill.
            // Blended pixels where the two meet count as neither.
            if (p[3] > 200 && p[0] > 200 && p[2] < 60) strokeInk = true;
            if (p[3] > 200 && p[2] > 200 && p[0] < 60) fillInk = true;
        }
    }
    EXPECT_TRUE(strokeInk);
    EXPECT_TRUE(fillInk);
}

// DejaVu Sans has no Chinese glyphs, so this needs another font on the system that does.
TEST_F(SystemTextTest, ChineseTextFindsAFontThatHasIt) {
    Bitmap bitmap = render("中文测试", definition(24));
    ASSERT_FALSE(bitmap.data.isNull());
    InkBox ink = inkOf(bitmap);
    ASSERT_FALSE(ink.empty());
    // Four full-width characters.
    EXPECT_GE(bitmap.width, 4 * 20);
    // Three characters of at least 20 pixels plus some of the fourth. At size 24 a full-width
    // character is about 24 wide, which leaves some slack.
    EXPECT_GT(ink.right - ink.left, 3 * 20);
}

TEST_F(SystemTextTest, FontNamesLoseTheirFolderAndExtension) {
    // The reference for the fallback checks below. It must not be empty, or two failed lookups
    // would count as a match.
    const std::string sans = ge::systemtext::resolveFontFile("DejaVu Sans");
    ASSERT_FALSE(sans.empty());
    // Only after "fonts/" and ".ttf" are dropped does the name match an installed family, whose
    // file is then found.
    EXPECT_NE(ge::systemtext::resolveFontFile("fonts/DejaVu Serif.ttf").find("DejaVuSerif"), std::string::npos);
    // A family that is not installed falls back to the system font.
    EXPECT_EQ(ge::systemtext::resolveFontFile("fonts/Marker Felt.ttf"), sans);
    EXPECT_EQ(ge::systemtext::resolveFontFile(""), sans);
}

TEST_F(SystemTextTest, RefusesWhatCannotBeDrawn) {
    ge::test::LogCapture log;
    EXPECT_TRUE(render(nullptr, definition(20)).data.isNull());
    EXPECT_TRUE(render("", definition(20)).data.isNull());
    EXPECT_TRUE(render("size", definition(0)).data.isNull());
    // The bytes 0xff and 0xfe never occur in valid UTF-8.
    EXPECT_TRUE(render("\xff\xfe bad", definition(20)).data.isNull());

    // Larger than any texture: refused before anything is allocated.
    Bitmap wide = render("wide", definition(20, 20000, 10));
    EXPECT_TRUE(wide.data.isNull());
    EXPECT_TRUE(log.contains("exceeds the maximum texture size"));
    ge::FontDefinition stroked = definition(20);
    stroked._stroke._strokeEnabled = true;
    // The text is short and unboxed, so the stroke alone makes the bitmap too large: it would add
    // about two billion pixels to each side.
    stroked._stroke._strokeSize = 1e9f;
    EXPECT_TRUE(render("stroke", stroked).data.isNull());
}

TEST_F(SystemTextTest, ABitmapPastTheTextureByteLimitIsRefusedBeforeItIsDrawn) {
    // Each side within the maximum texture size, the whole past what a
    // texture may upload: refused with one line, nothing allocated.
    {
        ge::test::LogCapture log;
        // 16000 × 16000 × 4 = 1024000000 bytes, the figure the log line has to give.
        Bitmap huge = render("big", definition(20, 16000, 16000));
        EXPECT_TRUE(huge.data.isNull());
        EXPECT_TRUE(log.contains("a 16000 x 16000 text bitmap needs 1024000000 bytes, more than the limit of"));
    }
    // The same setting as every texture upload ("image.maxDecodedBytes").
    auto& settings = ge::EngineSettings::getInstance();
    // The settings are shared by the whole process, so the old limit is kept and put back at the
    // end.
    const std::string saved = settings.getString(ge::EngineSettings::kMaxImageBytes);
    settings.setString(ge::EngineSettings::kMaxImageBytes, "1048576");
    struct Case {
        float width, height;
        bool drawn;
    };
    // The limit is inclusive: 512 × 512 × 4 is exactly 1048576 and is drawn, while one more row
    // makes 1050624 and is refused. 1024 × 256 has the same area in another shape, and 2000 × 200
    // needs 1600000.
    const Case cases[] = {{512, 512, true}, {512, 513, false}, {1024, 256, true}, {2000, 200, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        // A new capture for each case, so that a refusal logged by an earlier one is not found
        // again.
        ge::test::LogCapture log;
        Bitmap bitmap = render("box", definition(20, c.width, c.height));
        EXPECT_EQ(!bitmap.data.isNull(), c.drawn);
        EXPECT_EQ(log.contains("more than the limit of 1048576"), !c.drawn);
        if (c.drawn) {
            // Both drawn cases fill the limit exactly, which also shows that the box size was
            // kept.
            EXPECT_EQ(bitmap.width * bitmap.height * 4, 1048576);
        }
    }
    settings.setString(ge::EngineSettings::kMaxImageBytes, saved);
}

}  // namespace
