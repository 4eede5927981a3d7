/*
 * Draws a grid of tiles laid out by an image, one quad for each pixel with a non-zero red byte.
 * Loading decodes the image and counts those cells, the count sizes the atlas, and a pass over the
 * cells writes the quads and records which quad each cell got. Changing a cell later finds its
 * quad in that record and rewrites it in place. Counting needs a loaded image and the layout pass
 * needs the count, so initialisation keeps that order.
 */
#include "tilemaps/TileMapAtlas.h"

#include <cmath>

#include "core/Director.h"
#include "core/FileUtils.h"
#include "core/LoadBudget.h"
#include "core/Log.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureAtlas.h"
#include "renderer/Types.h"
#include "renderer/decoders/TGAlib.h"

namespace ge {

namespace {

// The comma keeps keys apart: without it, cells (1, 23) and (12, 3) would both be "123".
std::string cellKey(int x, int y) { return std::to_string(x) + "," + std::to_string(y); }

// Relies on loadTGAfile keeping only 24-bit images, so that one Color3B covers one pixel.
const Color3B* pixels(const TgaImage* image) { return reinterpret_cast<const Color3B*>(image->imageData); }

}  // namespace

TileMapAtlas* TileMapAtlas::create(const std::string& tile, const std::string& mapFile, int tileWidth,
                                   int tileHeight) {
    return createWith<TileMapAtlas>(&TileMapAtlas::initWithTileFile, tile, mapFile, tileWidth, tileHeight);
}

TileMapAtlas::~TileMapAtlas() { releaseMap(); }

bool TileMapAtlas::initWithTileFile(const std::string& tile, const std::string& mapFile, int tileWidth,
                                    int tileHeight) {
    // The index map and the sheet are one load, charged to one budget.
    LoadBudget::Scope load(mapFile);
    // The map comes before the sheet because its count of non-empty cells is passed to the base
    // class as the number of quads.
    loadTGAfile(mapFile);
    if (!_TGAInfo || load.exceeded()) return false;
    calculateItemsToRender();
    if (!AtlasNode::initWithTileFile(tile, tileWidth, tileHeight, _itemsToRender)) return false;
    // With no tile per row, updateAtlasValueAt would skip every quad and the map would show
    // nothing.
    if (_itemsPerRow <= 0) {
        log("ge: TileMapAtlas: tiles of %d x %d pixels do not fit the sheet %s", tileWidth, tileHeight, tile.c_str());
        return false;
    }
    updateAtlasValues();
    setContentSize(Size(static_cast<float>(_TGAInfo->width * _itemWidth),
                        static_cast<float>(_TGAInfo->height * _itemHeight)));
    return !load.exceeded();
}

void TileMapAtlas::loadTGAfile(const std::string& file) {
    // Within the atlas's load, or a load of its own: a map refused is named
    // in one line (the file reader's, or the reason below).
    LoadBudget::Scope load(file);
    // The old map goes first, so a failed load leaves _TGAInfo null, which initWithTileFile tests.
    releaseMap();
    const std::string path = FileUtils::getInstance()->fullPathForFilename(file);
    TgaImage* image = tgaDecodeFile(path);
    if (!image) {
        LoadBudget::refuse("ge: TileMapAtlas: cannot read the map");
        return;
    }
    // Cells are read as three bytes each: any other pixel size would read
    // the wrong bytes or past the end.
    if (image->status != TgaStatus::Ok || !image->imageData || image->pixelDepth != 24 || image->width <= 0 ||
        image->height <= 0) {
        LoadBudget::refuse("ge: TileMapAtlas: the map is not a 24-bit TGA (status %d, %d bits)",
                           static_cast<int>(image->status), image->pixelDepth);
        // The node owns an image only once it is stored in _TGAInfo, so a refused one is freed
        // here, after its status is logged.
        tgaFree(image);
        return;
    }
    _TGAInfo = image;
}

// Drops the image and the recorded positions but does not touch the quads in the atlas. The null
// pointer is what cellIndex and updateAtlasValues test afterwards.
void TileMapAtlas::releaseMap() {
    tgaFree(_TGAInfo);
    _TGAInfo = nullptr;
    _posToAtlasIndex.clear();
}

void TileMapAtlas::calculateItemsToRender() {
    _itemsToRender = 0;
    const long count = long(_TGAInfo->width) * _TGAInfo->height;
    const Color3B* cells = pixels(_TGAInfo);
    for (long i = 0; i < count; ++i) {
        if (cells[i].r != 0) ++_itemsToRender;
    }
}

long TileMapAtlas::cellIndex(const Vec2& position) const {
    if (!_TGAInfo) return -1;
    // The negated comparisons also refuse NaN, for which every ordered comparison is false. A
    // fractional position such as 2.5 is refused, not rounded.
    if (!(position.x >= 0.0f) || !(position.y >= 0.0f) || position.x >= float(_TGAInfo->width) ||
        position.y >= float(_TGAInfo->height) || std::floor(position.x) != position.x ||
        std::floor(position.y) != position.y) {
        return -1;
    }
    // Rows lie one after another: in a map 10 cells wide, (3, 2) is 3 + 2 * 10 = 23.
    return static_cast<long>(position.x) + static_cast<long>(position.y) * _TGAInfo->width;
}

Color3B TileMapAtlas::getTileAt(const Vec2& position) const {
    const long index = cellIndex(position);
    if (index < 0) {
        log("ge: TileMapAtlas: no cell at (%g, %g)", double(position.x), double(position.y));
        return Color3B(0, 0, 0);
    }
    return pixels(_TGAInfo)[index];
}

void TileMapAtlas::setTile(const Color3B& tile, const Vec2& position) {
    const long index = cellIndex(position);
    if (index < 0) {
        log("ge: TileMapAtlas: no cell at (%g, %g)", double(position.x), double(position.y));
        return;
    }
    Color3B* cells = reinterpret_cast<Color3B*>(_TGAInfo->imageData);
    // An empty cell was given no quad, and the atlas was sized without one for it.
    if (cells[index].r == 0) {
        log("ge: Value.r must be non 0.");
        return;
    }
    cells[index] = tile;
    const int x = static_cast<int>(position.x);
    const int y = static_cast<int>(position.y);
    auto found = _posToAtlasIndex.find(cellKey(x, y));
    // Every non-empty cell got a quad when the map was laid out.
    if (found == _posToAtlasIndex.end()) return;
    updateAtlasValueAt(x, y, tile, found->second.asInt());
}

void TileMapAtlas::updateAtlasValueAt(int x, int y, const Color3B& value, int index) {
    if (!_textureAtlas || index < 0 || index >= _textureAtlas->getCapacity() || _itemsPerRow <= 0) return;
    Texture2D* texture = _textureAtlas->getTexture();
    // The scale turns tile sizes into texture pixels for the texture coordinates; the vertices
    // below stay unscaled.
    const float scale = Director::getInstance()->getContentScaleFactor();
    const auto textureWide = static_cast<float>(texture->getPixelsWide());
    const auto textureHigh = static_cast<float>(texture->getPixelsHigh());
    const float itemWidth = static_cast<float>(_itemWidth) * scale;
    const float itemHeight = static_cast<float>(_itemHeight) * scale;
    // With 8 tiles to a row, red 10 gives column 2 and row 1. If tiles are 32 pixels wide in a
    // 256-pixel texture, left is 64 / 256 = 0.25 and right is 0.375.
    const int column = value.r % _itemsPerRow;
    const int row = value.r / _itemsPerRow;
    const float left = static_cast<float>(column) * itemWidth / textureWide;
    const float right = left + itemWidth / textureWide;
    const float top = static_cast<float>(row) * itemHeight / textureHigh;
    const float bottom = top + itemHeight / textureHigh;

    V3F_C4B_T2F_Quad& quad = _textureAtlas->getQuads()[index];
    const auto x0 = static_cast<float>(x * _itemWidth);
    const auto x1 = static_cast<float>(x * _itemWidth + _itemWidth);
    const auto y0 = static_cast<float>(y * _itemHeight);
    const auto y1 = static_cast<float>(y * _itemHeight + _itemHeight);
    quad.bl.vertices = Vec3(x0, y0, 0);
    quad.br.vertices = Vec3(x1, y0, 0);
    quad.tl.vertices = Vec3(x0, y1, 0);
    quad.tr.vertices = Vec3(x1, y1, 0);
    // Sheet rows count down from the top while vertices go up, so the upper corners take the
    // smaller coordinate.
    quad.tl.texCoords = Tex2F(left, top);
    quad.tr.texCoords = Tex2F(right, top);
    quad.bl.texCoords = Tex2F(left, bottom);
    quad.br.texCoords = Tex2F(right, bottom);
    const Color4B color(_displayedColor.r, _displayedColor.g, _displayedColor.b, _displayedOpacity);
    quad.tl.colors = quad.tr.colors = quad.bl.colors = quad.br.colors = color;

    _textureAtlas->setDirty(true);
    // The count grows only for an index past the end: with 4 quads, index 4 adds one and index 2
    // none.
    const ssize_t total = _textureAtlas->getTotalQuads();
    if (total < index + 1) _textureAtlas->increaseTotalQuadsWith(index + 1 - total);
}

void TileMapAtlas::updateAtlasValues() {
    if (!_TGAInfo || !_textureAtlas) return;
    const Color3B* cells = pixels(_TGAInfo);
    // Doubles as the next quad index, so empty cells leave no gaps. In a 2 x 2 map where only (0,
    // 1) is empty, (0, 0), (1, 0) and (1, 1) get quads 0, 1 and 2.
    int total = 0;
    for (int x = 0; x < _TGAInfo->width && total < _itemsToRender; ++x) {
        for (int y = 0; y < _TGAInfo->height && total < _itemsToRender; ++y) {
            const Color3B value = cells[x + y * _TGAInfo->width];
            if (value.r == 0) continue;
            updateAtlasValueAt(x, y, value, total);
            _posToAtlasIndex[cellKey(x, y)] = Value(total);
            ++total;
        }
    }
}

}  // namespace ge
