#pragma once
// A TrueType or OpenType font file read with FreeType: a face sized for the
// screen that renders single glyphs into 8-bit coverage bitmaps (merged with
// a stroked outline, or turned into a distance map) and copies them into
// atlas pages. The file's bytes are read once per name and shared by every
// size and outline of it. Main thread only.
#include <cstdint>
#include <string>
#include <unordered_map>

#include "core/Data.h"
#include "core/math/Geometry.h"
#include "text/Font.h"

typedef struct FT_FaceRec_* FT_Face;
typedef struct FT_StrokerRec_* FT_Stroker;
typedef struct FT_BBox_ FT_BBox;

namespace ge {

enum class GlyphCollection { DYNAMIC = 0, ASCII_PRINTABLE = 1, LATIN1_PRINTABLE = 2, CUSTOM = 3 };

class FontFreeType : public Font {
public:
    // Pixels of distance-field margin on each side of a glyph.
    static const int DistanceMapSpread;
    // FreeType's charmap tags the atlas understands.
    static const uint32_t ENCODING_UNICODE;
    static const uint32_t ENCODING_GB2312;

    // Whether a size and an outline (points) are within what a font may
    // draw: a positive size whose em square at the current content scale,
    // with the outline on each side and the margins of an atlas cell (and of
    // a distance field), fits a 512-pixel glyph page. Logs why not, naming
    // `fontName`.
    static bool sizeFits(const std::string& fontName, float fontSize, float outline, bool distanceField = false);

    // Null when the file cannot be read or FreeType cannot use it, or the
    // size does not fit.
    static FontFreeType* create(const std::string& fontName, float fontSize, GlyphCollection glyphs,
                                const char* customGlyphs, bool distanceFieldEnabled = false, float outline = 0);
    // Closes the FreeType library and forgets the cached font files.
    static void shutdownFreeType();

    FontAtlas* createFontAtlas() override;
    int* getHorizontalKerningForTextUTF32(const std::u32string& text, int& outNumLetters) const override;
    int getFontMaxHeight() const override { return _lineHeight; }

    int getFontAscender() const;
    float getFontSize() const { return _fontSize; }
    float getOutlineSize() const { return _outlineSize; }
    uint32_t getEncoding() const { return _encoding; }
    bool isDistanceFieldEnabled() const { return _distanceFieldEnabled; }
    const std::string& getFontName() const { return _fontName; }
    GlyphCollection getGlyphCollection() const { return _usedGlyphs; }

    // The glyph's coverage (w x h bytes; two bytes per pixel, outline then
    // fill, with an outline), its box (origin = bearing) and advance in
    // pixels; null with a zero advance when the face cannot draw it. Without
    // an outline the bitmap is FreeType's, valid until the next glyph; with
    // one it is new[]-allocated and renderCharAt frees it.
    unsigned char* getGlyphBitmap(uint32_t glyphCode, long& outWidth, long& outHeight, Rect& outRect,
                                  int& outXAdvance);
    // Copies a bitmap from getGlyphBitmap into a page 512 pixels wide whose
    // rows hold pageBytesPerPixel bytes per pixel.
    void renderCharAt(unsigned char* destPage, int posX, int posY, unsigned char* bitmap, long bitmapWidth,
                      long bitmapHeight);
    int getHorizontalKerningForChars(uint32_t firstChar, uint32_t secondChar) const;

    // How many faces share the cached bytes of a file (0 when none).
    static unsigned int getFontDataUseCount(const std::string& fontName);
    // The stroker's radius in 26.6 units (0 without an outline).
    long getStrokerRadius() const { return _strokerRadius; }

protected:
    FontFreeType(bool distanceFieldEnabled, float outline);
    ~FontFreeType() override;
    bool createFontObject(const std::string& fontName, float fontSize);

private:
    unsigned char* getGlyphBitmapWithOutline(uint32_t glyphCode, FT_BBox& bbox);
    // Whether the glyph loaded in the face's slot (not yet drawn), with its
    // outline and margins, fits a page; logs the one left out.
    bool glyphCellFits(uint32_t glyphCode) const;
    static bool initFreeType();

    struct DataRef {
        Data data;
        unsigned int referenceCount = 0;
    };
    static std::unordered_map<std::string, DataRef> s_fontDataCache;

    FT_Face _fontRef = nullptr;
    FT_Stroker _stroker = nullptr;
    uint32_t _encoding;
    std::string _fontName;
    float _fontSize = 0;
    bool _distanceFieldEnabled;
    float _outlineSize = 0;
    long _strokerRadius = 0;
    int _lineHeight = 0;
    FontAtlas* _fontAtlas = nullptr;
    GlyphCollection _usedGlyphs = GlyphCollection::LATIN1_PRINTABLE;
    std::string _customGlyphs;
    bool _holdsFontData = false;
};

}  // namespace ge
