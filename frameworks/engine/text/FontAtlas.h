#pragma once
// The glyph pages of one font and where each character lies in them. A
// FreeType font's atlas grows on demand: new characters are rendered (by
// FreeType, or by the system font when the face lacks them) into a CPU copy
// of the current 512 x 512 page and the rows touched are uploaded. Its pages
// together take at most MaxPageBytes: characters that would need a page past
// that are not drawn (logged once). Shared between labels through
// FontAtlasCache. Main thread only.
#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>

#include "core/FontDefinition.h"
#include "core/Ref.h"
#include "core/RefPtr.h"
#include "core/math/Geometry.h"

namespace ge {

class Font;
class FontFreeType;
class Texture2D;

struct FontLetterDefinition {
    float U = 0;  // glyph rectangle in its page, points
    float V = 0;
    float width = 0;
    float height = 0;
    float offsetX = 0;  // pixels: bearing of the rectangle's left edge
    float offsetY = 0;  // pixels: from the line top down to the rectangle's top
    int textureID = 0;
    bool validDefinition = false;
    int xAdvance = 0;  // pixels
};

class FontAtlas : public Ref {
public:
    static const int CacheTextureWidth;
    static const int CacheTextureHeight;
    // The most bytes an atlas's pages take together (64 MiB: 256 pages of
    // one byte per pixel, 128 of two with an outline).
    static const size_t MaxPageBytes;
    static const char* const CMD_PURGE_FONTATLAS;
    static const char* const CMD_RESET_FONTATLAS;

    explicit FontAtlas(Font& font);
    ~FontAtlas() override;
    FontAtlas(const FontAtlas&) = delete;
    FontAtlas& operator=(const FontAtlas&) = delete;

    void addLetterDefinition(char32_t letter, const FontLetterDefinition& definition);
    // False when absent (out untouched) or not drawable.
    bool getLetterDefinitionForChar(char32_t letter, FontLetterDefinition& outDefinition) const;

    // True when at least one new character was processed.
    bool prepareLetterDefinitions(const std::u32string& text);

    void addTexture(Texture2D* texture, int slot);
    Texture2D* getTexture(int slot) const;
    const std::unordered_map<int64_t, RefPtr<Texture2D>>& getTextures() const { return _atlasTextures; }

    float getLineHeight() const { return _lineHeight; }
    void setLineHeight(float newHeight) { _lineHeight = newHeight; }
    Font* getFont() const { return _font.get(); }
    size_t getLetterDefinitionCount() const { return _letterDefinitions.size(); }

    // FreeType atlases: empties the pages and definitions, then dispatches
    // CMD_PURGE_FONTATLAS and CMD_RESET_FONTATLAS with this atlas.
    void purgeTexturesAtlas();

    // The glyph code of each new character of the text (FreeType atlases).
    void findNewCharacters(const std::u32string& text, std::unordered_map<unsigned int, unsigned int>& charCodeMap);
    void conversionU32TOGB2312(const std::u32string& u32Text, std::unordered_map<unsigned int, unsigned int>& charCodeMap);

    // How many glyphs were rendered since the atlas was made (FreeType or
    // system font): steady frames must not move it.
    static uint64_t getRenderedGlyphCount();

private:
    void reset();
    void setupFirstPage();
    bool newPage();
    void uploadBand(int startY, int endY);
    unsigned char* renderSystemFontGlyph(char32_t character, long& outWidth, long& outHeight, Rect& outRect,
                                         int& xAdvance);

    std::unordered_map<int64_t, RefPtr<Texture2D>> _atlasTextures;
    std::unordered_map<char32_t, FontLetterDefinition> _letterDefinitions;
    float _lineHeight = 0;
    RefPtr<Font> _font;
    FontFreeType* _fontFreeType = nullptr;
    void* _iconv = nullptr;  // iconv_t, opened on first use
    bool _iconvFailed = false;

    int _currentPage = 0;
    unsigned char* _currentPageData = nullptr;
    int _currentPageDataSize = 0;
    float _currentPageOrigX = 0;
    float _currentPageOrigY = 0;
    int _letterPadding = 0;
    int _letterEdgeExtend = 2;
    int _fontAscender = 0;
    bool _antialiasEnabled = true;
    bool _pagesFull = false;  // no page may be added: new characters are not drawn
    int _currLineHeight = 0;
    FontDefinition _fallbackFontDefinition;
    unsigned char* _fallbackBuffer = nullptr;
};

}  // namespace ge
