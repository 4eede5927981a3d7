/*
 * Draws the glyphs of a font on demand and packs them in rows into texture pages of 512 x 512.
 * prepareLetterDefinitions is the main path: it picks the characters without a definition, maps
 * them to the font's codes, draws each with FreeType or else the system font, and records where it
 * lies. Only the current page has a CPU copy, _currentPageData, so its changed rows must be
 * uploaded before newPage clears it. A font that is not a FontFreeType gets no pages here; its
 * textures and definitions come in through addTexture and addLetterDefinition.
 */
#include "text/FontAtlas.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>

#include "core/Director.h"
#include "core/LoadBudget.h"
#include "core/Log.h"
#include "core/StringUtils.h"
#include "platform-linux/Device.h"
#include "renderer/Texture2D.h"
#include "scene/EventDispatcher.h"
#include "text/FontFreeType.h"

namespace ge {

namespace {

// Counts attempts to draw, not characters: one that falls back to the system font counts twice.
uint64_t s_renderedGlyphs = 0;

float contentScaleFactor() {
    Director* director = Director::getInstance();
    return director ? director->getContentScaleFactor() : 1.0f;
}

}  // namespace

const int FontAtlas::CacheTextureWidth = 512;
const int FontAtlas::CacheTextureHeight = 512;
// Room for 256 pages of one byte per pixel (262144 bytes each), or 128 pages for an outlined font
// with two bytes per pixel.
const size_t FontAtlas::MaxPageBytes = 64u << 20;
const char* const FontAtlas::CMD_PURGE_FONTATLAS = "__ge_PURGE_FONTATLAS";
const char* const FontAtlas::CMD_RESET_FONTATLAS = "__ge_RESET_FONTATLAS";

uint64_t FontAtlas::getRenderedGlyphCount() { return s_renderedGlyphs; }

FontAtlas::FontAtlas(Font& font) : _font(&font) {
    _fontFreeType = dynamic_cast<FontFreeType*>(_font.get());
    if (_fontFreeType) {
        _lineHeight = static_cast<float>(_font->getFontMaxHeight());
        _fontAscender = _fontFreeType->getFontAscender();
        // A distance map is wider than its glyph by the spread on both sides, hence twice the
        // spread.
        _letterPadding = _fontFreeType->isDistanceFieldEnabled() ? 2 * FontFreeType::DistanceMapSpread : 0;
        const float scale = contentScaleFactor();
        _fallbackFontDefinition._fontName = "";
        // The system font draws in pixels, so the size and the stroke below are multiplied by the
        // content scale factor.
        _fallbackFontDefinition._fontSize = static_cast<int>(_fontFreeType->getFontSize() * scale);
        _fallbackFontDefinition._alignment = TextHAlignment::CENTER;
        _fallbackFontDefinition._vertAlignment = TextVAlignment::BOTTOM;
        _fallbackFontDefinition._shadow._shadowEnabled = false;
        float outline = _fontFreeType->getOutlineSize();
        if (outline > 0) {
            _fallbackFontDefinition._stroke._strokeEnabled = true;
            // renderSystemFontGlyph relies on this black to tell the stroke from the letter's
            // fill.
            _fallbackFontDefinition._stroke._strokeColor = Color3B::BLACK;
            _fallbackFontDefinition._stroke._strokeAlpha = 255;
            _fallbackFontDefinition._stroke._strokeSize = outline * scale;
        }
        setupFirstPage();
        // The outline adds its width above and below the line.
        _lineHeight += 2 * outline;
    }
}

// The fallback buffer comes from malloc and the page from new[], so each has its own way of being
// freed.
FontAtlas::~FontAtlas() {
    std::free(_fallbackBuffer);
    delete[] _currentPageData;
    if (_iconv) iconv_close(static_cast<iconv_t>(_iconv));
}

// Makes page 0 and its blank CPU copy. If the copy cannot be allocated, _currentPageData stays
// null and prepareLetterDefinitions refuses to work.
void FontAtlas::setupFirstPage() {
    delete[] _currentPageData;
    _currentPageData = nullptr;
    auto* texture = new (std::nothrow) Texture2D;
    if (!texture) return;
    _currentPageDataSize = CacheTextureWidth * CacheTextureHeight;
    PixelFormat format = PixelFormat::A8;
    if (_fontFreeType->getOutlineSize() > 0) {
        // An outlined font needs two bytes per pixel, one for the outline and one for the fill.
        _currentPageDataSize *= 2;
        format = PixelFormat::AI88;
    }
    _currentPageData = new (std::nothrow) unsigned char[_currentPageDataSize];
    if (_currentPageData) {
        std::memset(_currentPageData, 0, static_cast<size_t>(_currentPageDataSize));
        texture->initWithData(_currentPageData, _currentPageDataSize, format, CacheTextureWidth, CacheTextureHeight,
                              Size(CacheTextureWidth, CacheTextureHeight));
        addTexture(texture, 0);
    }
    // The atlas map holds its own reference, so the one from new is given up; without a page
    // buffer this destroys the texture.
    texture->release();
}

// Forgets every page and definition together, since a definition kept past its page would point
// into a blank texture. Characters are drawn again when a text next asks for them.
void FontAtlas::reset() {
    _atlasTextures.clear();
    _currLineHeight = 0;
    _currentPage = 0;
    _currentPageOrigX = 0;
    _currentPageOrigY = 0;
    _letterDefinitions.clear();
    _pagesFull = false;
    setupFirstPage();
}

void FontAtlas::purgeTexturesAtlas() {
    if (!_fontFreeType) return;
    // The reset comes before the events, so listeners already find the new, empty first page.
    reset();
    Director* director = Director::getInstance();
    EventDispatcher* dispatcher = director ? director->getEventDispatcher() : nullptr;
    if (dispatcher) {
        dispatcher->dispatchCustomEvent(CMD_PURGE_FONTATLAS, this);
        dispatcher->dispatchCustomEvent(CMD_RESET_FONTATLAS, this);
    }
}

void FontAtlas::addLetterDefinition(char32_t letter, const FontLetterDefinition& definition) {
    _letterDefinitions[letter] = definition;
}

// False both for an unknown character and for one remembered as not drawable. In the second case
// outDefinition is still filled in, including its xAdvance.
bool FontAtlas::getLetterDefinitionForChar(char32_t letter, FontLetterDefinition& outDefinition) const {
    auto it = _letterDefinitions.find(letter);
    if (it == _letterDefinitions.end()) return false;
    outDefinition = it->second;
    return outDefinition.validDefinition;
}

void FontAtlas::addTexture(Texture2D* texture, int slot) {
    if (!texture) return;
    _atlasTextures[slot] = texture;
}

Texture2D* FontAtlas::getTexture(int slot) const {
    auto it = _atlasTextures.find(slot);
    return it == _atlasTextures.end() ? nullptr : it->second.get();
}

// Fills the map from character to glyph code for characters that have no definition, drawable or
// not. Repeated characters fall together in the map.
void FontAtlas::findNewCharacters(const std::u32string& text,
                                  std::unordered_map<unsigned int, unsigned int>& charCodeMap) {
    if (!_fontFreeType) return;
    std::u32string newChars;
    if (_letterDefinitions.empty()) {
        newChars = text;
    } else {
        for (char32_t c : text) {
            if (_letterDefinitions.find(c) == _letterDefinitions.end()) newChars.push_back(c);
        }
    }
    if (newChars.empty()) return;
    uint32_t encoding = _fontFreeType->getEncoding();
    if (encoding == FontFreeType::ENCODING_UNICODE) {
        for (char32_t c : newChars) charCodeMap[c] = c;
    } else if (encoding == FontFreeType::ENCODING_GB2312) {
        conversionU32TOGB2312(newChars, charCodeMap);
    } else {
        log("FontAtlas::findNewCharacters: Unsupported encoding:%d", static_cast<int>(encoding));
    }
}

void FontAtlas::conversionU32TOGB2312(const std::u32string& u32Text,
                                      std::unordered_map<unsigned int, unsigned int>& charCodeMap) {
    if (!_fontFreeType || _fontFreeType->getEncoding() != FontFreeType::ENCODING_GB2312) {
        log("Unsupported encoding:%d", _fontFreeType ? static_cast<int>(_fontFreeType->getEncoding()) : 0);
        return;
    }
    // The converter is opened on first use and kept until the destructor. A failure is remembered,
    // so it is tried and logged only once.
    if (!_iconv && !_iconvFailed) {
        iconv_t cd = iconv_open("GBK//TRANSLIT", "UTF-32LE");
        if (cd == reinterpret_cast<iconv_t>(-1)) {
            log("conversion from utf32 to gb2312 not available");
            _iconvFailed = true;
        } else {
            _iconv = cd;
        }
    }
    // One character at a time: GBK codes are one or two bytes, and a byte
    // count guessed from the character would misread every later code.
    for (char32_t c : u32Text) {
        unsigned int code = 0;
        bool converted = false;
        if (_iconv) {
            // The bytes are laid out by hand in the little-endian order named in iconv_open,
            // whatever the machine's own order is. U+4E2D becomes 2D 4E 00 00.
            unsigned char in[4] = {static_cast<unsigned char>(c & 0xFF), static_cast<unsigned char>((c >> 8) & 0xFF),
                                   static_cast<unsigned char>((c >> 16) & 0xFF),
                                   static_cast<unsigned char>((c >> 24) & 0xFF)};
            unsigned char out[8] = {};
            char* inPtr = reinterpret_cast<char*>(in);
            char* outPtr = reinterpret_cast<char*>(out);
            size_t inLeft = sizeof(in);
            size_t outLeft = sizeof(out);
            iconv_t cd = static_cast<iconv_t>(_iconv);
            // Puts the converter back in its initial state, so that a failed character cannot
            // affect the next.
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
            size_t result = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
            size_t produced = sizeof(out) - outLeft;
            if (result != static_cast<size_t>(-1) && inLeft == 0) {
                if (produced == 1) {
                    code = out[0];
                    converted = true;
                } else if (produced == 2) {
                    // The lead byte goes on top: the bytes D6 D0 for U+4E2D give the code 0xD6D0.
                    code = (static_cast<unsigned int>(out[0]) << 8) | out[1];
                    converted = true;
                }
            }
        }
        // ASCII has the same codes in GBK, so it works even without a converter.
        if (!converted && c < 0x80) {
            code = c;
            converted = true;
        }
        // A character without a code stays out of the map, and prepareLetterDefinitions then gives
        // it no definition.
        if (converted) {
            charCodeMap[c] = code;
        } else {
            log("FontAtlas: no GB2312 code for U+%04X", static_cast<unsigned int>(c));
        }
    }
}

// Starts a blank page and makes it the current one. The caller must have uploaded the old page's
// rows, because the shared CPU copy is cleared here, and must itself set the column and row height
// back to 0.
bool FontAtlas::newPage() {
    // Each page is a texture and a CPU copy's worth of uploads: a text of
    // many distinct large characters stops adding them at the limit.
    const size_t pageBytes = static_cast<size_t>(std::max(_currentPageDataSize, 0));
    // Counts the page about to be added, so the total may reach the limit exactly but not pass it.
    if ((_atlasTextures.size() + 1) * pageBytes > MaxPageBytes) {
        if (!_pagesFull) {
            log("FontAtlas: the glyph pages of %s reach their limit of %zu bytes (%zu pages); further characters "
                "are not drawn",
                _fontFreeType->getFontName().c_str(), MaxPageBytes, _atlasTextures.size());
        }
        _pagesFull = true;
        return false;
    }
    auto* texture = new (std::nothrow) Texture2D;
    if (!texture || !_currentPageData) {
        delete texture;
        return false;
    }
    _currentPageOrigY = 0;
    std::memset(_currentPageData, 0, static_cast<size_t>(_currentPageDataSize));
    ++_currentPage;
    if (_antialiasEnabled) {
        texture->setAntiAliasTexParameters();
    } else {
        texture->setAliasTexParameters();
    }
    PixelFormat format = _fontFreeType->getOutlineSize() > 0 ? PixelFormat::AI88 : PixelFormat::A8;
    texture->initWithData(_currentPageData, _currentPageDataSize, format, CacheTextureWidth, CacheTextureHeight,
                          Size(CacheTextureWidth, CacheTextureHeight));
    addTexture(texture, _currentPage);
    texture->release();
    return true;
}

// Sends rows startY up to, but not including, endY of the current page in full width. An empty
// range does nothing, which prepareLetterDefinitions uses once a page is finished.
void FontAtlas::uploadBand(int startY, int endY) {
    startY = std::max(0, startY);
    endY = std::min(CacheTextureHeight, endY);
    if (endY <= startY || !_currentPageData) return;
    Texture2D* texture = getTexture(_currentPage);
    if (!texture) return;
    int bytesPerPixel = _fontFreeType->getOutlineSize() > 0 ? 2 : 1;
    // The source begins at the band's first row: row 40 is at byte 20480 with one byte per pixel
    // and at 40960 with two.
    texture->updateWithData(_currentPageData + static_cast<long>(startY) * CacheTextureWidth * bytesPerPixel, 0,
                            startY, CacheTextureWidth, endY - startY);
}

// Draws a character with the system font when FreeType gives no advance. Without an outline the
// result is _fallbackBuffer, which the atlas owns and the next call frees; with an outline it is a
// new[] array that passes to the caller. On failure to get an image, xAdvance is 0, which makes
// the character undrawable.
unsigned char* FontAtlas::renderSystemFontGlyph(char32_t character, long& outWidth, long& outHeight,
                                                Rect& outRect, int& xAdvance) {
    std::free(_fallbackBuffer);
    _fallbackBuffer = nullptr;
    ++s_renderedGlyphs;

    std::string utf8;
    int width = 0;
    int height = 0;
    bool premultiplied = false;
    Data data;
    if (StringUtils::UTF32ToUTF8(std::u32string(1, character), utf8)) {
        data = Device::getTextureDataForText(utf8.c_str(), _fallbackFontDefinition, Device::TextAlign::BOTTOM, width,
                                             height, premultiplied);
    }
    // The loops below read four bytes per pixel, so a shorter buffer is treated as no image.
    if (data.isNull() || width <= 0 || height <= 0 ||
        data.getSize() < static_cast<ssize_t>(width) * static_cast<ssize_t>(height) * 4) {
        outRect.size = Size(0, 0);
        xAdvance = 0;
        return nullptr;
    }
    outWidth = width;
    outHeight = height;
    xAdvance = width;
    // The negative ascender cancels the one added to offsetY later, which places the image at the
    // top of the line.
    outRect = Rect(0, static_cast<float>(-_fontAscender), static_cast<float>(width), static_cast<float>(height));

    const unsigned char* rgba = data.getBytes();
    long pixels = static_cast<long>(width) * height;
    auto grey = [](const unsigned char* p) {
        // The weights add up to 1000, and the 500 rounds to the nearest value; white stays 255.
        return static_cast<unsigned char>((p[0] * 299 + p[1] * 587 + p[2] * 114 + 500) / 1000);
    };
    if (_fontFreeType->getOutlineSize() <= 0) {
        _fallbackBuffer = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(pixels)));
        if (!_fallbackBuffer) return nullptr;
        for (long i = 0; i < pixels; ++i) {
            const unsigned char* p = rgba + i * 4;
            _fallbackBuffer[i] = p[3] != 0 ? grey(p) : 0;
        }
        return _fallbackBuffer;
    }
    auto* pair = new (std::nothrow) unsigned char[pixels * 2];
    if (!pair) return nullptr;
    for (long i = 0; i < pixels; ++i) {
        const unsigned char* p = rgba + i * 4;
        if (p[3] == 0) {
            pair[i * 2] = 0;
            pair[i * 2 + 1] = 0;
        } else {
            // The first byte marks every visible pixel, the second holds the fill. A pixel without
            // red is taken as the black stroke and gives 255, 0, while a white one gives 255, 255.
            pair[i * 2] = 255;
            pair[i * 2 + 1] = p[0] == 0 ? 0 : grey(p);
        }
    }
    return pair;
}

// Returns false when there is nothing new to draw or no page to draw on. True means that new
// characters were handled, even if some were left out as undrawable.
bool FontAtlas::prepareLetterDefinitions(const std::u32string& text) {
    if (!_fontFreeType || !_currentPageData) return false;
    std::unordered_map<unsigned int, unsigned int> codes;
    findNewCharacters(text, codes);
    if (codes.empty()) return false;
    // The glyphs of one text share a budget (that of the load laying it out,
    // or one of their own): what FreeType does to draw them is charged.
    LoadBudget::Scope budget(_fontFreeType->getFontName());

    const bool outlined = _fontFreeType->getOutlineSize() > 0;
    const bool distanceField = _fontFreeType->isDistanceFieldEnabled();
    const float halfPadding = static_cast<float>(_letterPadding / 2);
    const float halfEdge = static_cast<float>(_letterEdgeExtend / 2);
    const float scale = contentScaleFactor();
    // Rows above the current one were uploaded by earlier calls, so the band to send starts here.
    int startY = static_cast<int>(_currentPageOrigY);

    // In the text's order, so that the first characters are the ones drawn
    // when the pages reach their limit.
    for (char32_t character : text) {
        auto found = codes.find(character);
        if (found == codes.end()) continue;
        const unsigned int glyphCode = found->second;
        // Taking the character out of the map makes its later occurrences in the same text skip
        // the work.
        codes.erase(found);
        if (_pagesFull) {
            // Remembered as not drawable, so that the text does not ask again.
            _letterDefinitions[character] = FontLetterDefinition();
            continue;
        }
        long w = 0;
        long h = 0;
        Rect rect;
        int xAdvance = 0;
        ++s_renderedGlyphs;
        unsigned char* bitmap = _fontFreeType->getGlyphBitmap(glyphCode, w, h, rect, xAdvance);
        // An outlined bitmap belongs to this loop and must be deleted or handed to renderCharAt. A
        // plain one from FreeType is not freed here.
        bool ownedImage = outlined && bitmap && w > 0 && h > 0;
        // An advance of 0 is taken to mean that the font lacks the glyph.
        if (xAdvance == 0) {
            if (ownedImage) delete[] bitmap;
            bitmap = renderSystemFontGlyph(character, w, h, rect, xAdvance);
            ownedImage = outlined && bitmap;
        }
        // Frees the bitmap by its origin: the fallback buffer with free, an outlined image with
        // delete[], and a plain FreeType bitmap not at all.
        auto dropBitmap = [&]() {
            if (bitmap && bitmap == _fallbackBuffer) {
                std::free(_fallbackBuffer);
                _fallbackBuffer = nullptr;
            } else if (ownedImage) {
                delete[] bitmap;
            }
            bitmap = nullptr;
        };

        FontLetterDefinition definition;
        if (bitmap && w > 0 && h > 0) {
            float cellWidth = rect.size.width + _letterPadding + _letterEdgeExtend;
            float cellHeight = static_cast<float>(_letterPadding + h + _letterEdgeExtend);
            // What the copy writes: the bitmap, or its distance map, past the
            // half edge.
            float writeWidth = halfEdge + w + (distanceField ? 2 * FontFreeType::DistanceMapSpread : 0);
            // The copy can reach further right than the cell, so the wider of the two decides
            // whether the glyph fits.
            float fitWidth = std::max(cellWidth, writeWidth);
            if (fitWidth > CacheTextureWidth || cellHeight > CacheTextureHeight) {
                log("FontAtlas: the glyph of U+%04X (%ld x %ld pixels) does not fit a page; left out",
                    static_cast<unsigned int>(character), w, h);
                dropBitmap();
                // The advance is kept although nothing is drawn, and the stored entry stops later
                // texts from trying again.
                definition.validDefinition = false;
                definition.xAdvance = xAdvance;
                _letterDefinitions[character] = definition;
                continue;
            }
            // Starts a new row below the tallest cell of the finished one. At column 500 a glyph
            // 20 wide would end at 520, past 512, so it moves to column 0.
            if (_currentPageOrigX + fitWidth > CacheTextureWidth) {
                _currentPageOrigY += _currLineHeight;
                _currLineHeight = 0;
                _currentPageOrigX = 0;
                if (_currentPageOrigY + _lineHeight + _letterPadding + _letterEdgeExtend >= CacheTextureHeight) {
                    // Sends the finished page before newPage clears the copy. startY then stays at
                    // the page's end, so later uploads are empty if no page follows, and goes to 0
                    // if one does.
                    uploadBand(startY, CacheTextureHeight);
                    startY = CacheTextureHeight;
                    if (newPage()) startY = 0;
                }
            }
            // A cell taller than the rest of the page also needs a new page,
            // whatever the font's line height says.
            if (!_pagesFull && _currentPageOrigY + cellHeight > CacheTextureHeight) {
                uploadBand(startY, CacheTextureHeight);
                startY = CacheTextureHeight;
                if (newPage()) startY = 0;
                _currentPageOrigX = 0;
                _currLineHeight = 0;
            }
            // Either call to newPage above may have hit the limit, so this must be tested before
            // anything is drawn.
            if (_pagesFull) {
                dropBitmap();
                _letterDefinitions[character] = FontLetterDefinition();
                continue;
            }
            // The row is as high as its tallest cell, and the next row starts that far down.
            _currLineHeight = std::max(_currLineHeight, static_cast<int>(cellHeight));
            bool releasedByCopy = outlined;  // renderCharAt frees two-byte images
            _fontFreeType->renderCharAt(_currentPageData, static_cast<int>(_currentPageOrigX + halfEdge),
                                        static_cast<int>(_currentPageOrigY + halfEdge), bitmap, w, h);
            if (releasedByCopy) {
                // renderCharAt has freed the image, so both marks are cleared to keep it from
                // being freed again.
                bitmap = nullptr;
                ownedImage = false;
            }
            // Position and size are divided by the content scale factor, so at a scale of 2 column
            // 100 becomes 50. The offsets and the advance are not divided here.
            definition.U = _currentPageOrigX / scale;
            definition.V = _currentPageOrigY / scale;
            definition.width = cellWidth / scale;
            definition.height = (rect.size.height + _letterPadding + _letterEdgeExtend) / scale;
            // The cell starts before the glyph's own origin by half the padding and half the edge,
            // so the offsets move back by the same amount.
            definition.offsetX = rect.origin.x - halfPadding - halfEdge;
            definition.offsetY = rect.origin.y + _fontAscender - halfPadding - halfEdge;
            definition.textureID = _currentPage;
            definition.validDefinition = true;
            // The extra column keeps neighbouring cells apart.
            _currentPageOrigX += cellWidth + 1;
        } else {
            dropBitmap();
            // A glyph with an advance but no image, as a space may be, is valid and only moves the
            // text on.
            definition.validDefinition = xAdvance != 0;
            _currentPageOrigX += 1;
        }
        definition.xAdvance = xAdvance;
        _letterDefinitions[character] = definition;
    }

    // One upload covers all rows touched since startY on the current page. With startY 40 and a
    // last row at 80 that is 20 high, rows 40 to 99 are sent.
    uploadBand(startY, static_cast<int>(_currentPageOrigY) + _currLineHeight);
    return true;
}

}  // namespace ge
