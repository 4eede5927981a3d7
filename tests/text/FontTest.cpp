// Fonts read with FreeType, their atlases and the atlas cache.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "TextFixture.h"
#include "core/Data.h"
#include "core/EventCustom.h"
#include "core/StringUtils.h"
#include "renderer/Texture2D.h"
#include "scene/EventDispatcher.h"
#include "text/FontAtlas.h"
#include "text/FontAtlasCache.h"
#include "text/FontFreeType.h"
#include "text/Label.h"
#include "core/FileUtils.h"

namespace ge::test {
namespace {

using ge::FontAtlas;
using ge::FontAtlasCache;
using ge::FontFreeType;
using ge::FontLetterDefinition;
using ge::GlyphCollection;
using ge::TTFConfig;

// FreeType's own answer, read without the engine: kerning in whole pixels.
int freeTypeKerning(const std::string& file, int pixels, char32_t a, char32_t b) {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    int result = 0;
    if (FT_Init_FreeType(&library) == 0 && FT_New_Face(library, file.c_str(), 0, &face) == 0 &&
        FT_Set_Char_Size(face, pixels * 64, pixels * 64, 72, 72) == 0) {
        FT_Vector kerning{};
        FT_Get_Kerning(face, FT_Get_Char_Index(face, a), FT_Get_Char_Index(face, b), FT_KERNING_DEFAULT, &kerning);
        result = static_cast<int>(kerning.x >> 6);
    }
    if (face) FT_Done_Face(face);
    if (library) FT_Done_FreeType(library);
    return result;
}

std::u32string u32(const std::string& utf8) {
    std::u32string out;
    EXPECT_TRUE(ge::StringUtils::UTF8ToUTF32(utf8, out));
    return out;
}

class FontTest : public TextTest {};

TEST_F(FontTest, KerningArraysFollowFreeTypeAndAreZeroWithoutAKernTable) {
    const int expectedAV = freeTypeKerning(fontFixture("sans.ttf"), 32, U'A', U'V');
    ASSERT_LT(expectedAV, 0) << "the fixture lost its kerning table";
    struct Case {
        const char* file;
        const char* text;
        std::vector<int> expected;
    };
    const Case cases[] = {
        {"sans.ttf", "AV", {0, expectedAV}},
        {"sans.ttf", "A", {0}},
        {"sans.ttf", "VAV", {0, freeTypeKerning(fontFixture("sans.ttf"), 32, U'V', U'A'), expectedAV}},
        {"mono.ttf", "AV", {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + c.text);
        FontFreeType* font = FontFreeType::create(fontFixture(c.file), 32, GlyphCollection::DYNAMIC, nullptr);
        ASSERT_NE(font, nullptr);
        int letters = -1;
        std::unique_ptr<int[]> kernings(font->getHorizontalKerningForTextUTF32(u32(c.text), letters));
        ASSERT_NE(kernings, nullptr);
        ASSERT_EQ(letters, static_cast<int>(c.expected.size()));
        EXPECT_EQ(std::vector<int>(kernings.get(), kernings.get() + letters), c.expected);
    }
    FontFreeType* font = FontFreeType::create(fontFixture("sans.ttf"), 32, GlyphCollection::DYNAMIC, nullptr);
    int letters = -1;
    EXPECT_EQ(font->getHorizontalKerningForTextUTF32(U"", letters), nullptr);
}

TEST_F(FontTest, FacesAreAcceptedByTheirCharmapsAndBadFilesGiveNull) {
    FontFreeType* gb = FontFreeType::create(fontFixture("gb2312.ttf"), 20, GlyphCollection::DYNAMIC, nullptr);
    ASSERT_NE(gb, nullptr);
    EXPECT_EQ(gb->getEncoding(), FontFreeType::ENCODING_GB2312);
    FontFreeType* sans = FontFreeType::create(fontFixture("sans.ttf"), 20, GlyphCollection::DYNAMIC, nullptr);
    ASSERT_NE(sans, nullptr);
    EXPECT_EQ(sans->getEncoding(), FontFreeType::ENCODING_UNICODE);

    TempDir dir;
    const std::string notAFont = dir.write("junk.ttf", std::string(4096, 'x'));
    const std::string empty = dir.write("empty.ttf", "");
    for (const std::string& file :
         {fontFixture("nocmap.ttf"), fontFixture("missing.ttf"), notAFont, empty}) {
        SCOPED_TRACE(file);
        EXPECT_EQ(FontFreeType::create(file, 20, GlyphCollection::DYNAMIC, nullptr), nullptr);
    }
    struct Size {
        float size;
        float outline;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (Size bad : {Size{0, 0}, Size{-5, 0}, Size{nan, 0}, Size{1e30f, 0}, Size{5000, 0}, Size{20, 1e9f},
                     Size{20, nan}}) {
        SCOPED_TRACE(std::to_string(bad.size) + " " + std::to_string(bad.outline));
        EXPECT_EQ(FontFreeType::create(fontFixture("sans.ttf"), bad.size, GlyphCollection::DYNAMIC, nullptr, false,
                                       bad.outline),
                  nullptr);
    }
}

TEST_F(FontTest, AFileIsReadOnceForAllSizesAndForgottenWithItsLastFace) {
    const std::string file = fontFixture("sans.ttf");
    FontFreeType* small = FontFreeType::create(file, 12, GlyphCollection::DYNAMIC, nullptr);
    FontFreeType* large = FontFreeType::create(file, 40, GlyphCollection::DYNAMIC, nullptr, false, 2);
    ASSERT_NE(small, nullptr);
    ASSERT_NE(large, nullptr);
    small->retain();
    large->retain();
    ge::PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(FontFreeType::getFontDataUseCount(file), 2u);
    small->release();
    EXPECT_EQ(FontFreeType::getFontDataUseCount(file), 1u);
    large->release();
    EXPECT_EQ(FontFreeType::getFontDataUseCount(file), 0u);
}

TEST_F(FontTest, GlyphBitmapsSpacesMissingLettersAndOutlines) {
    FontFreeType* font = FontFreeType::create(fontFixture("sans.ttf"), 24, GlyphCollection::DYNAMIC, nullptr);
    ASSERT_NE(font, nullptr);
    long w = -1, h = -1;
    ge::Rect rect;
    int advance = -1;
    EXPECT_NE(font->getGlyphBitmap(U'A', w, h, rect, advance), nullptr);
    EXPECT_GT(w, 0);
    EXPECT_GT(advance, 0);

    font->getGlyphBitmap(U' ', w, h, rect, advance);
    EXPECT_TRUE(w == 0 || h == 0);
    EXPECT_GT(advance, 0);

    EXPECT_EQ(font->getGlyphBitmap(0x4E2D, w, h, rect, advance), nullptr);  // not in the face
    EXPECT_EQ(advance, 0);
    EXPECT_EQ(rect.size.width, 0);

    director->setContentScaleFactor(2.0f);
    FontFreeType* outlined = FontFreeType::create(fontFixture("sans.ttf"), 24, GlyphCollection::DYNAMIC, nullptr,
                                                  true, 2);
    ASSERT_NE(outlined, nullptr);
    EXPECT_EQ(outlined->getStrokerRadius(), 256);
    EXPECT_EQ(outlined->getOutlineSize(), 4.0f);
    EXPECT_FALSE(outlined->isDistanceFieldEnabled()) << "an outline never goes with a distance field";
    long plainW = 0, plainH = 0;
    font->getGlyphBitmap(U'I', plainW, plainH, rect, advance);
    unsigned char* merged = outlined->getGlyphBitmap(U'I', w, h, rect, advance);
    ASSERT_NE(merged, nullptr);
    // Two bytes per pixel, outline first: the stroke reaches where the fill
    // does not, and somewhere the fill is fully on.
    bool outlineOnly = false, fill = false;
    for (long i = 0; i < w * h; ++i) {
        if (merged[i * 2] > 0 && merged[i * 2 + 1] == 0) outlineOnly = true;
        if (merged[i * 2 + 1] == 255) fill = true;
    }
    EXPECT_TRUE(outlineOnly);
    EXPECT_TRUE(fill);
    EXPECT_GT(w, 0);
    std::vector<unsigned char> page(512 * 512 * 2, 0);
    outlined->renderCharAt(page.data(), 0, 0, merged, w, h);  // frees the merged image
    EXPECT_NE(std::count(page.begin(), page.begin() + 1024, 0), 1024) << "the first row holds the outline";
}

// --- atlas cache -----------------------------------------------------------------

TEST_F(FontTest, CacheKeysNameSizeOutlineAndDistanceField) {
    struct Case {
        TTFConfig config;
        std::string key;
    };
    const Case cases[] = {
        {TTFConfig("fonts/a.ttf", 12), "12.00 0 fonts/a.ttf"},
        {TTFConfig("fonts/a.ttf", 12, GlyphCollection::DYNAMIC, nullptr, true), "df 12.00 0 fonts/a.ttf"},
        {TTFConfig("fonts/a.ttf", 12, GlyphCollection::DYNAMIC, nullptr, true, 2), "12.00 2 fonts/a.ttf"},
        {TTFConfig("b.ttf", 10.5f, GlyphCollection::CUSTOM, "abc"), "10.50 0 b.ttf"},
        {TTFConfig(std::string(400, 'n'), 12), ("12.00 0 " + std::string(400, 'n')).substr(0, 254)},
    };
    for (const Case& c : cases) EXPECT_EQ(FontAtlasCache::keyForTTF(c.config), c.key);
}

TEST_F(FontTest, CacheSharesAtlasesAcrossGlyphSettingsAndForgetsThemOnPurge) {
    const std::string file = fontFixture("sans.ttf");
    TTFConfig dynamic(file, 18);
    TTFConfig custom(file, 18, GlyphCollection::CUSTOM, "xyz");
    FontAtlas* atlas = FontAtlasCache::getFontAtlasTTF(&dynamic);
    ASSERT_NE(atlas, nullptr);
    EXPECT_EQ(FontAtlasCache::getFontAtlasTTF(&custom), atlas);
    TTFConfig missing(fontFixture("missing.ttf"), 18);
    EXPECT_EQ(FontAtlasCache::getFontAtlasTTF(&missing), nullptr);
    EXPECT_EQ(FontAtlasCache::getCachedAtlasCount(), 1u);

    EXPECT_FALSE(FontAtlasCache::releaseFontAtlas(nullptr));
    FontFreeType* font = FontFreeType::create(file, 30, GlyphCollection::DYNAMIC, nullptr);
    ASSERT_NE(font, nullptr);
    auto* stranger = new FontAtlas(*font);  // an atlas the cache never made
    EXPECT_FALSE(FontAtlasCache::releaseFontAtlas(stranger));
    EXPECT_EQ(stranger->getReferenceCount(), 1u);
    stranger->release();

    FontAtlasCache::purgeCachedData();
    EXPECT_EQ(FontAtlasCache::getCachedAtlasCount(), 0u);
    FontAtlas* again = FontAtlasCache::getFontAtlasTTF(&dynamic);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(FontAtlasCache::getCachedAtlasCount(), 1u);
}

TEST_F(FontTest, PurgeResetsHeldAtlasesWithBothEventsAndGivesBackTheLabelsReference) {
    TTFConfig config(fontFixture("sans.ttf"), 20, GlyphCollection::DYNAMIC, nullptr, false, 1);
    FontAtlas* atlas = FontAtlasCache::getFontAtlasTTF(&config);
    ASSERT_NE(atlas, nullptr);
    ge::RefPtr<FontAtlas> held(atlas);  // as a label holds it
    const float lineHeight = atlas->getLineHeight();
    EXPECT_EQ(lineHeight, atlas->getFont()->getFontMaxHeight() + 2.0f);
    ASSERT_TRUE(atlas->prepareLetterDefinitions(U"Hello"));
    EXPECT_EQ(atlas->getTexture(0)->getPixelFormat(), ge::PixelFormat::AI88);

    std::vector<std::string> events;
    auto* dispatcher = director->getEventDispatcher();
    dispatcher->setEnabled(true);  // as a running Director has it
    for (const char* name : {FontAtlas::CMD_PURGE_FONTATLAS, FontAtlas::CMD_RESET_FONTATLAS}) {
        dispatcher->addCustomEventListener(name, [&events, atlas](ge::EventCustom* event) {
            if (event->getUserData() == atlas) events.push_back(event->getEventName());
        });
    }
    FontAtlasCache::purgeCachedData();
    EXPECT_EQ(events, (std::vector<std::string>{"__ge_PURGE_FONTATLAS", "__ge_RESET_FONTATLAS"}));
    EXPECT_EQ(atlas->getTextures().size(), 1u);
    EXPECT_EQ(atlas->getLetterDefinitionCount(), 0u);
    EXPECT_EQ(atlas->getLineHeight(), lineHeight);
    EXPECT_EQ(atlas->getReferenceCount(), 1u);  // the label's
    EXPECT_EQ(FontFreeType::getFontDataUseCount(config.fontFilePath), 1u);

    // The cache no longer holds it: giving a reference back there does nothing.
    EXPECT_FALSE(FontAtlasCache::releaseFontAtlas(atlas));
    EXPECT_EQ(atlas->getReferenceCount(), 1u);
    // The label lets go: the purged atlas, its font and face go with it.
    held.reset();
    ge::PoolManager::getInstance()->getCurrentPool()->clear();  // the font's creation reference
    EXPECT_EQ(FontFreeType::getFontDataUseCount(config.fontFilePath), 0u);
}

// A label holds its atlas by reference, whoever made it: one the cache never
// made, or one a purge took out of the cache, goes back when the label lets go.
TEST_F(FontTest, ALabelGivesBackEveryAtlasItHeld) {
    const std::string file = fontFixture("sans.ttf");
    FontFreeType* font = FontFreeType::create(file, 30, GlyphCollection::DYNAMIC, nullptr);
    ASSERT_NE(font, nullptr);
    ge::RefPtr<FontAtlas> stranger = ge::RefPtr<FontAtlas>::adopt(new FontAtlas(*font));
    TTFConfig config(file, 21);
    FontAtlas* cached = FontAtlasCache::getFontAtlasTTF(&config);
    ASSERT_NE(cached, nullptr);
    {
        ge::RefPtr<ge::Label> label(ge::Label::create());
        label->setFontAtlas(stranger.get());
        EXPECT_EQ(stranger->getReferenceCount(), 2u);
        label->setFontAtlas(cached);  // the stranger goes back
        EXPECT_EQ(stranger->getReferenceCount(), 1u);
        EXPECT_EQ(cached->getReferenceCount(), 2u);
        label->setFontAtlas(stranger.get());
        EXPECT_EQ(cached->getReferenceCount(), 1u);  // the cache's own
        label->setFontAtlas(cached);
        FontAtlasCache::purgeCachedData();
        EXPECT_EQ(cached->getReferenceCount(), 1u);  // the label's
        ge::PoolManager::getInstance()->getCurrentPool()->clear();
    }
    EXPECT_EQ(stranger->getReferenceCount(), 1u);
    // The purged atlas went with the label, and its font and face with it.
    ge::PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(FontFreeType::getFontDataUseCount(file), 1u);  // the stranger's font
    stranger.reset();
    ge::PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(FontFreeType::getFontDataUseCount(file), 0u);
}

// --- atlas pages ------------------------------------------------------------------

TEST_F(FontTest, AtlasGrowsOnlyForNewCharactersOnA8Pages) {
    TTFConfig config(fontFixture("sans.ttf"), 16);
    FontAtlas* atlas = FontAtlasCache::getFontAtlasTTF(&config);
    ASSERT_NE(atlas, nullptr);
    EXPECT_EQ(atlas->getTexture(0)->getPixelFormat(), ge::PixelFormat::A8);
    const uint64_t before = FontAtlas::getRenderedGlyphCount();
    EXPECT_TRUE(atlas->prepareLetterDefinitions(U"Hello"));
    EXPECT_EQ(FontAtlas::getRenderedGlyphCount() - before, 4u);  // H, e, l, o
    EXPECT_FALSE(atlas->prepareLetterDefinitions(U"Hello"));
    EXPECT_FALSE(atlas->prepareLetterDefinitions(U"oleH"));
    EXPECT_EQ(FontAtlas::getRenderedGlyphCount() - before, 4u);

    FontLetterDefinition h, e, space;
    ASSERT_TRUE(atlas->getLetterDefinitionForChar(U'H', h));
    ASSERT_TRUE(atlas->getLetterDefinitionForChar(U'e', e));
    EXPECT_EQ(h.textureID, 0);
    EXPECT_GT(h.width, 0);
    EXPECT_GT(h.xAdvance, 0);
    EXPECT_NE(h.U, e.U) << "cells side by side";
    EXPECT_FALSE(atlas->getLetterDefinitionForChar(U'Z', space));
    EXPECT_TRUE(atlas->prepareLetterDefinitions(U" "));
    ASSERT_TRUE(atlas->getLetterDefinitionForChar(U' ', space));
    EXPECT_EQ(space.width, 0);
    EXPECT_GT(space.xAdvance, 0);
}

TEST_F(FontTest, DistanceFieldAtlasesKeepAMarginAroundEachGlyph) {
    TTFConfig plainConfig(fontFixture("sans.ttf"), 32);
    TTFConfig fieldConfig(fontFixture("sans.ttf"), 32, GlyphCollection::DYNAMIC, nullptr, true);
    FontAtlas* plain = FontAtlasCache::getFontAtlasTTF(&plainConfig);
    FontAtlas* field = FontAtlasCache::getFontAtlasTTF(&fieldConfig);
    ASSERT_TRUE(plain && field);
    ASSERT_NE(plain, field);
    EXPECT_TRUE(static_cast<FontFreeType*>(field->getFont())->isDistanceFieldEnabled());
    ASSERT_TRUE(plain->prepareLetterDefinitions(U"I"));
    ASSERT_TRUE(field->prepareLetterDefinitions(U"I"));
    FontLetterDefinition p, f;
    ASSERT_TRUE(plain->getLetterDefinitionForChar(U'I', p));
    ASSERT_TRUE(field->getLetterDefinitionForChar(U'I', f));
    // Three pixels of distance on each side; the unhinted glyph may differ
    // from the hinted one by a pixel.
    EXPECT_NEAR(f.width, p.width + 6, 1);
    EXPECT_NEAR(f.offsetX, p.offsetX - 3, 1);
    EXPECT_NEAR(f.offsetY, p.offsetY - 3, 1);
}

TEST_F(FontTest, AFullPageOpensTheNextWithItsTextureId) {
    TTFConfig config(fontFixture("sans.ttf"), 90);
    FontAtlas* atlas = FontAtlasCache::getFontAtlasTTF(&config);
    ASSERT_NE(atlas, nullptr);
    std::u32string all;
    for (char32_t c = 0x21; c < 0x7F; ++c) all.push_back(c);
    ASSERT_TRUE(atlas->prepareLetterDefinitions(all));
    ASSERT_GE(atlas->getTextures().size(), 2u);
    bool onPageOne = false;
    for (char32_t c : all) {
        FontLetterDefinition d;
        ASSERT_TRUE(atlas->getLetterDefinitionForChar(c, d));
        EXPECT_LT(d.textureID, static_cast<int>(atlas->getTextures().size()));
        EXPECT_LE(d.V * 1 + d.height, 512.0f) << "U+" << static_cast<unsigned>(c);
        EXPECT_LE(d.U + d.width, 512.0f) << "U+" << static_cast<unsigned>(c);
        onPageOne = onPageOne || d.textureID == 1;
    }
    EXPECT_TRUE(onPageOne);
}

TEST_F(FontTest, GlyphsTallerThanTheLineHeightNeverRunPastThePageBottom) {
    // Each cell is checked against the rest of the page, not the font's
    // line height: a face claiming a tiny line height (squat.ttf), and
    // system-font glyphs taller than the face's lines, still start new pages.
    struct Case {
        const char* font;
        float size;
        char32_t first, last;
    };
    const Case cases[] = {{"squat.ttf", 90, 0x21, 0x7E}, {"sans.ttf", 40, 0x4E00, 0x4E00 + 160}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.font);
        TTFConfig config(fontFixture(c.font), c.size);
        FontAtlas* atlas = FontAtlasCache::getFontAtlasTTF(&config);
        ASSERT_NE(atlas, nullptr);
        std::u32string text;
        for (char32_t ch = c.first; ch <= c.last; ++ch) text.push_back(ch);
        ASSERT_TRUE(atlas->prepareLetterDefinitions(text));
        int drawn = 0;
        for (char32_t ch : text) {
            FontLetterDefinition d;
            if (!atlas->getLetterDefinitionForChar(ch, d)) continue;
            ++drawn;
            EXPECT_LE(d.V + d.height, 512.0f) << "U+" << std::hex << static_cast<unsigned>(ch);
            EXPECT_LT(d.textureID, static_cast<int>(atlas->getTextures().size()));
        }
        EXPECT_GT(drawn, 90);
        EXPECT_GE(atlas->getTextures().size(), 2u);
    }
}

TEST_F(FontTest, GlyphsLargerThanAPageAreLeftOutWithoutWritingPastIt) {
    // Cells taller than 512 pixels fit no page: here the system font's
    // glyph for a character the face lacks, a line of that font (with the
    // outline above and below) past the page.
    for (float size : {480.0f, 200.0f}) {
        TTFConfig config(fontFixture("sans.ttf"), size, GlyphCollection::DYNAMIC, nullptr, false, size > 400 ? 0 : 150);
        FontAtlas* atlas = FontAtlasCache::getFontAtlasTTF(&config);
        ASSERT_NE(atlas, nullptr);
        LogCapture log;
        atlas->prepareLetterDefinitions(u32("W.g|\xE4\xB8\xAD"));
        FontLetterDefinition zhong, w;
        EXPECT_FALSE(atlas->getLetterDefinitionForChar(0x4E2D, zhong)) << size;
        EXPECT_TRUE(log.contains("does not fit a page")) << size;
        ASSERT_TRUE(atlas->getLetterDefinitionForChar(U'W', w)) << size;
        EXPECT_LE(w.V + w.height, 512.0f) << size;
    }
}

// sans.ttf claiming an em of 64 units instead of 2048: every glyph is 32
// times the size the em announces, a font of a few kilobytes whose size
// check passes and whose glyphs would each be drawn thousands of pixels tall.
std::string fontOfHugeGlyphs(const TempDir& folder) {
    const ge::Data sans = ge::FileUtils::getInstance()->getDataFromFile(fontFixture("sans.ttf"));
    std::string font(reinterpret_cast<const char*>(sans.getBytes()), static_cast<size_t>(sans.getSize()));
    auto read32 = [&font](size_t at) {
        uint32_t value = 0;
        for (size_t i = 0; i < 4; ++i) value = value << 8 | static_cast<unsigned char>(font.at(at + i));
        return value;
    };
    const size_t tables = (static_cast<unsigned char>(font.at(4)) << 8) | static_cast<unsigned char>(font.at(5));
    for (size_t i = 0; i < tables; ++i) {
        const size_t record = 12 + 16 * i;
        if (font.compare(record, 4, "head") != 0) continue;
        const size_t unitsPerEm = read32(record + 8) + 18;
        EXPECT_EQ((static_cast<unsigned char>(font.at(unitsPerEm)) << 8) | static_cast<unsigned char>(font.at(unitsPerEm + 1)),
                  2048);
        font[unitsPerEm] = 0;
        font[unitsPerEm + 1] = 64;
    }
    return folder.write("huge.ttf", font);
}

// A glyph is weighed by its own outline's box before FreeType draws it: one
// far taller than a page is left out (its advance kept) with one line,
// never drawn to be thrown away; plain, outlined and distance-field fonts.
TEST_F(FontTest, GlyphsWhoseOwnBoxPassesAPageAreLeftOutBeforeTheyAreDrawn) {
    TempDir folder;
    const std::string huge = fontOfHugeGlyphs(folder);
    struct Case {
        float size;
        int outline;
        bool distanceField;
    };
    for (const Case& c : {Case{100, 0, false}, Case{40, 4, false}, Case{60, 0, true}}) {
        SCOPED_TRACE(std::to_string(c.size) + " outline " + std::to_string(c.outline) +
                     (c.distanceField ? " distance field" : ""));
        TTFConfig config(huge, c.size, GlyphCollection::DYNAMIC, nullptr, c.distanceField, c.outline);
        FontAtlas* atlas = FontAtlasCache::getFontAtlasTTF(&config);
        ASSERT_NE(atlas, nullptr) << "the em fits a page";
        LogCapture log;
        atlas->prepareLetterDefinitions(u32("Wg"));
        const auto lines = log.lines();
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                [](const std::string& line) {
                                    return line.find("more than a page; left out before it is drawn") !=
                                           std::string::npos;
                                }),
                  2);
        EXPECT_FALSE(log.contains("does not fit a page")) << "drawn before it was left out";
        FontLetterDefinition w;
        atlas->getLetterDefinitionForChar(U'W', w);
        EXPECT_EQ(w.width, 0.0f);
        EXPECT_GT(w.xAdvance, 512) << "the advance is the font's own";
    }
    // The same glyphs at a size where they fit are drawn.
    TTFConfig small(huge, 4);
    FontAtlas* atlas = FontAtlasCache::getFontAtlasTTF(&small);
    ASSERT_NE(atlas, nullptr);
    LogCapture log;
    atlas->prepareLetterDefinitions(u32("W"));
    FontLetterDefinition w;
    ASSERT_TRUE(atlas->getLetterDefinitionForChar(U'W', w));
    EXPECT_GT(w.width, 64.0f);
    EXPECT_FALSE(log.contains("left out"));
}

// A glyph is also weighed by the work FreeType's rasteriser would do for its
// outline, charged to the text's load before it is drawn: heavy.ttf's "W",
// 8,000 points zigzagging across the em (20 KB), fits a page at 400 pixels
// but would take seconds to draw there. It is left out with the budget's one
// line, its advance kept, plain, outlined or as a distance field; the same
// glyph at a small size, and a plain glyph of the font at the large one, are
// drawn.
TEST_F(FontTest, GlyphsAskingTheRasteriserForTooMuchWorkAreLeftOutBeforeTheyAreDrawn) {
    struct Case {
        float size;
        int outline;
        bool distanceField;
    };
    for (const Case& c : {Case{400, 0, false}, Case{300, 4, false}, Case{400, 0, true}}) {
        SCOPED_TRACE(std::to_string(c.size) + " outline " + std::to_string(c.outline) +
                     (c.distanceField ? " distance field" : ""));
        TTFConfig config(fontFixture("heavy.ttf"), c.size, GlyphCollection::DYNAMIC, nullptr, c.distanceField,
                         c.outline);
        FontAtlas* atlas = FontAtlasCache::getFontAtlasTTF(&config);
        ASSERT_NE(atlas, nullptr);
        LogCapture log;
        atlas->prepareLetterDefinitions(u32("WW"));
        std::vector<std::string> refusals;
        for (const std::string& line : log.lines()) {
            if (line.find("load budget:") != std::string::npos) refusals.push_back(line);
        }
        ASSERT_EQ(refusals.size(), 1u);
        EXPECT_NE(refusals[0].find("glyph outline work"), std::string::npos) << refusals[0];
        FontLetterDefinition heavy;
        atlas->getLetterDefinitionForChar(U'W', heavy);
        EXPECT_EQ(heavy.width, 0.0f) << "drawn";
        EXPECT_GT(heavy.xAdvance, 0) << "the advance is the font's own";
        // Another text is a load of its own: the font's plain glyph is drawn.
        atlas->prepareLetterDefinitions(u32("w"));
        FontLetterDefinition plain;
        ASSERT_TRUE(atlas->getLetterDefinitionForChar(U'w', plain));
        EXPECT_GT(plain.width, c.size / 2);
    }
    TTFConfig small(fontFixture("heavy.ttf"), 24);
    FontAtlas* atlas = FontAtlasCache::getFontAtlasTTF(&small);
    ASSERT_NE(atlas, nullptr);
    LogCapture log;
    atlas->prepareLetterDefinitions(u32("W"));
    FontLetterDefinition w;
    ASSERT_TRUE(atlas->getLetterDefinitionForChar(U'W', w));
    EXPECT_GT(w.width, 16.0f);
    EXPECT_FALSE(log.contains("load budget:"));
}

TEST_F(FontTest, SizesWhoseGlyphCellsCannotFitAPageAreRefusedBeforeAnyGlyphIsDrawn) {
    // The em square, the outline on both sides, the cell's edge of two
    // pixels and a distance field's margins against the 512-pixel page.
    struct Case {
        float size;
        int outline;
        bool distanceField;
        bool accepted;
    };
    const Case cases[] = {
        {16, 0, false, true},     {510, 0, false, true},  {511, 0, false, false}, {4000, 0, false, false},
        {4096, 0, false, false},  {300, 105, false, true}, {300, 106, false, false}, {3800, 256, false, false},
        {504, 0, true, true},     {505, 0, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.size) + " outline " + std::to_string(c.outline) +
                     (c.distanceField ? " distance field" : ""));
        TTFConfig config(fontFixture("sans.ttf"), c.size, GlyphCollection::DYNAMIC, nullptr, c.distanceField,
                         c.outline);
        const uint64_t before = FontAtlas::getRenderedGlyphCount();
        LogCapture log;
        EXPECT_EQ(FontAtlasCache::getFontAtlasTTF(&config) != nullptr, c.accepted);
        EXPECT_EQ(log.contains("out of range"), !c.accepted);
        ge::Label* label = ge::Label::createWithTTF(config, "Wg");
        EXPECT_EQ(label != nullptr, c.accepted);
        if (label) label->getContentSize();  // laid out: its letters drawn
        EXPECT_EQ(FontAtlas::getRenderedGlyphCount() - before, c.accepted ? 2u : 0u);
    }
    // A label keeps its font and text when asked for such a size.
    ge::Label* label = ge::Label::createWithTTF("kept", fontFixture("sans.ttf"), 20);
    ASSERT_NE(label, nullptr);
    EXPECT_FALSE(label->setTTFConfig(TTFConfig(fontFixture("sans.ttf"), 4000)));
    EXPECT_EQ(label->getTTFConfig().fontSize, 20);
    EXPECT_EQ(label->getString(), "kept");
}

TEST_F(FontTest, AnAtlasStopsAddingPagesAtItsLimitAndDrawsNoLaterCharacter) {
    // At 400 pixels a system-font glyph takes a page of its own: 320 of them
    // would take 80 MiB of pages.
    TTFConfig config(fontFixture("sans.ttf"), 400);
    FontAtlas* atlas = FontAtlasCache::getFontAtlasTTF(&config);
    ASSERT_NE(atlas, nullptr);
    std::u32string text;
    for (char32_t c = 0x4E00; c < 0x4E00 + 320; ++c) text.push_back(c);
    const size_t pageBytes = 512 * 512;
    LogCapture log;
    const uint64_t before = FontAtlas::getRenderedGlyphCount();
    ASSERT_TRUE(atlas->prepareLetterDefinitions(text));
    const uint64_t rendered = FontAtlas::getRenderedGlyphCount() - before;
    EXPECT_LE(atlas->getTextures().size() * pageBytes, FontAtlas::MaxPageBytes);
    EXPECT_EQ(atlas->getTextures().size(), FontAtlas::MaxPageBytes / pageBytes);
    const auto lines = log.lines();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& line) { return line.find("reach their limit") != std::string::npos; }),
              1);
    EXPECT_LT(rendered, 2 * text.size()) << "characters past the limit are not drawn";
    int drawn = 0;
    for (char32_t c : text) {
        FontLetterDefinition d;
        if (!atlas->getLetterDefinitionForChar(c, d)) continue;
        ++drawn;
        EXPECT_LT(d.textureID, static_cast<int>(atlas->getTextures().size()));
    }
    EXPECT_GT(drawn, 200);
    EXPECT_LT(drawn, 320);
    // The text's first characters are the ones drawn.
    FontLetterDefinition first, last;
    EXPECT_TRUE(atlas->getLetterDefinitionForChar(text.front(), first));
    EXPECT_FALSE(atlas->getLetterDefinitionForChar(text.back(), last));
    // Those characters are known, not drawn: asking again draws nothing, and
    // a purge makes room again.
    EXPECT_FALSE(atlas->prepareLetterDefinitions(text));
    EXPECT_EQ(FontAtlas::getRenderedGlyphCount() - before, rendered);
    atlas->purgeTexturesAtlas();
    EXPECT_TRUE(atlas->prepareLetterDefinitions(text.substr(text.size() - 1)));
    EXPECT_TRUE(atlas->getLetterDefinitionForChar(text.back(), last));
}

TEST_F(FontTest, MissingCharactersComeFromTheSystemFont) {
    TTFConfig config(fontFixture("sans.ttf"), 24);
    FontAtlas* atlas = FontAtlasCache::getFontAtlasTTF(&config);
    ASSERT_NE(atlas, nullptr);
    ASSERT_TRUE(atlas->prepareLetterDefinitions(u32("中")));
    FontLetterDefinition d;
    ASSERT_TRUE(atlas->getLetterDefinitionForChar(0x4E2D, d));
    EXPECT_GT(d.xAdvance, 0);
    // The advance is the rendered bitmap's width, the cell adds the edge.
    EXPECT_EQ(static_cast<float>(d.xAdvance + 2), d.width);
}

TEST_F(FontTest, Gb2312FacesGetTheirCodesOneCharacterAtATime) {
    TTFConfig config(fontFixture("gb2312.ttf"), 24);
    FontAtlas* atlas = FontAtlasCache::getFontAtlasTTF(&config);
    ASSERT_NE(atlas, nullptr);
    struct Case {
        const char* text;
        char32_t character;
        unsigned int code;
    };
    const Case cases[] = {{"A", U'A', 0x41}, {"中", 0x4E2D, 0xD6D0}, {"·中", 0x4E2D, 0xD6D0}, {"·中", 0xB7, 0xA1A4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::unordered_map<unsigned int, unsigned int> codes;
        atlas->findNewCharacters(u32(c.text), codes);
        ASSERT_EQ(codes.count(c.character), 1u);
        EXPECT_EQ(codes[c.character], c.code);
    }
    // "中" is drawn from the face (mapped to the glyph of B there).
    ASSERT_TRUE(atlas->prepareLetterDefinitions(u32("A中")));
    FontLetterDefinition a, zhong;
    ASSERT_TRUE(atlas->getLetterDefinitionForChar(U'A', a));
    ASSERT_TRUE(atlas->getLetterDefinitionForChar(0x4E2D, zhong));
}

}  // namespace
}  // namespace ge::test

namespace ge::test {
namespace {

// Every reader of outside bytes gets cut and damaged input: what FreeType
// accepts must render and lay out without reading or writing out of bounds
// (the sanitizer build watches), and what it refuses gives null.
TEST_F(FontTest, TruncatedAndDamagedFontFilesNeverBreakTheAtlasOrTheLabel) {
    const ge::Data data = ge::FileUtils::getInstance()->getDataFromFile(fontFixture("sans.ttf"));
    const std::string original(reinterpret_cast<const char*>(data.getBytes()), static_cast<size_t>(data.getSize()));
    ASSERT_GT(original.size(), 1000u);
    TempDir dir;
    std::vector<std::string> variants;
    for (size_t cut : {size_t(0), size_t(1), size_t(12), size_t(100), size_t(1000)}) variants.push_back(original.substr(0, cut));
    for (size_t step = 1; step < 16; ++step) variants.push_back(original.substr(0, original.size() * step / 16));
    uint32_t seed = 12345;
    auto next = [&seed]() { return seed = seed * 1103515245u + 12345u; };
    for (int i = 0; i < 48; ++i) {
        std::string damaged = original;
        for (int j = 0; j < 1 + i % 12; ++j) damaged[next() % damaged.size()] = static_cast<char>(next() >> 24);
        variants.push_back(damaged);
    }
    int accepted = 0;
    for (size_t i = 0; i < variants.size(); ++i) {
        SCOPED_TRACE("variant " + std::to_string(i));
        const std::string file = dir.write("font" + std::to_string(i) + ".ttf", variants[i]);
        ge::Label* label = ge::Label::createWithTTF("AV Hello, wrap\nme \xE4\xB8\xAD!", file, 16);
        if (!label) continue;
        ++accepted;
        label->setDimensions(40, 30);
        ge::Size size = label->getContentSize();
        EXPECT_GE(size.width, 0);
        FontFreeType* font = FontFreeType::create(file, 40, GlyphCollection::ASCII_PRINTABLE, nullptr, false, 2);
        if (font) font->createFontAtlas()->release();
    }
    EXPECT_GT(accepted, 0) << "some damaged fonts still load: the sweep reaches the glyph code";
}

}  // namespace
}  // namespace ge::test
