/*
 * Reads bitmap font descriptors, in text or binary form, and turns them into font atlases. A
 * parsed descriptor becomes a BMFontConfiguration, kept by file name so that later fonts reuse it.
 * FontFNT::create loads the configuration and its page images, and createFontAtlas then copies the
 * character rectangles, scaled to points, into an atlas along with the page textures. Both parsers
 * fill the same maps and finish with the same check, which refuses a descriptor holding less than
 * it declares.
 */
#include "text/FontFNT.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <string_view>

#include "core/NamedFile.h"
#include "core/Data.h"
#include "core/Director.h"
#include "core/FileUtils.h"
#include "core/LoadBudget.h"
#include "core/Log.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"
#include "text/FontAtlas.h"

namespace ge {

namespace {

// Null until the first descriptor is parsed and again after purgeCachedData, so each user tests
// the pointer first.
std::unordered_map<std::string, RefPtr<BMFontConfiguration>>* s_configurations = nullptr;

// Pixels per point; 1 without a director, which leaves pixel values unchanged.
float contentScaleFactor() {
    Director* director = Director::getInstance();
    return director ? director->getContentScaleFactor() : 1.0f;
}

Texture2D* loadPage(const std::string& path) {
    Director* director = Director::getInstance();
    TextureCache* cache = director ? director->getTextureCache() : nullptr;
    return cache && !path.empty() ? cache->addImage(path) : nullptr;
}

// ----------------------------------------------------------------- text form

// A number after `key`, searched from `from`; on success `from` moves past
// the key. The number is what strtol/strtod read there (blanks first).
bool findKey(std::string_view line, std::string_view key, size_t& from, size_t& valueAt) {
    // Because `from` only moves forward, keys must be asked for in the order they stand in the
    // line. In "char id=65 x=10", "id=" leaves `from` at 8 and "x=" is then found at 11 with its
    // value at 13. A key that is not found leaves `from` where it was.
    size_t at = line.find(key, from);
    if (at == std::string_view::npos) return false;
    valueAt = at + key.size();
    from = valueAt;
    return true;
}

bool readLong(std::string_view line, size_t at, long& out) {
    // The line is a view into a string that ends at its zero byte or at a
    // line feed, so strtol stops inside it.
    std::string digits(line.substr(at, std::min<size_t>(line.size() - at, 32)));
    // The copy supplies the terminating zero that a string_view lacks. A key at the very end of
    // the line gives an empty copy, which the `end == begin` test rejects.
    const char* begin = digits.c_str();
    char* end = nullptr;
    // strtol sets errno only on failure, so a value left by an earlier call would otherwise look
    // like an overflow here.
    errno = 0;
    long value = std::strtol(begin, &end, 10);
    if (end == begin || errno == ERANGE) return false;
    out = value;
    return true;
}

bool readFloat(std::string_view line, size_t at, float& out) {
    std::string digits(line.substr(at, std::min<size_t>(line.size() - at, 32)));
    const char* begin = digits.c_str();
    char* end = nullptr;
    float value = std::strtof(begin, &end);
    // Refuses text without a number, and also overflow, "inf" and "nan", which strtof accepts but
    // which would spoil the glyph rectangles.
    if (end == begin || !std::isfinite(value)) return false;
    out = value;
    return true;
}

// False when either the key or its number is missing, with `out` unchanged. In the second case
// `from` has already moved past the key.
bool keyLong(std::string_view line, std::string_view key, size_t& from, long& out) {
    size_t at = 0;
    return findKey(line, key, from, at) && readLong(line, at, out);
}

bool keyFloat(std::string_view line, std::string_view key, size_t& from, float& out) {
    size_t at = 0;
    return findKey(line, key, from, at) && readFloat(line, at, out);
}

// Limits instead of wrapping: 40000 becomes 32767, where a plain cast would give -25536.
int16_t toInt16(long value) {
    return static_cast<int16_t>(std::clamp<long>(value, std::numeric_limits<int16_t>::min(),
                                                 std::numeric_limits<int16_t>::max()));
}

// Matters where long is wider than int; elsewhere the value passes unchanged.
int toInt(long value) {
    return static_cast<int>(
        std::clamp<long>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// A line shorter than the prefix simply compares unequal, since substr stops at the line's end.
bool startsWith(std::string_view line, std::string_view prefix) {
    return line.substr(0, prefix.size()) == prefix;
}

// ----------------------------------------------------------------- binary form

// What a descriptor declares of itself, against what it holds: a file cut
// short holds less than it declares (a count of -1 was not declared).
struct Declared {
    // Set by the common line or block; a descriptor without one is refused whatever else it holds.
    bool common = false;
    long pages = -1;
    long chars = -1;
    long kernings = -1;
    // Counts the records met, including text lines later skipped for a missing key, so one bad
    // line does not make the file look cut short.
    size_t charLines = 0;
    size_t kerningLines = 0;
};

// Whether the descriptor holds what it declares; refuses it (in one line
// naming it, LoadBudget::refuse) when it does not.
bool holdsWhatItDeclares(const Declared& declared, size_t pagesNamed) {
    if (!declared.common) {
        LoadBudget::refuse("a bitmap font without its common line (cut short?)");
        return false;
    }
    // Only a shortage is refused: declaring 2 pages and naming 1 fails, naming 3 passes. Pages are
    // counted by distinct id, so naming page 0 twice counts once.
    if (declared.pages >= 0 && pagesNamed < static_cast<size_t>(declared.pages)) {
        LoadBudget::refuse("a bitmap font declaring %ld pages names %zu (cut short?)", declared.pages, pagesNamed);
        return false;
    }
    if (declared.chars >= 0 && declared.charLines < static_cast<size_t>(declared.chars)) {
        LoadBudget::refuse("a bitmap font declaring %ld characters holds %zu (cut short?)", declared.chars,
                           declared.charLines);
        return false;
    }
    // Catches what the test above lets through: a count that is 0 or was never declared.
    if (declared.charLines == 0) {
        LoadBudget::refuse("a bitmap font holding no character");
        return false;
    }
    if (declared.kernings >= 0 && declared.kerningLines < static_cast<size_t>(declared.kernings)) {
        LoadBudget::refuse("a bitmap font declaring %ld kerning pairs holds %zu (cut short?)", declared.kernings,
                           declared.kerningLines);
        return false;
    }
    return true;
}

// Assembles little-endian bytes one at a time, so neither the alignment of the record nor the byte
// order of the machine matters: 34 12 in hexadecimal reads as 0x1234.
uint16_t u16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
// The same two bytes taken as signed: 0xFFFE is -2, as offsets and kerning amounts may be
// negative.
int16_t s16(const unsigned char* p) { return static_cast<int16_t>(u16(p)); }
// Each byte is widened to unsigned before the shift, because shifting a promoted int by 24 could
// run into its sign bit.
uint32_t u32(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

}  // namespace

// ----------------------------------------------------------------- configuration

BMFontConfiguration* BMFontConfiguration::create(const std::string& fntFile) {
    LoadBudget::Scope budget(fntFile);
    return createWith<BMFontConfiguration>([&](BMFontConfiguration* configuration) {
        // The character set doubles as the success sign: each parser returns null when it refuses
        // the file.
        configuration->characterSet = configuration->parseConfigFile(fntFile);
        return configuration->characterSet != nullptr;
    });
}

// The parsers release the set from its unique_ptr, which makes this object its sole owner.
BMFontConfiguration::~BMFontConfiguration() { delete characterSet; }

// Naming an id again replaces the earlier path. Page 0 also gives atlasName.
void BMFontConfiguration::setPage(int id, const std::string& name, const std::string& fntFile) {
    const std::string path = namedFileName(name, fntFile);
    pageNames[id] = path;
    if (id == 0) atlasName = path;
}

std::set<unsigned int>* BMFontConfiguration::parseConfigFile(const std::string& fntFile) {
    FileUtils* files = FileUtils::getInstance();
    if (!files) return nullptr;
    Data data = files->getDataFromFile(fntFile);
    if (data.isNull() || data.getSize() <= 0) return nullptr;
    const auto* bytes = data.getBytes();
    const auto size = static_cast<size_t>(data.getSize());
    // The letters "BMF" at the start select the binary parser; other content is tried as text.
    if (size >= 3 && bytes[0] == 'B' && bytes[1] == 'M' && bytes[2] == 'F') {
        return parseBinaryConfigFile(bytes, size, fntFile);
    }
    // Text cut at its first zero byte would be empty here, so the file is refused with a message
    // of its own.
    if (bytes[0] == 0) {
        LoadBudget::refuse("ge: Error parsing FNTfile: not a bitmap font (it starts with a zero byte)");
        return nullptr;
    }
    // Text ends at the first zero byte, or at the end of the data when there is none.
    const auto* end = static_cast<const unsigned char*>(std::memchr(bytes, 0, size));
    std::string contents(reinterpret_cast<const char*>(bytes), end ? static_cast<size_t>(end - bytes) : size);
    return parseTextConfigFile(contents, fntFile);
}

// Handles each line by its opening words and ignores lines it does not know. An unusable page,
// character or kerning line is logged and skipped; the whole file is refused only by the check at
// the end. The caller owns the returned set.
std::set<unsigned int>* BMFontConfiguration::parseTextConfigFile(const std::string& contents,
                                                                 const std::string& fntFile) {
    auto validCharsString = std::make_unique<std::set<unsigned int>>();
    Declared declared;
    std::string_view text(contents);
    size_t lineStart = 0;
    // A last line without a line feed is not read.
    for (size_t lineEnd = text.find('\n'); lineEnd != std::string_view::npos;
         lineStart = lineEnd + 1, lineEnd = text.find('\n', lineStart)) {
        std::string_view line = text.substr(lineStart, lineEnd - lineStart);
        size_t from = 0;
        long value = 0;
        if (startsWith(line, "info face")) {
            if (keyLong(line, "size=", from, value)) fontSize = toInt(value);
            // Padding is searched from the start of the line again, so it may stand before or
            // after the size.
            from = 0;
            size_t at = 0;
            if (findKey(line, "padding=", from, at)) {
                long top = 0, right = 0, bottom = 0, left = 0;
                std::string list(line.substr(at, std::min<size_t>(line.size() - at, 64)));
                // All four numbers or none: "padding=1,2,3,4" sets top 1, right 2, bottom 3 and
                // left 4, while a shorter list leaves the padding as it was.
                if (std::sscanf(list.c_str(), "%ld,%ld,%ld,%ld", &top, &right, &bottom, &left) == 4) {
                    padding.top = toInt(top);
                    padding.right = toInt(right);
                    padding.bottom = toInt(bottom);
                    padding.left = toInt(left);
                }
            }
        } else if (startsWith(line, "common lineHeight")) {
            // The line's opening alone counts as the declaration, even if the numbers after it
            // cannot be read.
            declared.common = true;
            if (keyLong(line, "lineHeight=", from, value)) commonHeight = toInt(value);
            if (keyLong(line, "pages=", from, value)) declared.pages = value;
        } else if (startsWith(line, "page id")) {
            long id = 0;
            size_t open = line.find('"');
            // Without an opening quote `close` is npos too, so the single test on `close` below
            // covers both quotes.
            size_t close = open == std::string_view::npos ? open : line.find('"', open + 1);
            if (!keyLong(line, "page id=", from, id) || close == std::string_view::npos || id < 0 || id > 255) {
                log("BMFontConfiguration: a page line without an id or a quoted file name in %s", fntFile.c_str());
                // The page stays unnamed, so a descriptor that declared its page count may then
                // fail the final check.
                continue;
            }
            setPage(static_cast<int>(id), std::string(line.substr(open + 1, close - open - 1)), fntFile);
        } else if (startsWith(line, "chars c")) {
            // This test must come before the one for "char", which a "chars count=" line would
            // also match and so be counted as a character.
            if (keyLong(line, "count=", from, value)) declared.chars = value;
        } else if (startsWith(line, "char")) {
            ++declared.charLines;
            BMFontCharDef def;
            long id = 0, xOffset = 0, yOffset = 0, xAdvance = 0;
            float x = 0, y = 0, width = 0, height = 0;
            // The chain stops at the first key that is missing, unreadable or out of this order,
            // and nothing of the line is stored.
            bool ok = keyLong(line, "id=", from, id) && id >= 0 && id <= 0xFFFFFFFFL &&
                      keyFloat(line, "x=", from, x) && keyFloat(line, "y=", from, y) &&
                      keyFloat(line, "width=", from, width) && keyFloat(line, "height=", from, height) &&
                      keyLong(line, "xoffset=", from, xOffset) && keyLong(line, "yoffset=", from, yOffset) &&
                      keyLong(line, "xadvance=", from, xAdvance);
            if (!ok) {
                log("BMFontConfiguration: a character line lacks a key in %s", fntFile.c_str());
                continue;
            }
            long page = 0;
            size_t pageFrom = from;
            // The page is optional: without the key the definition keeps its default. The value is
            // limited to what a byte holds, so 300 becomes 255.
            if (keyLong(line, "page=", pageFrom, page)) def.page = static_cast<uint8_t>(std::clamp<long>(page, 0, 255));
            def.charId = static_cast<uint32_t>(id);
            def.rect = Rect(x, y, width, height);
            def.xOffset = toInt16(xOffset);
            def.yOffset = toInt16(yOffset);
            def.xAdvance = toInt16(xAdvance);
            // A repeated id replaces the earlier definition, so there can be fewer definitions
            // than character lines.
            fontDefs[def.charId] = def;
            validCharsString->insert(def.charId);
        } else if (startsWith(line, "kernings c")) {
            if (keyLong(line, "count=", from, value)) declared.kernings = value;
        } else if (startsWith(line, "kerning first")) {
            ++declared.kerningLines;
            long first = 0, second = 0, amount = 0;
            if (!keyLong(line, "first=", from, first) || !keyLong(line, "second=", from, second) ||
                !keyLong(line, "amount=", from, amount) || first < 0 || second < 0 || first > 0xFFFFFFFFL ||
                second > 0xFFFFFFFFL) {
                log("BMFontConfiguration: a kerning line lacks a key in %s", fntFile.c_str());
                continue;
            }
            // Both codes go into one map key in this order, so the pair A, V is separate from V,
            // A; a repeated pair keeps the last amount.
            kerningPairs[kerningKey(static_cast<uint32_t>(first), static_cast<uint32_t>(second))] = toInt(amount);
        }
    }
    // Can only run after the last line, since the counts are declared ahead of the records they
    // describe. On refusal the unique_ptr frees the set.
    if (!holdsWhatItDeclares(declared, pageNames.size())) return nullptr;
    return validCharsString.release();
}

// Walks the blocks after a 4-byte header. Each block starts with one type byte and a 4-byte
// length, and `remains` always holds the bytes left from `cursor` on. Both are checked before they
// are used, so reads stay inside the data.
std::set<unsigned int>* BMFontConfiguration::parseBinaryConfigFile(const unsigned char* data, size_t size,
                                                                   const std::string& fntFile) {
    auto validCharsString = std::make_unique<std::set<unsigned int>>();
    Declared declared;
    // The caller has matched three letters only, and without this test `size - 4` would wrap round
    // for a 3-byte file.
    if (size < 4) {
        LoadBudget::refuse("BMFontConfiguration: a bitmap font shorter than its header");
        return nullptr;
    }
    size_t remains = size - 4;
    const unsigned char* cursor = data + 4;
    while (remains > 0) {
        if (remains < 5) {
            LoadBudget::refuse("BMFontConfiguration: a block header runs past its end");
            return nullptr;
        }
        const unsigned char type = cursor[0];
        const uint32_t blockSize = u32(cursor + 1);
        cursor += 5;
        remains -= 5;
        // With 25 bytes left, the block header takes 5, so a length of 20 just fits and 21 is
        // refused.
        if (blockSize > remains) {
            LoadBudget::refuse("BMFontConfiguration: block %u runs past its end", static_cast<unsigned>(type));
            return nullptr;
        }
        const unsigned char* block = cursor;
        switch (type) {
        case 1:
            // The last byte read below is at index 10, hence at least 11.
            if (blockSize < 11) {
                LoadBudget::refuse("BMFontConfiguration: the font's info block is too short");
                return nullptr;
            }
            fontSize = u16(block);
            padding.top = block[7];
            padding.right = block[8];
            padding.bottom = block[9];
            padding.left = block[10];
            break;
        case 2:
            if (blockSize < 2) {
                LoadBudget::refuse("BMFontConfiguration: the font's common block is too short");
                return nullptr;
            }
            commonHeight = u16(block);
            declared.common = true;
            // The page count sits at bytes 8 and 9. A shorter block leaves it undeclared, and the
            // number of pages is then not checked.
            if (blockSize >= 10) declared.pages = u16(block + 8);
            break;
        case 3: {
            // Zero-terminated names, page 0 first.
            size_t at = 0;
            int id = 0;
            while (at < blockSize) {
                // The search is bounded by the block, so a name without its zero byte is refused
                // instead of running into the next block.
                const void* zero = std::memchr(block + at, 0, blockSize - at);
                if (!zero) {
                    LoadBudget::refuse("BMFontConfiguration: a page name of the font is not terminated");
                    return nullptr;
                }
                size_t length = static_cast<size_t>(static_cast<const unsigned char*>(zero) - (block + at));
                if (length > 0 && id <= 255) {
                    setPage(id, std::string(reinterpret_cast<const char*>(block + at), length), fntFile);
                }
                at += length + 1;
                // Counts empty names as well, so the names after them keep their page ids. "a.png"
                // followed by "b.png" gives pages 0 and 1.
                ++id;
            }
            break;
        }
        case 4:
            // Records are 20 bytes; the division drops an incomplete one at the end, so a block of
            // 45 bytes holds 2.
            declared.charLines += blockSize / 20;
            for (uint32_t i = 0; i < blockSize / 20; ++i) {
                const unsigned char* record = block + i * 20;
                BMFontCharDef def;
                def.charId = u32(record);
                def.rect = Rect(u16(record + 4), u16(record + 6), u16(record + 8), u16(record + 10));
                def.xOffset = s16(record + 12);
                def.yOffset = s16(record + 14);
                def.xAdvance = s16(record + 16);
                def.page = record[18];
                fontDefs[def.charId] = def;
                validCharsString->insert(def.charId);
            }
            break;
        case 5:
            // Pairs take 10 bytes: two 4-byte codes and a signed amount. This form declares no
            // pair count, so kernings stays at -1 and the final check passes over it.
            for (uint32_t i = 0; i < blockSize / 10; ++i) {
                const unsigned char* record = block + i * 10;
                kerningPairs[kerningKey(u32(record), u32(record + 4))] = s16(record + 8);
            }
            break;
        default:
            // Other block types are skipped by their length.
            break;
        }
        cursor += blockSize;
        remains -= blockSize;
    }
    if (!holdsWhatItDeclares(declared, pageNames.size())) return nullptr;
    return validCharsString.release();
}

// The returned pointer carries no reference for the caller; the map holds one. A failure is not
// remembered, so the file is read again on the next request.
BMFontConfiguration* loadBMFontConfiguration(const std::string& fntFile) {
    if (s_configurations) {
        auto it = s_configurations->find(fntFile);
        if (it != s_configurations->end()) return it->second.get();
    }
    BMFontConfiguration* configuration = BMFontConfiguration::create(fntFile);
    if (!configuration) return nullptr;
    if (!s_configurations) s_configurations = new std::unordered_map<std::string, RefPtr<BMFontConfiguration>>;
    (*s_configurations)[fntFile] = configuration;
    return configuration;
}

// ----------------------------------------------------------------- font

FontFNT* FontFNT::create(const std::string& fntFile, const Vec2& imageOffset) {
    // The descriptor and its pages are one load: past the budget (pages of
    // too many bytes) the next page is not read and the font is refused.
    LoadBudget::Scope budget(fntFile);
    BMFontConfiguration* configuration = loadBMFontConfiguration(fntFile);
    if (!configuration) return nullptr;
    if (configuration->pageNames.empty()) {
        LoadBudget::refuse("FontFNT: a bitmap font naming no page image");
        return nullptr;
    }
    // Loading each page here makes a missing image fail the font at once, before any atlas is
    // built. createFontAtlas requests the same paths again to get the textures.
    for (const auto& page : configuration->pageNames) {
        if (!loadPage(page.second)) {
            // Quiet where the page's reader named it, with the font.
            budget.failed("FontFNT: a page image cannot be loaded");
            return nullptr;
        }
    }
    auto* font = new (std::nothrow) FontFNT(configuration, imageOffset);
    if (!font) return nullptr;
    font->autorelease();
    return font;
}

// Drops the map's references; the next load parses its descriptor afresh and makes a new map.
void FontFNT::purgeCachedData() {
    if (!s_configurations) return;
    delete s_configurations;
    s_configurations = nullptr;
}

FontFNT::FontFNT(BMFontConfiguration* configuration, const Vec2& imageOffset)
    : _configuration(configuration), _fontSize(static_cast<float>(configuration->fontSize)) {
    const float scale = contentScaleFactor();
    // The offset arrives in pixels and is kept in points, the unit of the letter rectangles it is
    // added to.
    _imageOffset = Vec2(imageOffset.x / scale, imageOffset.y / scale);
}

FontFNT::~FontFNT() = default;

int FontFNT::getDescriptorFontSize() const { return _configuration->fontSize; }

// A pair the descriptor does not list has no adjustment and gives 0.
int FontFNT::getHorizontalKerningForChars(char32_t first, char32_t second) const {
    auto it = _configuration->kerningPairs.find(BMFontConfiguration::kerningKey(first, second));
    return it == _configuration->kerningPairs.end() ? 0 : it->second;
}

// Returns an array the caller must free with delete[], or null for empty text or when memory runs
// out. Entry c is the adjustment between letters c - 1 and c, so "AVA" gives 0, then A-V, then
// V-A.
int* FontFNT::getHorizontalKerningForTextUTF32(const std::u32string& text, int& outNumLetters) const {
    outNumLetters = static_cast<int>(text.length());
    if (outNumLetters <= 0) return nullptr;
    auto* sizes = new (std::nothrow) int[static_cast<size_t>(outNumLetters)];
    if (!sizes) return nullptr;
    // The layout adds entry i + 1 when it moves on from letter i.
    sizes[0] = 0;
    for (int c = 1; c < outNumLetters; ++c) sizes[c] = getHorizontalKerningForChars(text[c - 1], text[c]);
    return sizes;
}

FontAtlas* FontFNT::createFontAtlas() {
    // Without characters or a line height no text could be laid out, so no atlas is made.
    if (_configuration->fontDefs.empty() || !_configuration->characterSet ||
        _configuration->characterSet->empty() || _configuration->commonHeight == 0) {
        return nullptr;
    }
    auto* atlas = new (std::nothrow) FontAtlas(*this);
    if (!atlas) return nullptr;
    const float configSize = static_cast<float>(_configuration->fontSize);
    float factor = 1.0f;
    // The factor stays 1 while the font has the descriptor's own size, and a descriptor size of 0
    // is never divided by. Size 48 against 32 would give 1.5, turning a line height of 40 into 60.
    if (std::fabs(_fontSize - configSize) >= std::numeric_limits<float>::epsilon() && configSize != 0) {
        factor = _fontSize / configSize;
    }
    atlas->setLineHeight(static_cast<float>(_configuration->commonHeight) * factor);

    const float scale = contentScaleFactor();
    bool pageMissingLogged = false;
    for (const auto& entry : _configuration->fontDefs) {
        const BMFontCharDef& def = entry.second;
        // Codes above 0xFFFF get no letter in the atlas.
        if (def.charId > 0xFFFF) continue;
        // A letter on an unnamed page would refer to a texture slot that is never filled. The
        // message appears once per atlas, however many characters are affected.
        if (_configuration->pageNames.find(def.page) == _configuration->pageNames.end()) {
            if (!pageMissingLogged) log("FontFNT: characters on a page the descriptor does not name are left out");
            pageMissingLogged = true;
            continue;
        }
        FontLetterDefinition letter;
        letter.offsetX = def.xOffset;
        letter.offsetY = def.yOffset;
        // Pixel 64 at scale 2 with an image offset of 4 points gives 36. The offsets and the
        // advance below stay in pixels, as FontLetterDefinition expects.
        letter.U = def.rect.origin.x / scale + _imageOffset.x;
        letter.V = def.rect.origin.y / scale + _imageOffset.y;
        letter.width = def.rect.size.width / scale;
        letter.height = def.rect.size.height / scale;
        letter.textureID = def.page;
        letter.validDefinition = true;
        letter.xAdvance = def.xAdvance;
        atlas->addLetterDefinition(static_cast<char32_t>(def.charId), letter);
    }
    for (const auto& page : _configuration->pageNames) {
        Texture2D* texture = loadPage(page.second);
        if (!texture) {
            log("FontFNT: cannot load the page image %s", page.second.c_str());
            // Gives back the reference the atlas was created with, which also drops its hold on
            // this font.
            atlas->release();
            return nullptr;
        }
        // The slot is the page id, the same number the letters carry as textureID.
        atlas->addTexture(texture, page.first);
    }
    return atlas;
}

}  // namespace ge
