/*
 * Turns each byte of a string into one textured quad cut from a grid image. The file-based
 * initWithString forms find the image and cell size, then hand over to the texture form, which
 * initialises the AtlasNode base before it stores the first character and calls setString.
 * setString makes room in the atlas, keeps the text, lets updateAtlasValues write the quads, and
 * then sets the content size and the number of quads to draw. Later colour changes go through
 * updateColor, which rewrites only the vertex colours of those quads.
 */
#include "text/LabelAtlas.h"

#include <cstdint>

#include "core/NamedFile.h"
#include "core/LoadBudget.h"
#include "core/Director.h"
#include "core/FileUtils.h"
#include "core/Log.h"
#include "core/StringUtils.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureAtlas.h"
#include "renderer/TextureCache.h"

namespace ge {

LabelAtlas* LabelAtlas::create() {
    return createWith<LabelAtlas>();
}

LabelAtlas* LabelAtlas::create(const std::string& string, const std::string& charMapFile, int itemWidth,
                               int itemHeight, int startCharMap) {
    return createWith<LabelAtlas>([&](LabelAtlas* label) {
        return label->initWithString(string, charMapFile, itemWidth, itemHeight, startCharMap);
    });
}

LabelAtlas* LabelAtlas::create(const std::string& string, const std::string& fntFile) {
    return createWith<LabelAtlas>([&](LabelAtlas* label) { return label->initWithString(string, fntFile); });
}

bool LabelAtlas::initWithString(const std::string& string, Texture2D* texture, int itemWidth, int itemHeight,
                                int startCharMap) {
    // The base comes first because setString refuses to run without a texture atlas. The text's
    // byte count is passed along as the number of items.
    if (!AtlasNode::initWithTexture(texture, itemWidth, itemHeight, static_cast<int>(string.size()))) return false;
    // Must be set before setString, whose call to updateAtlasValues subtracts it from every byte
    // to find the cell.
    _mapStartChar = startCharMap;
    setString(string);
    return true;
}

bool LabelAtlas::initWithString(const std::string& string, const std::string& charMapFile, int itemWidth,
                                int itemHeight, int startCharMap) {
    LoadBudget::Scope budget(charMapFile);
    TextureCache* cache = Director::getInstance()->getTextureCache();
    // Without a texture cache a null texture is passed on, so the result rests with
    // AtlasNode::initWithTexture.
    Texture2D* texture = cache ? cache->addImage(charMapFile) : nullptr;
    return initWithString(string, texture, itemWidth, itemHeight, startCharMap);
}

bool LabelAtlas::initWithString(const std::string& string, const std::string& fntFile) {
    LoadBudget::Scope budget(fntFile);
    FileUtils* files = FileUtils::getInstance();
    const std::string path = files->fullPathForFilename(fntFile);
    ValueMap dict = files->getValueMapFromFile(path);
    const std::string texturePath = namedFilePath(dict["textureFilename"].asString(), fntFile);
    const float scale = Director::getInstance()->getContentScaleFactor();
    // Item sizes of at least one whole point that an int holds, and the code
    // of a byte as the first character; anything else is refused.
    const double width = double(dict["itemWidth"].asFloat()) / double(scale);
    const double height = double(dict["itemHeight"].asFloat()) / double(scale);
    // The ranges are written as negated conditions so that NaN, which fails every comparison, is
    // refused as well. The upper bound keeps the later casts to int defined. An itemWidth of 24 at
    // a content scale of 2 gives 12 points and passes; 1 at the same scale gives 0.5 and is
    // refused.
    if (!(width >= 1.0 && width <= double(INT32_MAX)) || !(height >= 1.0 && height <= double(INT32_MAX))) {
        log("ge: LabelAtlas: %s gives items of %g x %g points; the label is not made", fntFile.c_str(), width,
            height);
        return false;
    }
    const int firstChar = dict["firstChar"].asInt();
    if (firstChar < 0 || firstChar > 255) {
        log("ge: LabelAtlas: %s gives the first character %d, not a byte; the label is not made", fntFile.c_str(),
            firstChar);
        return false;
    }
    // The casts drop any fraction: 12.5 points becomes 12.
    return initWithString(string, texturePath, static_cast<int>(width), static_cast<int>(height), firstChar);
}

// Length is counted in bytes, not characters, so a UTF-8 character of three bytes takes three
// cells. When the atlas cannot grow, the method returns before touching _string, and the old text
// and draw count stay in force.
void LabelAtlas::setString(const std::string& label) {
    if (!_textureAtlas) {
        log("ge: LabelAtlas: setString before the label was initialised");
        return;
    }
    const auto length = static_cast<ssize_t>(label.size());
    // Resizes only when the text is longer than the capacity; a shorter text keeps the larger
    // atlas.
    if (length > _textureAtlas->getCapacity() && !_textureAtlas->resizeCapacity(length)) {
        log("ge: LabelAtlas: the text of %zd bytes does not fit", length);
        return;
    }
    // Assigned before updateAtlasValues, which reads the text from this field.
    _string = label;
    updateAtlasValues();
    setContentSize(Size(static_cast<float>(length * _itemWidth), static_cast<float>(_itemHeight)));
    // The atlas's own quad total never shrinks here, so this count is what follows a shorter text:
    // going from 5 bytes to 3 leaves the total at 5 but sets this to 3.
    _quadsToDraw = length;
}

void LabelAtlas::updateAtlasValues() {
    // Zero items per row would make the division and modulo below undefined.
    if (_itemsPerRow == 0 || !_textureAtlas || !_textureAtlas->getTexture()) return;
    Texture2D* texture = _textureAtlas->getTexture();
    const float scale = _ignoreContentScaleFactor ? 1.0f : Director::getInstance()->getContentScaleFactor();
    // Cell sizes are in points and the texture size is in pixels, so cells are scaled before the
    // division. A 12-point cell at scale 2 covers 24 pixels, or 0.09375 of a texture 256 pixels
    // wide.
    const float itemWidthInPixels = static_cast<float>(_itemWidth) * scale;
    const float itemHeightInPixels = static_cast<float>(_itemHeight) * scale;
    const auto textureWide = static_cast<float>(texture->getPixelsWide());
    const auto textureHigh = static_cast<float>(texture->getPixelsHigh());

    Color4B color(_displayedColor.r, _displayedColor.g, _displayedColor.b, _displayedOpacity);
    V3F_C4B_T2F_Quad* quads = _textureAtlas->getQuads();
    const auto length = static_cast<ssize_t>(_string.size());
    for (ssize_t i = 0; i < length; ++i) {
        // Modulo 256, whatever the first character (only its low byte counts).
        const int index = static_cast<int>((static_cast<unsigned char>(_string[i]) - static_cast<unsigned>(_mapStartChar)) & 0xFFu);
        // Cells are numbered left to right, then down. With first character 32 and 16 cells per
        // row, 'A' (65) has index 33 and lands in row 2, column 1. A byte below the first
        // character wraps round: 32 with first character 48 gives index 240.
        const float row = static_cast<float>(index / _itemsPerRow);
        const float column = static_cast<float>(index % _itemsPerRow);
        const float left = column * itemWidthInPixels / textureWide;
        const float right = left + itemWidthInPixels / textureWide;
        // Texture coordinates grow downwards from the top of the image while vertex y grows
        // upwards, so the upper vertices at y = h take the smaller value.
        const float top = row * itemHeightInPixels / textureHigh;
        const float bottom = top + itemHeightInPixels / textureHigh;

        const float x0 = static_cast<float>(i * _itemWidth);
        const float x1 = static_cast<float>((i + 1) * _itemWidth);
        const auto h = static_cast<float>(_itemHeight);
        V3F_C4B_T2F_Quad& quad = quads[i];
        quad.tl.vertices = Vec3(x0, h, 0);
        quad.tl.texCoords = Tex2F(left, top);
        quad.bl.vertices = Vec3(x0, 0, 0);
        quad.bl.texCoords = Tex2F(left, bottom);
        quad.tr.vertices = Vec3(x1, h, 0);
        quad.tr.texCoords = Tex2F(right, top);
        quad.br.vertices = Vec3(x1, 0, 0);
        quad.br.texCoords = Tex2F(right, bottom);
        quad.tl.colors = quad.bl.colors = quad.tr.colors = quad.br.colors = color;
    }
    if (length > 0) {
        _textureAtlas->setDirty(true);
        const ssize_t total = _textureAtlas->getTotalQuads();
        // Adds only the missing quads: a total of 3 and a text of 5 bytes adds 2.
        if (length > total) _textureAtlas->increaseTotalQuadsWith(length - total);
    }
}

// Recolours without recomputing positions or texture coordinates. With _isOpacityModifyRGB the
// channels are multiplied by the opacity in integer arithmetic, so red 200 at opacity 128 becomes
// 100; alpha keeps the opacity itself.
void LabelAtlas::updateColor() {
    if (!_textureAtlas) return;
    Color4B color(_displayedColor.r, _displayedColor.g, _displayedColor.b, _displayedOpacity);
    if (_isOpacityModifyRGB) {
        color.r = static_cast<uint8_t>(color.r * _displayedOpacity / 255);
        color.g = static_cast<uint8_t>(color.g * _displayedOpacity / 255);
        color.b = static_cast<uint8_t>(color.b * _displayedOpacity / 255);
    }
    V3F_C4B_T2F_Quad* quads = _textureAtlas->getQuads();
    // Capped by the capacity so that the loop stays inside the quad array.
    const auto length = std::min(static_cast<ssize_t>(_string.size()), _textureAtlas->getCapacity());
    for (ssize_t i = 0; i < length; ++i) {
        quads[i].tl.colors = quads[i].bl.colors = quads[i].tr.colors = quads[i].br.colors = color;
    }
}

std::string LabelAtlas::getDescription() const {
    return StringUtils::format("<LabelAtlas | Tag = %d, Label = '%s'>", getTag(), _string.c_str());
}

}  // namespace ge
