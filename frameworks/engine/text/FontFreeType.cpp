/*
 * Turns a scalable font file into glyph images through FreeType and copies them onto
 * 512-pixel-wide atlas pages. create builds the font in stages: the size is checked, the
 * constructor sets up the stroker, and createFontObject takes the file's bytes from a cache and
 * opens a face on them. Afterwards getGlyphBitmap draws one character at a time and renderCharAt
 * places the result on a page. The fonts share one FreeType library and one reference-counted
 * cache of file bytes, and a cache entry must outlive each face opened on it. With an outline, the
 * image from getGlyphBitmap is a heap buffer that renderCharAt frees, so the two calls belong
 * together.
 */
#include "text/FontFreeType.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H
#include FT_OUTLINE_H
#include FT_STROKER_H

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <utility>
#include <vector>

#include "core/LoadBudget.h"
#include "core/Director.h"
#include "core/FileUtils.h"
#include "core/Log.h"
#include "core/StringUtils.h"
#include "text/DistanceField.h"
#include "text/FontAtlas.h"
#include "text/OutlineWork.h"

namespace ge {

namespace {

// One library handle for all fonts, valid only while s_freeTypeReady is true.
FT_Library s_library = nullptr;
bool s_freeTypeReady = false;

// renderCharAt uses the width as the row stride of its destination, so the pages handed to it must
// be laid out with exactly these dimensions.
constexpr int kPageWidth = 512;
constexpr int kPageHeight = 512;
// The blank edge the atlas keeps around each glyph's cell.
constexpr float kGlyphEdge = 2;

float contentScaleFactor() {
    Director* director = Director::getInstance();
    return director ? director->getContentScaleFactor() : 1.0f;
}

// Sets ok to false only when the custom text fails to convert from UTF-8. DYNAMIC yields an empty
// string with ok still true.
std::u32string collectionCharacters(GlyphCollection glyphs, const std::string& custom, bool* ok) {
    std::u32string text;
    *ok = true;
    switch (glyphs) {
    case GlyphCollection::ASCII_PRINTABLE:
        for (char32_t c = 0x21; c <= 0x7E; ++c) text.push_back(c);
        text.push_back(0x20);
        break;
    // 0x21 and 0x22 are added by hand, so the loop starts at 0x23 to avoid listing them twice. The
    // gap from 0x7F to 0xA0 holds control codes and the no-break space.
    case GlyphCollection::LATIN1_PRINTABLE:
        text.push_back(0x22);
        text.push_back(0x21);
        for (char32_t c = 0x23; c <= 0x7E; ++c) text.push_back(c);
        for (char32_t c = 0xA1; c <= 0xFE; ++c) text.push_back(c);
        text.push_back(0x20);
        break;
    case GlyphCollection::CUSTOM:
        *ok = StringUtils::UTF8ToUTF32(custom, text);
        break;
    case GlyphCollection::DYNAMIC:
        break;
    }
    return text;
}

// Whether a glyph bitmap of width x height pixels could lie on a page at all.
bool bitmapFitsAPage(long width, long height) { return width <= kPageWidth && height <= kPageHeight; }

// Whether an outline whose bitmap takes `width` x `rows` pixels, its box's
// bottom-left pixel at (left, bottom), lies on a page and its drawing fits
// the load's budget (charged here; the budget logs the load it refuses).
bool outlineWorkFits(const FT_Outline& outline, long left, long bottom, long width, long rows) {
    // The size test comes first so that an outline that is not going to be drawn charges nothing
    // to the budget.
    if (!bitmapFitsAPage(width, rows)) return false;
    const double work = outlineWork(outline, left, bottom, width, rows);
    // Converting a double beyond the range of size_t is undefined, so such work is charged as
    // SIZE_MAX. The limit itself may round up when held as a double, which is why the comparison
    // is strict; a NaN fails it too and also becomes SIZE_MAX.
    constexpr double kMost = double(std::numeric_limits<size_t>::max());
    return LoadBudget::charge(LoadBudget::Kind::OutlineWork, work < kMost ? static_cast<size_t>(work) : SIZE_MAX);
}

}  // namespace

// Pixels a distance map adds on each side of the glyph: a 10 x 12 bitmap becomes a 16 x 18 map.
const int FontFreeType::DistanceMapSpread = 3;
const uint32_t FontFreeType::ENCODING_UNICODE = FT_ENCODING_UNICODE;
const uint32_t FontFreeType::ENCODING_GB2312 = FT_ENCODING_GB2312;
std::unordered_map<std::string, FontFreeType::DataRef> FontFreeType::s_fontDataCache;

// Initialises the library on first need. A failure leaves the flag false, so the next call tries
// again.
bool FontFreeType::initFreeType() {
    if (!s_freeTypeReady) {
        s_freeTypeReady = FT_Init_FreeType(&s_library) == 0;
        if (!s_freeTypeReady) s_library = nullptr;
    }
    return s_freeTypeReady;
}

void FontFreeType::shutdownFreeType() {
    if (s_freeTypeReady) {
        // Closing the library also closes its faces, which read straight from the cached file
        // bytes. The cache is therefore emptied only afterwards.
        FT_Done_FreeType(s_library);
        s_library = nullptr;
        s_fontDataCache.clear();
        s_freeTypeReady = false;
    }
}

unsigned int FontFreeType::getFontDataUseCount(const std::string& fontName) {
    auto it = s_fontDataCache.find(fontName);
    return it == s_fontDataCache.end() ? 0 : it->second.referenceCount;
}

bool FontFreeType::sizeFits(const std::string& fontName, float fontSize, float outline, bool distanceField) {
    // Glyphs are drawn whole before they are placed on a page: a size whose
    // em square, with the outline on both sides and the cell's margins, is
    // larger than a page would only draw glyphs to throw them away.
    const float scale = contentScaleFactor();
    // The distance margin counts only without an outline, matching the constructor, which turns
    // the distance map off for outlined fonts. Size 100 at scale 2 takes 200 + 2 + 6 = 208 pixels
    // as a distance map, or 200 + 8 + 2 = 210 with an outline of 2.
    const float margins = kGlyphEdge + (distanceField && !(outline > 0) ? 2.0f * DistanceMapSpread : 0.0f);
    const float box = fontSize * scale + 2 * std::max(outline, 0.0f) * scale + margins;
    // Written as a negated comparison so that a NaN size is refused as well. Zero and negative
    // sizes can pass here and are turned down by createFontObject.
    if (!(box <= static_cast<float>(std::min(kPageWidth, kPageHeight)))) {
        LoadBudget::refuse("FontFreeType: size %g with outline %g of %s is out of range: its glyph cells take %g "
                           "pixels, more than a page of %d",
                           static_cast<double>(fontSize), static_cast<double>(outline), fontName.c_str(),
                           static_cast<double>(box), std::min(kPageWidth, kPageHeight));
        return false;
    }
    return true;
}

FontFreeType* FontFreeType::create(const std::string& fontName, float fontSize, GlyphCollection glyphs,
                                   const char* customGlyphs, bool distanceFieldEnabled, float outline) {
    LoadBudget::Scope budget(fontName);
    if (!sizeFits(fontName, fontSize, outline, distanceFieldEnabled)) return nullptr;
    auto* font = new (std::nothrow) FontFreeType(distanceFieldEnabled, outline);
    if (!font) return nullptr;
    font->_usedGlyphs = glyphs;
    if (glyphs == GlyphCollection::CUSTOM && customGlyphs) font->_customGlyphs = customGlyphs;
    // Whatever stage this fails at, deleting the font lets the destructor give back the stroker,
    // the face and the cache reference acquired so far.
    if (!font->createFontObject(fontName, fontSize)) {
        delete font;
        return nullptr;
    }
    font->autorelease();
    return font;
}

FontFreeType::FontFreeType(bool distanceFieldEnabled, float outline)
    : _encoding(FT_ENCODING_UNICODE), _distanceFieldEnabled(distanceFieldEnabled && outline <= 0) {
    // An outlined glyph is a two-byte image: never a distance map as well.
    if (outline > 0) {
        _outlineSize = outline * contentScaleFactor();
        if (initFreeType() && FT_Stroker_New(s_library, &_stroker) == 0) {
            // FreeType measures in 1/64 pixel: an outline of 1.5 at scale 2 is 3 pixels, a radius
            // of 192. If no stroker can be made, _outlineSize stays set, and getGlyphBitmap then
            // fails for glyphs that have pixels.
            _strokerRadius = static_cast<long>(_outlineSize * 64);
            FT_Stroker_Set(_stroker, _strokerRadius, FT_STROKER_LINECAP_ROUND, FT_STROKER_LINEJOIN_ROUND, 0);
        } else {
            _stroker = nullptr;
        }
    }
}

FontFreeType::~FontFreeType() {
    // shutdownFreeType closes the faces together with the library, so neither handle is touched
    // once the flag is off.
    if (s_freeTypeReady) {
        if (_stroker) FT_Stroker_Done(_stroker);
        if (_fontRef) FT_Done_Face(_fontRef);
    }
    if (_holdsFontData) {
        // The entry can already be gone, since shutdownFreeType empties the cache. The reference
        // is dropped after the face is closed because the face reads the entry's bytes.
        auto it = s_fontDataCache.find(_fontName);
        if (it != s_fontDataCache.end() && --it->second.referenceCount == 0) s_fontDataCache.erase(it);
    }
}

// Takes a reference on the cached bytes, reading the file only when no other font holds them, then
// opens and sizes a face. On false the font is half built and has to be destroyed.
bool FontFreeType::createFontObject(const std::string& fontName, float fontSize) {
    _fontName = fontName;
    auto it = s_fontDataCache.find(fontName);
    if (it != s_fontDataCache.end()) {
        ++it->second.referenceCount;
    } else {
        DataRef entry;
        entry.referenceCount = 1;
        FileUtils* files = FileUtils::getInstance();
        if (files) entry.data = files->getDataFromFile(fontName);
        it = s_fontDataCache.emplace(fontName, std::move(entry)).first;
    }
    // Set before the first early return, so the destructor also gives back a reference to an entry
    // whose file could not be read. When that was the last one the entry is erased, and a later
    // create reads the file again.
    _holdsFontData = true;
    const Data& data = it->second.data;
    if (data.isNull()) return false;

    if (!initFreeType()) return false;
    FT_Face face = nullptr;
    // FreeType does not copy a memory font; it keeps reading these bytes until the face is closed.
    // Adding other fonts to the unordered_map does not move the entry, so the pointer stays good.
    if (FT_New_Memory_Face(s_library, data.getBytes(), static_cast<FT_Long>(data.getSize()), 0, &face) != 0) {
        return false;
    }
    _fontRef = face;  // the destructor closes it whatever follows

    // Without a Unicode charmap the first one with a known encoding is used. getGlyphBitmap looks
    // its code up unchanged, so callers must then pass codes in the encoding recorded here.
    if (FT_Select_Charmap(face, FT_ENCODING_UNICODE) != 0) {
        FT_Encoding found = FT_ENCODING_NONE;
        for (FT_Int i = 0; i < face->num_charmaps; ++i) {
            if (face->charmaps[i]->encoding != FT_ENCODING_NONE) {
                found = face->charmaps[i]->encoding;
                break;
            }
        }
        if (found == FT_ENCODING_NONE) return false;
        _encoding = found;
        if (FT_Select_Charmap(face, found) != 0) return false;
    }

    _fontSize = fontSize;
    // At 72 dpi a point is a pixel, and the size is in 1/64 pixel: 24 at scale 2 gives 3072, or 48
    // pixels. A size that truncates to zero is refused.
    auto charSize = static_cast<FT_F26Dot6>(fontSize * 64 * contentScaleFactor());
    if (charSize <= 0 || FT_Set_Char_Size(face, charSize, charSize, 72, 72) != 0) return false;

    _lineHeight = static_cast<int>(face->size->metrics.height >> 6);
    return true;
}

int FontFreeType::getFontAscender() const {
    return _fontRef ? static_cast<int>(_fontRef->size->metrics.ascender >> 6) : 0;
}

// Builds the atlas once and returns the same one afterwards. Custom text that is not valid UTF-8
// still yields an atlas, just with no letters prepared in advance.
FontAtlas* FontFreeType::createFontAtlas() {
    if (_fontAtlas) return _fontAtlas;
    _fontAtlas = new (std::nothrow) FontAtlas(*this);
    if (_fontAtlas && _usedGlyphs != GlyphCollection::DYNAMIC) {
        bool ok = false;
        std::u32string text = collectionCharacters(_usedGlyphs, _customGlyphs, &ok);
        if (ok) _fontAtlas->prepareLetterDefinitions(text);
    }
    return _fontAtlas;
}

// The array comes from new[] and is the caller's to delete[]. For "AVA" it holds 0, the kerning of
// A before V, then that of V before A. Empty text gives null with a count of 0; without a face the
// count is left untouched.
int* FontFreeType::getHorizontalKerningForTextUTF32(const std::u32string& text, int& outNumLetters) const {
    if (!_fontRef) return nullptr;
    outNumLetters = static_cast<int>(text.length());
    if (outNumLetters == 0) return nullptr;
    int* sizes = new (std::nothrow) int[outNumLetters];
    if (!sizes) return nullptr;
    std::fill(sizes, sizes + outNumLetters, 0);
    if (!FT_HAS_KERNING(_fontRef) || outNumLetters < 2) return sizes;
    for (int i = 1; i < outNumLetters; ++i) sizes[i] = getHorizontalKerningForChars(text[i - 1], text[i]);
    return sizes;
}

int FontFreeType::getHorizontalKerningForChars(uint32_t firstChar, uint32_t secondChar) const {
    if (!_fontRef) return 0;
    // Glyph index 0 means the font lacks the character, and such a pair gets no kerning.
    FT_UInt first = FT_Get_Char_Index(_fontRef, firstChar);
    if (!first) return 0;
    FT_UInt second = FT_Get_Char_Index(_fontRef, secondChar);
    if (!second) return 0;
    FT_Vector kerning;
    if (FT_Get_Kerning(_fontRef, first, second, FT_KERNING_DEFAULT, &kerning) != 0) return 0;
    return static_cast<int>(kerning.x >> 6);
}

// Without an outline the result points into FreeType's glyph slot or a per-thread buffer, must not
// be freed, and lasts only until the next glyph is drawn. With one it is a new[] image of two
// bytes per pixel, owned by the caller. Null can also be a blank glyph whose advance is valid. The
// fail path leaves outWidth and outHeight unwritten.
unsigned char* FontFreeType::getGlyphBitmap(uint32_t glyphCode, long& outWidth, long& outHeight, Rect& outRect,
                                            int& outXAdvance) {
    auto fail = [&]() -> unsigned char* {
        outRect.size.width = outRect.size.height = 0;
        outXAdvance = 0;
        return nullptr;
    };
    // A glyph drawn outside a text's load is a load of its own.
    LoadBudget::Scope budget(_fontName);
    if (!_fontRef) return fail();
    FT_UInt glyphIndex = FT_Get_Char_Index(_fontRef, glyphCode);
    if (!glyphIndex) return fail();
    FT_Int32 flags = FT_LOAD_NO_AUTOHINT;
    if (_distanceFieldEnabled) flags |= FT_LOAD_NO_HINTING;
    if (FT_Load_Glyph(_fontRef, glyphIndex, flags) != 0) return fail();

    FT_GlyphSlot slot = _fontRef->glyph;
    // The em says little of a glyph's size: a font may draw glyphs forty ems
    // tall, or of thousands of segments. Each is weighed by its own box and
    // its outline's work before it is drawn, and one whose cell could not
    // fit a page, or past the load's budget, is left out (its advance kept).
    if (!glyphCellFits(glyphCode)) {
        outWidth = outHeight = 0;
        outRect = Rect();
        outXAdvance = static_cast<int>(slot->metrics.horiAdvance >> 6);
        return nullptr;
    }
    if (slot->format != FT_GLYPH_FORMAT_BITMAP && FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) return fail();
    const FT_Bitmap& bitmap = slot->bitmap;
    // Only 8-bit coverage is understood (colour and 1-bit strikes are not).
    if (bitmap.width > 0 && bitmap.rows > 0 && bitmap.pixel_mode != FT_PIXEL_MODE_GRAY) return fail();
    outRect.origin.x = static_cast<float>(slot->metrics.horiBearingX >> 6);
    // FreeType measures the bearing upwards from the baseline while outRect grows downwards, hence
    // the sign: a top 20 pixels above the baseline gives -20.
    outRect.origin.y = static_cast<float>(-(slot->metrics.horiBearingY >> 6));
    outRect.size.width = static_cast<float>(slot->metrics.width >> 6);
    outRect.size.height = static_cast<float>(slot->metrics.height >> 6);
    outXAdvance = static_cast<int>(slot->metrics.horiAdvance >> 6);
    outWidth = bitmap.width;
    outHeight = bitmap.rows;

    unsigned char* result = bitmap.buffer;
    if (result && bitmap.pitch != static_cast<int>(bitmap.width)) {
        // Rows padded (or stored bottom-up): hand out a tight copy.
        static thread_local std::vector<unsigned char> tight;
        tight.resize(static_cast<size_t>(outWidth * outHeight));
        for (long row = 0; row < outHeight; ++row) {
            // A negative pitch means the bottom row is stored first, so with pitch -12 and three
            // rows the top row is read from offset 24.
            const unsigned char* src = bitmap.pitch > 0
                                           ? bitmap.buffer + row * bitmap.pitch
                                           : bitmap.buffer + (outHeight - 1 - row) * static_cast<long>(-bitmap.pitch);
            std::memcpy(tight.data() + row * outWidth, src, static_cast<size_t>(outWidth));
        }
        result = tight.data();
    }

    if (_outlineSize > 0 && outWidth > 0 && outHeight > 0 && result) {
        // The copy is needed because getGlyphBitmapWithOutline loads the glyph again into the same
        // slot, overwriting the pixels result may point to.
        auto* copy = new (std::nothrow) unsigned char[outWidth * outHeight];
        if (!copy) return fail();
        std::memcpy(copy, result, static_cast<size_t>(outWidth * outHeight));

        FT_BBox bbox{};
        unsigned char* outlineBitmap = getGlyphBitmapWithOutline(glyphCode, bbox);
        if (!outlineBitmap) {
            delete[] copy;
            return fail();
        }
        // Both boxes are compared in whole pixels with y pointing up. Take a 10 x 12 glyph with
        // left 1 and top 12, outlined by 2 pixels: the glyph spans x 1..11 and y 0..12, the
        // outline x -1..13 and y -2..14, and their union is 14 x 16.
        long glyphMinX = static_cast<long>(outRect.origin.x);
        long glyphMaxX = static_cast<long>(outRect.origin.x + outWidth);
        long glyphMaxY = static_cast<long>(-outRect.origin.y);
        long glyphMinY = static_cast<long>(-outHeight - outRect.origin.y);
        long outlineMinX = bbox.xMin >> 6;
        long outlineMaxX = bbox.xMax >> 6;
        long outlineMinY = bbox.yMin >> 6;
        long outlineMaxY = bbox.yMax >> 6;
        long outlineWidth = outlineMaxX - outlineMinX;
        long outlineHeight = outlineMaxY - outlineMinY;

        long blendMinX = std::min(glyphMinX, outlineMinX);
        long blendMaxX = std::max(glyphMaxX, outlineMaxX);
        long blendMaxY = std::max(glyphMaxY, outlineMaxY);
        long blendMinY = std::min(glyphMinY, outlineMinY);
        long blendWidth = blendMaxX - blendMinX;
        long blendHeight = blendMaxY - blendMinY;

        outRect.origin.x = static_cast<float>(blendMinX);
        // Adding the outline size keeps the top where the bare glyph had it: in the example 2 - 14
        // = -12.
        outRect.origin.y = static_cast<float>(_outlineSize - blendMaxY);

        unsigned char* blend = nullptr;
        if (outlineWidth > 0 && outlineHeight > 0 && blendWidth > 0 && blendHeight > 0) {
            blend = new (std::nothrow) unsigned char[blendWidth * blendHeight * 2];
        }
        if (blend) {
            // Pixels covered by only one of the two images keep zero in the other's byte.
            std::memset(blend, 0, static_cast<size_t>(blendWidth * blendHeight * 2));
            long px = outlineMinX - blendMinX;
            long py = blendMaxY - outlineMaxY;
            for (long y = 0; y < outlineHeight; ++y) {
                for (long x = 0; x < outlineWidth; ++x) {
                    // The even byte of each pixel is the outline's coverage, the odd byte the
                    // glyph's. Both boxes lie inside the union, so the offsets are never negative;
                    // in the example the outline starts at (0, 0) and the glyph at (2, 2).
                    blend[((py + y) * blendWidth + px + x) * 2] = outlineBitmap[y * outlineWidth + x];
                }
            }
            px = glyphMinX - blendMinX;
            py = blendMaxY - glyphMaxY;
            for (long y = 0; y < outHeight; ++y) {
                for (long x = 0; x < outWidth; ++x) {
                    blend[((py + y) * blendWidth + px + x) * 2 + 1] = copy[y * outWidth + x];
                }
            }
        }
        outRect.size.width = static_cast<float>(blendWidth);
        outRect.size.height = static_cast<float>(blendHeight);
        outWidth = blendWidth;
        outHeight = blendHeight;
        delete[] outlineBitmap;
        delete[] copy;
        return blend;
    }
    return result;
}

// Judges the glyph that FT_Load_Glyph has just put in the slot, so it must run before
// FT_Render_Glyph turns the outline into a bitmap.
bool FontFreeType::glyphCellFits(uint32_t glyphCode) const {
    FT_GlyphSlot slot = _fontRef->glyph;
    long width = 0;
    long height = 0;
    if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
        // The box is in 1/64 pixel; the low edge rounds down and the high edge up. From -10 to 70
        // covers pixels -1 to 1, a width of 3.
        FT_BBox box{};
        FT_Outline_Get_CBox(&slot->outline, &box);
        // In whole pixels, as the rasteriser covers them.
        width = ((box.xMax + 63) >> 6) - (box.xMin >> 6);
        height = ((box.yMax + 63) >> 6) - (box.yMin >> 6);
    } else if (slot->format == FT_GLYPH_FORMAT_BITMAP) {
        width = static_cast<long>(slot->bitmap.width);
        height = static_cast<long>(slot->bitmap.rows);
    }
    // The bitmap alone, grown by the outline on both sides; the atlas weighs
    // the cell's margins exactly once the glyph is drawn.
    const long outline = 2 * static_cast<long>(std::max(_outlineSize, 0.0f));
    if (bitmapFitsAPage(width + outline, height + outline)) {
        // A ready-made bitmap needs no outline drawing and charges nothing. An outline refused for
        // its work returns false without reaching the log below, as the budget does its own
        // logging.
        if (slot->format != FT_GLYPH_FORMAT_OUTLINE) return true;
        FT_BBox box{};
        FT_Outline_Get_CBox(&slot->outline, &box);
        return outlineWorkFits(slot->outline, static_cast<long>(box.xMin >> 6), static_cast<long>(box.yMin >> 6),
                               width, height);
    }
    log("FontFreeType: the glyph of U+%04X would take %ld x %ld pixels, more than a page; left out before it is "
        "drawn",
        static_cast<unsigned int>(glyphCode), width, height);
    return false;
}

// Draws the glyph's stroked shape as a tight 8-bit mask, top row first, allocated with new[] for
// the caller to free. bbox receives its position in 1/64 pixel. Embedded bitmaps are skipped on
// loading, since the stroker needs an outline.
unsigned char* FontFreeType::getGlyphBitmapWithOutline(uint32_t glyphCode, FT_BBox& bbox) {
    if (!_stroker || FT_Load_Char(_fontRef, glyphCode, FT_LOAD_NO_BITMAP) != 0) return nullptr;
    if (_fontRef->glyph->format != FT_GLYPH_FORMAT_OUTLINE) return nullptr;
    FT_Glyph glyph = nullptr;
    if (FT_Get_Glyph(_fontRef->glyph, &glyph) != 0) return nullptr;

    unsigned char* result = nullptr;
    // The arguments ask for the outer border and for the source glyph to be released when it is
    // replaced, so the single FT_Done_Glyph below is enough.
    FT_Glyph_StrokeBorder(&glyph, _stroker, 0, 1);
    if (glyph->format == FT_GLYPH_FORMAT_OUTLINE) {
        FT_Outline* outline = &reinterpret_cast<FT_OutlineGlyph>(glyph)->outline;
        FT_Glyph_Get_CBox(glyph, FT_GLYPH_BBOX_GRIDFIT, &bbox);
        long width = (bbox.xMax - bbox.xMin) >> 6;
        long rows = (bbox.yMax - bbox.yMin) >> 6;
        // The stroked outline is a second drawing with its own charge, on top of the one
        // glyphCellFits made for the plain glyph.
        if (width > 0 && rows > 0 &&
            outlineWorkFits(*outline, static_cast<long>(bbox.xMin >> 6), static_cast<long>(bbox.yMin >> 6), width,
                            rows)) {
            result = new (std::nothrow) unsigned char[width * rows];
        }
        if (result) {
            std::memset(result, 0, static_cast<size_t>(width * rows));
            FT_Bitmap bitmap{};
            bitmap.buffer = result;
            bitmap.width = static_cast<unsigned int>(width);
            bitmap.rows = static_cast<unsigned int>(rows);
            bitmap.pitch = static_cast<int>(width);
            bitmap.num_grays = 256;
            bitmap.pixel_mode = FT_PIXEL_MODE_GRAY;
            FT_Raster_Params params{};
            params.source = outline;
            params.target = &bitmap;
            params.flags = FT_RASTER_FLAG_AA;
            // The rasteriser puts the bitmap's bottom-left pixel at (0, 0), so the outline is
            // moved there. bbox keeps the original position, which getGlyphBitmap needs to align
            // the two images.
            FT_Outline_Translate(outline, -bbox.xMin, -bbox.yMin);
            FT_Outline_Render(s_library, outline, &params);
        }
    }
    FT_Done_Glyph(glyph);
    return result;
}

// Copies one glyph onto a page with its top-left corner at (posX, posY). For an outlined font it
// takes over bitmap and frees it, even when nothing is drawn; otherwise the pixels belong to
// whoever supplied them. dest has two bytes per pixel with an outline, one without.
void FontFreeType::renderCharAt(unsigned char* dest, int posX, int posY, unsigned char* bitmap, long bitmapWidth,
                                long bitmapHeight) {
    if (!dest || !bitmap || posX < 0 || posY < 0) {
        if (_outlineSize > 0) delete[] bitmap;
        return;
    }
    // Whatever the caller asked, nothing lands outside the 512 x 512 page.
    auto clip = [](long origin, long extent, long limit) { return std::max(0L, std::min(extent, limit - origin)); };
    if (_distanceFieldEnabled) {
        unsigned char* map = makeDistanceMap(bitmap, bitmapWidth, bitmapHeight);
        if (!map) return;
        long mapWidth = bitmapWidth + 2 * DistanceMapSpread;
        long mapHeight = bitmapHeight + 2 * DistanceMapSpread;
        // Cut to what is left of the page: at posX 508 a 16-pixel map copies 4 columns, and at 520
        // the negative remainder becomes 0.
        long copyWidth = clip(posX, mapWidth, kPageWidth);
        long copyHeight = clip(posY, mapHeight, kPageHeight);
        for (long y = 0; y < copyHeight; ++y) {
            std::memcpy(dest + (posY + y) * kPageWidth + posX, map + y * mapWidth, static_cast<size_t>(copyWidth));
        }
        std::free(map);
    } else if (_outlineSize <= 0) {
        long copyWidth = clip(posX, bitmapWidth, kPageWidth);
        long copyHeight = clip(posY, bitmapHeight, kPageHeight);
        for (long y = 0; y < copyHeight; ++y) {
            std::memcpy(dest + (posY + y) * kPageWidth + posX, bitmap + y * bitmapWidth,
                        static_cast<size_t>(copyWidth));
        }
    } else {
        long copyWidth = clip(posX, bitmapWidth, kPageWidth);
        long copyHeight = clip(posY, bitmapHeight, kPageHeight);
        for (long y = 0; y < copyHeight; ++y) {
            // Offsets and lengths double because each pixel is an outline and glyph pair: page
            // pixel (10, 3) starts at byte (3 * 512 + 10) * 2 = 3092.
            std::memcpy(dest + ((posY + y) * kPageWidth + posX) * 2, bitmap + y * bitmapWidth * 2,
                        static_cast<size_t>(copyWidth * 2));
        }
        delete[] bitmap;
    }
}

}  // namespace ge
