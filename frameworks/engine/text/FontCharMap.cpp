/*
 * Builds a font from a picture divided into a grid of equal cells. Two of the create forms load
 * the picture, from a property list or from a path, and both end in the form taking a texture,
 * which checks the cell size. createFontAtlas later walks the grid once, gives each cell the next
 * character code and attaches the picture as the atlas's single page.
 */
#include "text/FontCharMap.h"

#include <new>

#include "core/NamedFile.h"
#include "core/LoadBudget.h"
#include "core/Director.h"
#include "core/FileUtils.h"
#include "core/Value.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"
#include "text/FontAtlas.h"

namespace ge {

namespace {

// Null for an empty path or when no director or texture cache exists; callers treat these like a
// picture that fails to load.
Texture2D* loadImage(const std::string& path) {
    Director* director = Director::getInstance();
    TextureCache* cache = director ? director->getTextureCache() : nullptr;
    return cache && !path.empty() ? cache->addImage(path) : nullptr;
}

// A missing key reads as 0. For itemWidth or itemHeight that leads to a refusal in the texture
// form of create, while a missing firstChar starts the map at code 0.
int valueAsInt(const ValueMap& dict, const char* key) {
    auto it = dict.find(key);
    return it == dict.end() ? 0 : it->second.asInt();
}

}  // namespace

FontCharMap* FontCharMap::create(const std::string& plistFile) {
    LoadBudget::Scope budget(plistFile);
    FileUtils* files = FileUtils::getInstance();
    if (!files) return nullptr;
    std::string path = files->fullPathForFilename(plistFile);
    ValueMap dict = files->getValueMapFromFile(path);
    auto name = dict.find("textureFilename");
    // Without a textureFilename entry the path stays empty, which loadImage answers with null.
    const std::string imagePath = name == dict.end() ? std::string() : namedFilePath(name->second.asString(), plistFile);
    Texture2D* texture = loadImage(imagePath);
    if (!texture) {
        // Quiet after the list's or the picture's own line.
        budget.failed("FontCharMap: its picture cannot be loaded");
        return nullptr;
    }
    return create(texture, valueAsInt(dict, "itemWidth"), valueAsInt(dict, "itemHeight"),
                  valueAsInt(dict, "firstChar"));
}

FontCharMap* FontCharMap::create(const std::string& charMapFile, int itemWidth, int itemHeight, int startCharMap) {
    LoadBudget::Scope budget(charMapFile);
    Texture2D* texture = loadImage(charMapFile);
    if (!texture) {
        budget.failed("FontCharMap: the picture cannot be loaded");
        return nullptr;
    }
    return create(texture, itemWidth, itemHeight, startCharMap);
}

FontCharMap* FontCharMap::create(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap) {
    if (!texture) return nullptr;
    if (itemWidth <= 0 || itemHeight <= 0) {
        // The cells of the grid are counted by dividing by them. Said
        // through the load, which names the map's file.
        LoadBudget::refuse("FontCharMap: cell size %d x %d refused", itemWidth, itemHeight);
        return nullptr;
    }
    auto* font = new (std::nothrow) FontCharMap(texture, itemWidth, itemHeight, startCharMap);
    if (!font) return nullptr;
    // The caller gets no reference to release; an atlas made from the font keeps it alive through
    // its own RefPtr.
    font->autorelease();
    return font;
}

FontCharMap::FontCharMap(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap)
    : _texture(texture), _mapStartChar(startCharMap), _itemWidth(itemWidth), _itemHeight(itemHeight) {}

FontCharMap::~FontCharMap() = default;

// A null array with the letter count set means there is no kerning to apply, so callers must
// accept null here.
int* FontCharMap::getHorizontalKerningForTextUTF32(const std::u32string& text, int& outNumLetters) const {
    outNumLetters = static_cast<int>(text.length());
    return nullptr;
}

FontAtlas* FontCharMap::createFontAtlas() {
    auto* atlas = new (std::nothrow) FontAtlas(*this);
    if (!atlas) return nullptr;
    // Only whole cells count: a picture 130 pixels high with cells of 32 gives 4 rows, and the
    // last 2 pixels are unused.
    const int rows = static_cast<int>(static_cast<float>(_texture->getPixelsHigh()) / static_cast<float>(_itemHeight));
    const int columns = static_cast<int>(static_cast<float>(_texture->getPixelsWide()) / static_cast<float>(_itemWidth));
    atlas->setLineHeight(static_cast<float>(_itemHeight));

    Director* director = Director::getInstance();
    const float scale = director ? director->getContentScaleFactor() : 1.0f;
    FontLetterDefinition letter;
    letter.offsetX = 0;
    letter.offsetY = 0;
    // The rectangle is in points while xAdvance stays in pixels: a 32 pixel cell at scale 2 is 16
    // points wide and advances 32.
    letter.width = static_cast<float>(_itemWidth) / scale;
    letter.height = static_cast<float>(_itemHeight) / scale;
    letter.textureID = 0;
    letter.validDefinition = true;
    letter.xAdvance = _itemWidth;

    // Held in 64 bits so that counting on from a large first character cannot overflow.
    int64_t charId = _mapStartChar;
    for (int row = 0; row < rows; ++row) {
        for (int col = 0; col < columns; ++col) {
            letter.U = static_cast<float>(_itemWidth * col) / scale;
            letter.V = static_cast<float>(_itemHeight * row) / scale;
            // Cells whose code lies outside the Unicode range are left out, but still counted, so
            // later cells keep their codes. With 3 columns and first character 48, row 1, column 2
            // is 48 + 5 = 53.
            if (charId >= 0 && charId <= 0x10FFFF) atlas->addLetterDefinition(static_cast<char32_t>(charId), letter);
            ++charId;
        }
    }
    atlas->addTexture(_texture.get(), 0);
    return atlas;
}

}  // namespace ge
